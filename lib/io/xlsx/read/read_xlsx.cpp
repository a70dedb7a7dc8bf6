// read_xlsx: the workbook-level parts in their fixed order (later parts need
// what earlier ones made: styles need the theme and the check-box set, sheets
// need the shared strings and the style map), then the worksheets on workers.
#include "io/xlsx/read/read_xlsx.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "base/threads.h"
#include "io/package/relationships.h"
#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/date_serials.h"
#include "io/xlsx/read/checkbox_dxf.h"
#include "io/xlsx/read/doc_props_read.h"
#include "io/xlsx/read/external_links.h"
#include "io/xlsx/read/kept_read.h"
#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/shared_strings.h"
#include "io/xlsx/read/sheet_feature_scan.h"
#include "io/xlsx/read/theme_read.h"
#include "io/xlsx/read/workbook_part.h"
#include "io/xlsx/styles_read.h"
#include "io/zip/zip_reader.h"
#include "sheet/format/number_format.h"
#include "sheet/functions/dispatch.h"
#include "sheet/recalc/recalc.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/file_exchange.h"

namespace zorv::io {

namespace {

// Optional parts below may be absent; one that is present but cannot be read
// (damaged, failing its checksum) fails the open rather than reading as empty.
Result<sheet::Theme> read_theme(const ZipArchive& archive, const std::map<std::string, std::string>& rel_targets) {
    std::string part = "xl/theme/theme1.xml";
    for (const auto& [id, target] : rel_targets)
        if (target.find("theme/") != std::string::npos) {
            part = resolve_part_target("xl", target);
            break;
        }
    if (auto text = ZORV_TRY(zip_read_optional_text(archive, part)))
        if (auto theme = parse_theme_xml(*text)) return *theme;
    return sheet::theme_preset(0);
}

Result<std::map<std::string, Relationship>> workbook_relationships(const ZipArchive& archive) {
    auto text = ZORV_TRY(zip_read_optional_text(archive, "xl/_rels/workbook.xml.rels"));
    return text ? parse_relationships(*text) : std::map<std::string, Relationship>{};
}

// Cells and columns the array ranges of one sheet may visit; past it, ranges
// still mark their anchors but leave the cells of their range as read.
constexpr std::uint64_t kArrayRangeVisits = std::uint64_t{1} << 25;

// The cached results of the cells an array range covers beside its anchor, or
// nothing when the range does not hold exactly the anchor's results: another
// formula or another array's cell inside it. Charges `visits`.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> array_range_cells(const sheet::Sheet& sheet,
                                                                                     const sheet::CellRange& range,
                                                                                     std::uint64_t& visits) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    if (sheet.columns.empty() || range.first_col >= sheet.columns.size()) return cells;
    const std::uint32_t last_col = std::min<std::uint32_t>(range.last_col, sheet.columns.size() - 1);
    bool foreign = false;
    for (std::uint32_t col = range.first_col; col <= last_col && !foreign; ++col) {
        if (visits == 0) return std::nullopt;
        --visits;
        sheet::column_for_each_in_rows(sheet.columns[col], range.first_row, range.last_row,
                                       [&](std::uint32_t row, const sheet::CellEntry& entry) {
                                           if (foreign || (row == range.first_row && col == range.first_col)) return;
                                           if (visits == 0) {
                                               foreign = true;
                                               return;
                                           }
                                           --visits;
                                           switch (sheet::content_kind(entry.content)) {
                                           case sheet::CellContentKind::None: return;
                                           case sheet::CellContentKind::Value: cells.emplace_back(row, col); return;
                                           default: foreign = true; return;
                                           }
                                       });
    }
    if (foreign) return std::nullopt;
    return cells;
}

// Array formulas fill the range the file stored with the results it cached:
// the anchor of a legacy one (no cell metadata) gets the extent of its block,
// and the cached values beside the anchor become the anchor's spilled results
// rather than constants, which would block the spill and be saved as
// constants. A range that holds other formulas is left as read. True when
// some cell became a spilled result.
bool apply_array_ranges(sheet::Workbook& workbook, std::uint32_t sheet_index, const WorksheetParseState& state) {
    sheet::Sheet& sheet = workbook.sheets[sheet_index];
    std::uint64_t visits = kArrayRangeVisits;
    bool spilled = false;
    for (const auto& [range, legacy] : state.array_ranges) {
        sheet::CellEntry* anchor = sheet::sheet_get_cell_mut(sheet, range.first_row, range.first_col);
        if (!anchor || !sheet::content_is_formula(anchor->content)) continue;
        const std::uint64_t rows = std::uint64_t{range.last_row} - range.first_row + 1;
        const std::uint64_t cols = std::uint64_t{range.last_col} - range.first_col + 1;
        if (legacy == 1) {
            sheet::CellExtra extra = anchor->extra ? *anchor->extra : sheet::CellExtra{};
            extra.array_extent = sheet::ArrayExtent{static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(cols)};
            sheet::cell_entry_set_extra(*anchor, std::move(extra));
        }
        const sheet::SheetCell anchor_cell{sheet_index, range.first_row, range.first_col};
        if (range.is_single_cell() || rows * cols > sheet::kMaxSpillElements ||
            workbook.spill_map.contains(anchor_cell))
            continue;
        const auto cells = array_range_cells(sheet, range, visits);
        if (!cells) continue;
        for (const auto& [row, col] : *cells) {
            sheet::CellEntry* entry = sheet::sheet_get_cell_mut(sheet, row, col);
            entry->content = sheet::SpilledContent{std::get<sheet::Value>(entry->content)};
            spilled = true;
        }
        sheet::spill_map_insert(workbook, anchor_cell, sheet::SpillEntry{range, false});
    }
    return spilled;
}

bool is_spilled_at(const sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const sheet::CellEntry* entry = sheet::sheet_get_cell(sheet, row, col);
    return entry && sheet::content_kind(entry->content) == sheet::CellContentKind::Spilled;
}

// Another program's export carries the array results of its own functions
// as "COMPUTED_VALUE" cells beside the anchor, read as spilled values. The
// anchor gets the spill entry of that block, so that recalculation keeps the
// block when it cannot compute the function and the writer writes it back.
// The block is the run of spilled cells to the anchor's right by the run
// below it; a block that is not all spilled, or that another entry holds,
// is left as read. Blocks follow the reader's rule for those cells: a
// cell belongs to the wrapper cell on its left before the one above.
void apply_exported_spills(sheet::Workbook& workbook, std::uint32_t sheet_index) {
    const sheet::Sheet& sheet = workbook.sheets[sheet_index];
    std::vector<std::pair<sheet::SheetCell, sheet::CellRange>> blocks;
    std::uint64_t visits = kArrayRangeVisits;
    sheet::sheet_for_each_cell(sheet, [&](std::uint32_t row, std::uint32_t col, const sheet::CellEntry& entry) {
        // Only anchors taken out of an export wrapper (neither plain nor array
        // formulas) whose functions are not built need their block kept.
        const sheet::FormulaContent* formula = sheet::content_formula(entry.content);
        if (!formula || !formula->formula || !formula->formula->expr || formula->formula->single_value ||
            visits == 0)
            return;
        if (entry.extra && entry.extra->array_extent) return;
        if (!sheet::expr_calls_function_not_built(*formula->formula->expr)) return;
        if (!is_spilled_at(sheet, row, col + 1) && !is_spilled_at(sheet, row + 1, col)) return;
        std::uint32_t last_col = col;
        while (last_col < sheet::kLastCol && is_spilled_at(sheet, row, last_col + 1) && visits > 0) ++last_col, --visits;
        std::uint32_t last_row = row;
        while (last_row < sheet::kLastRow && is_spilled_at(sheet, last_row + 1, col) && visits > 0) ++last_row, --visits;
        blocks.emplace_back(sheet::SheetCell{sheet_index, row, col}, sheet::CellRange{row, col, last_row, last_col});
    });
    for (const auto& [anchor, area] : blocks) {
        if (workbook.spill_map.contains(anchor)) continue;
        const std::uint64_t cells = (std::uint64_t{area.last_row} - area.first_row + 1) *
                                    (std::uint64_t{area.last_col} - area.first_col + 1);
        if (cells > sheet::kMaxSpillElements || cells > visits) continue;
        visits -= cells;
        bool whole = true;
        for (std::uint32_t row = area.first_row; row <= area.last_row && whole; ++row) {
            for (std::uint32_t col = area.first_col; col <= area.last_col && whole; ++col) {
                if (row == anchor.row && col == anchor.col) continue;
                whole = is_spilled_at(sheet, row, col) &&
                        !sheet::live_spill_over(workbook, sheet::SheetCell{sheet_index, row, col});
            }
        }
        if (whole) sheet::spill_map_insert(workbook, anchor, sheet::SpillEntry{area, false});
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

Result<sheet::Workbook> read_xlsx_inner(std::span<const std::uint8_t> bytes, LoadPurpose purpose) {
    ZipArchive archive = ZORV_TRY(zip_read_archive(bytes));
    sheet::Workbook workbook = sheet::workbook_new();

    std::map<std::string, std::string> rel_targets;
    if (auto rels = ZORV_TRY(zip_read_optional_text(archive, "xl/_rels/workbook.xml.rels")))
        rel_targets = parse_rels_targets(*rels);

    const sheet::Theme theme = ZORV_TRY(read_theme(archive, rel_targets));
    const auto relationships = ZORV_TRY(workbook_relationships(archive));
    const CheckboxComplements checkboxes = ZORV_TRY(read_feature_property_bags(archive, relationships));

    XlsxStyleMap style_map;
    // Differential formats and persons serve the sheet pass (conditional
    // formats, tables, threaded comments), which the model does not hold yet.
    [[maybe_unused]] std::vector<DxfFormat> dxfs;
    if (auto styles = ZORV_TRY(zip_read_optional_text(archive, "xl/styles.xml"))) {
        style_map = read_xlsx_styles(*styles, workbook, theme, checkboxes);
        dxfs = read_dxf_formats(*styles);
    } else {
        workbook.named_styles = sheet::builtin_cell_styles(theme, workbook.number_locale);
        workbook.theme = theme;
    }

    const SharedStringTable shared_strings = ZORV_TRY(read_shared_strings(archive, workbook.theme));
    [[maybe_unused]] const PersonMap persons = ZORV_TRY(read_persons(archive, relationships));

    const std::string workbook_text = ZORV_TRY(zip_read_text(archive, "xl/workbook.xml"));
    WorkbookPartRead part = ZORV_TRY(read_workbook_part(workbook_text, rel_targets, workbook));
    workbook.links.clear();
    for (const std::string& id : external_reference_ids(workbook_text)) {
        XlsxExternalLink link = ZORV_TRY(read_external_link(archive, rel_targets, id));
        workbook.links.push_back(sheet::ExternalLink{std::move(link.book_path), std::move(link.sheet_names)});
    }

    create_workbook_sheets(workbook, part.sheets);
    for (auto& view : read_custom_workbook_views(workbook_text, part.sheets))
        workbook.custom_views.push_back(sheet::CustomView{std::move(view.name)});

    WorksheetContext context;
    context.theme_colors = theme_color_array(workbook.theme);
    context.style_map = &style_map;
    context.shared_strings = &shared_strings;
    context.date1904 = workbook.calc_options.date1904 != 0;
    std::vector<SheetReadResult> results = read_worksheets(archive, part.sheets, workbook, context);

    // A worksheet part that is present but cannot be read (damaged, failing its
    // checksum) fails the open: its cells would otherwise read as blank.
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i].is_error && zip_find_entry(archive, part.sheets[i].part)) return make_error(results[i].text);
    for (std::size_t i = 0; i < results.size(); ++i)
        if (!results[i].is_error) {
            const bool spilled = apply_array_ranges(workbook, static_cast<std::uint32_t>(i), results[i].state);
            // Spilled cells come only from the array ranges above and from
            // export wrappers; without either there is no block to find.
            if (spilled || !results[i].state.wrapper_flags.empty())
                apply_exported_spills(workbook, static_cast<std::uint32_t>(i));
        }
    record_skipped_content(archive, part.sheets, results, part, workbook_text, workbook);
    install_defined_names(workbook, part.names);
    // Formulas naming another workbook by file rather than by link number.
    sheet::relink_external_refs(workbook);
    if (workbook.calc_options.date1904) shift_date_serials(workbook, k1904ShiftDays);
    workbook.properties = ZORV_TRY(read_ooxml_properties(archive));
    workbook.properties.flag = part.read_only_recommended;
    std::vector<std::string> sheet_parts;
    for (const XlsxSheetEntry& entry : part.sheets) sheet_parts.push_back(entry.part);
    ZORV_TRY_STATUS(read_workbook_extras(archive, workbook_text, sheet_parts, workbook));
    workbook.kept.code_name = part.code_name;
    // A lookup computes only the formulas the cells it shows read, later.
    if (purpose == LoadPurpose::Edit) sheet::workbook_recalc(workbook);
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

Result<sheet::Workbook> read_xlsx(std::span<const std::uint8_t> bytes, LoadPurpose purpose) {
    // Bad input must never end the program: anything thrown below becomes an error.
    try {
        return read_xlsx_inner(bytes, purpose);
    } catch (const std::bad_alloc&) {
        return make_error("the workbook is too large to read (out of memory)");
    } catch (const std::exception& failure) {
        return make_error(std::string("the workbook could not be read: ") + failure.what());
    } catch (...) {
        return make_error("the workbook could not be read");
    }
}

}  // namespace zorv::io
