// The workbook part: one pass for settings, names and sheets; custom views
// from the first customWorkbookViews element; names installed after sheets.
#include "io/xlsx/read/workbook_part.h"

#include <set>

#include "io/package/relationships.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/read/protection_read.h"
#include "io/text/lower_case.h"
#include "io/xml/xml_reader.h"
#include "sheet/formula/parser.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

std::optional<std::string_view> attr_view(std::string_view attrs, std::string_view wanted, std::string& store) {
    auto value = xml_attr(attrs, wanted);
    if (!value) return std::nullopt;
    store = std::move(*value);
    return std::string_view(store);
}

}  // namespace

Result<WorkbookPartRead> read_workbook_part(std::string_view text,
                                            const std::map<std::string, std::string>& rel_targets,
                                            sheet::Workbook& workbook) {
    text = xml_without_bom(text);
    WorkbookPartRead out;
    std::set<std::string> seen;
    XmlReader reader{text};
    std::string store;
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const bool is_start = std::holds_alternative<XmlStart>(event);
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "fileSharing") {
            out.read_only_recommended = xml_bool(attr_view(attrs, "readOnlyRecommended", store));
        } else if (local == "calcPr") {
            auto& calc = workbook.calc_options;
            calc.manual = xml_attr(attrs, "calcMode") == std::optional<std::string>("manual") ? 1 : 0;
            calc.r1c1 = xml_attr(attrs, "refMode") == std::optional<std::string>("R1C1") ? 1 : 0;
            auto full = xml_attr(attrs, "fullPrecision");
            calc.precision_as_displayed = full && (*full == "false" || *full == "0") ? 1 : 0;
            calc.iterate = xml_bool(attr_view(attrs, "iterate", store)) ? 1 : 0;
            if (auto count = xml_attr(attrs, "iterateCount"))
                if (auto n = parse_unsigned_u32(trim_ws(*count))) calc.max_iterations = *n;
            if (auto delta = xml_attr(attrs, "iterateDelta"))
                if (auto d = parse_decimal(*delta)) calc.max_change = *d;
        } else if (local == "workbookProtection") {
            read_workbook_protection(attrs, workbook);
        } else if (local == "workbookPr") {
            workbook.calc_options.date1904 = xml_bool(attr_view(attrs, "date1904", store)) ? 1 : 0;
            auto code = xml_attr(attrs, "codeName");
            out.code_name = code && !code->empty() ? code : std::nullopt;
        } else if (local == "definedName" && is_start) {
            XlsxDefinedName entry;
            entry.name = xml_attr(attrs, "name").value_or("");
            if (auto local_id = xml_attr(attrs, "localSheetId")) entry.local_sheet = parse_unsigned_u64(trim_ws(*local_id));
            entry.comment = xml_attr(attrs, "comment").value_or("");
            entry.hidden = xml_bool(attr_view(attrs, "hidden", store));
            entry.formula = xml_read_text(reader);
            if (entry.name.starts_with("_xlnm.Print_")) {
                out.print_names.push_back({entry.local_sheet, std::move(entry.name), std::move(entry.formula)});
            } else if (entry.name.starts_with("_xlchart.")) {
                out.chart_names.push_back({std::move(entry.name), std::move(entry.formula)});
            } else if (entry.name.starts_with("_xlnm.")) {
                // Built-in names such as the filter database are rebuilt from the sheets.
            } else if (out.names.size() < kMaxDefinedNames) {
                out.names.push_back(std::move(entry));
            }
        } else if (local == "sheet") {
            XlsxSheetEntry entry;
            entry.name = xml_attr(attrs, "name").value_or("");
            const std::string id = relationship_id(attrs);
            auto state = xml_attr(attrs, "state");
            entry.hidden = state && (*state == "hidden" || *state == "veryHidden");
            auto target = rel_targets.find(id);
            if (id.empty() || target == rel_targets.end()) continue;
            entry.part = resolve_part_target("xl", target->second);
            if (!seen.insert(unicode_lowered(entry.name)).second) continue;
            if (!seen.insert(entry.part).second) continue;
            out.sheets.push_back(std::move(entry));
        }
    }
    if (out.sheets.empty()) return make_error("the workbook has no sheets");
    return out;
}

void create_workbook_sheets(sheet::Workbook& workbook, const std::vector<XlsxSheetEntry>& entries) {
    bool all_hidden = !entries.empty();
    for (const auto& entry : entries) {
        sheet::Sheet sheet = sheet::sheet_new(entry.name);
        sheet.visibility = entry.hidden ? sheet::SheetVisibility::Hidden : sheet::SheetVisibility::Visible;
        all_hidden = all_hidden && entry.hidden;
        workbook.sheets.push_back(std::move(sheet));
    }
    if (all_hidden) workbook.sheets.front().visibility = sheet::SheetVisibility::Visible;
}

std::vector<XlsxCustomWorkbookView> read_custom_workbook_views(std::string_view text,
                                                               const std::vector<XlsxSheetEntry>& entries) {
    std::vector<XlsxCustomWorkbookView> views;
    text = xml_without_bom(text);
    XmlReader reader{text};
    int inside = 0;  // 0 before, 1 inside, 2 after the first customWorkbookViews
    while (inside < 2) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        std::string_view name, attrs;
        if (auto* start = std::get_if<XmlStart>(&event)) {
            name = start->name, attrs = start->attrs;
            if (xml_local_name(name) == "customWorkbookViews" && inside == 0) { inside = 1; continue; }
        } else if (auto* empty = std::get_if<XmlEmpty>(&event)) {
            name = empty->name, attrs = empty->attrs;
            if (xml_local_name(name) == "customWorkbookViews" && inside == 0) break;
        } else if (auto* end = std::get_if<XmlEnd>(&event)) {
            if (xml_local_name(end->name) == "customWorkbookViews" && inside == 1) inside = 2;
            continue;
        } else {
            continue;
        }
        if (inside != 1 || xml_local_name(name) != "customWorkbookView") continue;
        XlsxCustomWorkbookView view;
        view.name = xml_attr(attrs, "name").value_or("");
        view.guid = xml_attr(attrs, "guid").value_or("");
        std::uint64_t position = 0;
        if (auto active = xml_attr(attrs, "activeSheetId"))
            if (auto n = parse_unsigned_u64(trim_ws(*active))) position = *n == 0 ? 0 : *n - 1;
        if (position < entries.size()) view.active_sheet = entries[position].name;
        views.push_back(std::move(view));
    }
    return views;
}

void install_defined_names(sheet::Workbook& workbook, const std::vector<XlsxDefinedName>& names) {
    for (const auto& raw : names) {
        // The Solver model travels as sheet-level names; the model keeps no Solver record yet.
        if (raw.local_sheet && sheet::ascii_starts_with_nocase(raw.name, "solver_")) continue;
        sheet::DefinedName name;
        name.name = raw.name;
        name.comment = raw.comment;
        name.hidden = raw.hidden;
        if (raw.local_sheet) {
            if (*raw.local_sheet >= workbook.sheets.size()) continue;
            name.scope = workbook.sheets[*raw.local_sheet].name;
        }
        const std::string_view text = trim_ws(raw.formula);
        auto parsed = sheet::formula_from_text(text, '.');
        if (!sheet::parse_ok(parsed) && text.find(',') != std::string_view::npos)
            parsed = sheet::formula_from_text("(" + std::string(text) + ")", '.');
        sheet::FormulaExpr expr = sheet::parse_ok(parsed) ? std::move(sheet::parsed_expr(parsed))
                                                           : sheet::expr_name(text);
        name.formula = std::make_shared<const sheet::FormulaExpr>(std::move(expr));
        workbook.names.push_back(std::move(name));
    }
}

}  // namespace zorv::io
