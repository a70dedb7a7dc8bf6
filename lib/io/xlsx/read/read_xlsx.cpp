// read_xlsx: the workbook-level parts in their fixed order (later parts need
// what earlier ones made: styles need the theme and the check-box set, sheets
// need the shared strings and the style map), then the worksheets on workers.
#include "io/xlsx/read/read_xlsx.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "base/threads.h"
#include "io/package/relationships.h"
#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/date_serials.h"
#include "io/xlsx/read/checkbox_dxf.h"
#include "io/xlsx/read/external_links.h"
#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/shared_strings.h"
#include "io/xlsx/read/theme_read.h"
#include "io/xlsx/read/workbook_part.h"
#include "io/xlsx/styles_read.h"
#include "io/zip/zip_reader.h"
#include "sheet/format/number_format.h"
#include "sheet/recalc/recalc.h"

namespace zorv::io {

namespace {

sheet::Theme read_theme(const ZipArchive& archive, const std::map<std::string, std::string>& rel_targets) {
    std::string part = "xl/theme/theme1.xml";
    for (const auto& [id, target] : rel_targets)
        if (target.find("theme/") != std::string::npos) {
            part = resolve_part_target("xl", target);
            break;
        }
    if (auto text = zip_read_text(archive, part))
        if (auto theme = parse_theme_xml(*text)) return *theme;
    return sheet::theme_preset(0);
}

std::map<std::string, Relationship> workbook_relationships(const ZipArchive& archive) {
    auto text = zip_read_text(archive, "xl/_rels/workbook.xml.rels");
    return text ? parse_relationships(*text) : std::map<std::string, Relationship>{};
}

// Legacy array formulas mark their anchor with the block they fill; dynamic
// arrays spill through recalculation instead.
void apply_array_ranges(sheet::Sheet& sheet, const WorksheetParseState& state) {
    for (const auto& [range, legacy] : state.array_ranges) {
        if (legacy != 1) continue;
        sheet::CellEntry* anchor = sheet::sheet_get_cell_mut(sheet, range.first_row, range.first_col);
        if (!anchor || !sheet::content_is_formula(anchor->content)) continue;
        sheet::CellExtra extra = anchor->extra ? *anchor->extra : sheet::CellExtra{};
        extra.array_extent = sheet::ArrayExtent{range.last_row - range.first_row + 1, range.last_col - range.first_col + 1};
        sheet::cell_entry_set_extra(*anchor, std::move(extra));
    }
}

std::vector<SheetReadResult> read_worksheets(const ZipArchive& archive, const std::vector<XlsxSheetEntry>& entries,
                                             sheet::Workbook& workbook, const WorksheetContext& context) {
    const std::uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
    const WorkerPlan plan = plan_sheet_workers(processors, static_cast<std::uint32_t>(entries.size()));
    std::vector<SheetReadResult> results(entries.size());
    if (plan.sheet_workers <= 1) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            results[i] = read_worksheet_part(archive, entries[i].part, workbook.sheets[i], plan.piece_threads, context);
        return results;
    }
    std::mutex mutex;
    std::size_t next = 0;
    std::vector<std::exception_ptr> failures(plan.sheet_workers);
    // A worker the system cannot start runs on this thread instead.
    run_on_threads(plan.sheet_workers, [&](std::size_t w) {
            try {
                while (true) {
                    std::size_t index;
                    {
                        std::lock_guard lock(mutex);
                        if (next >= entries.size()) return;
                        index = next++;
                    }
                    results[index] = read_worksheet_part(archive, entries[index].part, workbook.sheets[index],
                                                         plan.piece_threads, context);
                }
            } catch (...) {
                failures[w] = std::current_exception();
            }
        });
    for (auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return results;
}

Result<sheet::Workbook> read_xlsx_inner(std::span<const std::uint8_t> bytes) {
    ZipArchive archive = ZORV_TRY(zip_read_archive(bytes));
    sheet::Workbook workbook = sheet::workbook_new();

    std::map<std::string, std::string> rel_targets;
    if (auto rels = zip_read_text(archive, "xl/_rels/workbook.xml.rels")) rel_targets = parse_rels_targets(*rels);

    const sheet::Theme theme = read_theme(archive, rel_targets);
    const CheckboxComplements checkboxes = read_feature_property_bags(archive, workbook_relationships(archive));

    XlsxStyleMap style_map;
    // Differential formats and persons serve the sheet pass (conditional
    // formats, tables, threaded comments), which the model does not hold yet.
    [[maybe_unused]] std::vector<DxfFormat> dxfs;
    if (auto styles = zip_read_text(archive, "xl/styles.xml")) {
        style_map = read_xlsx_styles(*styles, workbook, theme, checkboxes);
        dxfs = read_dxf_formats(*styles);
    } else {
        workbook.named_styles = sheet::builtin_cell_styles(theme, workbook.number_locale);
        workbook.theme = theme;
    }

    const SharedStringTable shared_strings = read_shared_strings(archive, workbook.theme);
    [[maybe_unused]] const PersonMap persons = read_persons(archive, workbook_relationships(archive));

    const std::string workbook_text = ZORV_TRY(zip_read_text(archive, "xl/workbook.xml"));
    WorkbookPartRead part = ZORV_TRY(read_workbook_part(workbook_text, rel_targets, workbook));
    workbook.links.clear();
    for (const std::string& id : external_reference_ids(workbook_text)) {
        XlsxExternalLink link = read_external_link(archive, rel_targets, id);
        workbook.links.push_back(sheet::ExternalLink{std::move(link.book_path), std::move(link.sheet_names)});
    }

    create_workbook_sheets(workbook, part.sheets);
    for (auto& view : read_custom_workbook_views(workbook_text, part.sheets))
        workbook.custom_views.push_back(sheet::CustomView{std::move(view.name)});

    WorksheetContext context;
    context.theme_colors = theme_color_array(workbook.theme);
    context.style_map = &style_map;
    context.shared_strings = &shared_strings;
    std::vector<SheetReadResult> results = read_worksheets(archive, part.sheets, workbook, context);

    for (std::size_t i = 0; i < results.size(); ++i)
        if (!results[i].is_error) apply_array_ranges(workbook.sheets[i], results[i].state);
    install_defined_names(workbook, part.names);
    if (workbook.calc_options.date1904) shift_date_serials(workbook, k1904ShiftDays);
    workbook.properties.flag = part.read_only_recommended;
    sheet::workbook_recalc(workbook);
    workbook.modified = false;
    return workbook;
}

}  // namespace

WorkerPlan plan_sheet_workers(std::uint32_t processors, std::uint32_t sheets) {
    const std::uint32_t p = std::max(1u, processors);
    WorkerPlan plan;
    plan.sheet_workers = std::max(1u, std::min({p, sheets, 4u}));
    plan.piece_threads = std::min(p / plan.sheet_workers, 8u);
    return plan;
}

Result<sheet::Workbook> read_xlsx(std::span<const std::uint8_t> bytes) {
    // Bad input must never end the program: anything thrown below becomes an error.
    try {
        return read_xlsx_inner(bytes);
    } catch (const std::bad_alloc&) {
        return make_error("the workbook is too large to read (out of memory)");
    } catch (const std::exception& failure) {
        return make_error(std::string("the workbook could not be read: ") + failure.what());
    } catch (...) {
        return make_error("the workbook could not be read");
    }
}

}  // namespace zorv::io
