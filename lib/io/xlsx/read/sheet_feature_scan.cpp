// The feature scan. Only the direct children of the worksheet (and of the
// workbook) are looked at, with their few children that decide whether they
// hold anything: an empty list element ("<hyperlinks/>") is no content. The
// elements of another Office version wrapped in AlternateContent count like
// plain ones.
#include "io/xlsx/read/sheet_feature_scan.h"

#include <algorithm>
#include <array>

#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/read/sheet_settings_read.h"
#include "io/xml/xml_reader.h"
#include "sheet/value/ascii_text.h"
#include "sheet/workbook/names.h"

namespace zorv::io {

namespace {

struct KindWord {
    std::string_view element;
    std::string_view kind;
};

// Worksheet children that are content wherever they stand, even when empty.
constexpr std::array<KindWord, 6> kSheetElements = {{
    {"drawing", "drawings and pictures"},
    {"legacyDrawingHF", "header and footer pictures"},
    {"drawingHF", "header and footer pictures"},
    {"picture", "background picture"},
    {"sortState", "sort state"},
    {"dataConsolidate", "data consolidation"},
}};

// Worksheet children that are content only when they hold an element.
constexpr std::array<KindWord, 14> kSheetLists = {{
    {"hyperlinks", "hyperlinks"},
    {"tableParts", "tables"},
    {"dataValidations", "data validation"},
    {"conditionalFormatting", "conditional formats"},
    {"oleObjects", "OLE objects"},
    {"controls", "form controls"},
    {"cellWatches", "cell watches"},
    {"ignoredErrors", "ignored errors"},
    {"scenarios", "scenarios"},
    {"customSheetViews", "custom views"},
    {"smartTags", "smart tags"},
    {"webPublishItems", "web publishing"},
    {"customProperties", "custom properties"},
    {"autoFilter", "autofilter criteria"},
}};

// Worksheet children the model carries, or that other readers own.
constexpr std::array<std::string_view, 17> kSheetCarried = {
    "sheetPr",      "dimension",   "sheetViews", "sheetFormatPr",    "cols",       "sheetData",
    "sheetCalcPr",  "mergeCells",  "printOptions", "pageMargins",    "pageSetup",  "headerFooter",
    "rowBreaks",    "colBreaks",   "phoneticPr", "sheetProtection",  "protectedRanges"};

// Children of the extension list, by the local name of the element an ext holds.
constexpr std::array<KindWord, 8> kSheetExtensions = {{
    {"conditionalFormattings", "conditional formats"},
    {"dataValidations", "data validation"},
    {"sparklineGroups", "sparklines"},
    {"slicerList", "slicers"},
    {"timelineRefs", "timelines"},
    {"ignoredErrors", "ignored errors"},
    {"webExtensions", "web extensions"},
    {"hyperlinks", "hyperlinks"},
}};

constexpr std::array<KindWord, 6> kWorkbookElements = {{
    {"customWorkbookViews", "custom views"},
    {"smartTagPr", "smart tags"},
    {"smartTagTypes", "smart tags"},
    {"webPublishing", "web publishing"},
    {"webPublishObjects", "web publishing"},
    {"externalReferences", "external links"},
}};

constexpr std::array<std::string_view, 15> kWorkbookCarried = {
    "fileVersion", "fileSharing", "workbookPr",   "workbookProtection", "bookViews",
    "sheets",      "definedNames", "calcPr",      "oleSize",            "fileRecoveryPr",
    "functionGroups", "pivotCaches", "extLst",    "AlternateContent",   "revisionPtr"};

std::optional<std::string_view> find_kind(std::span<const KindWord> table, std::string_view element) {
    for (const auto& entry : table)
        if (entry.element == element) return entry.kind;
    return std::nullopt;
}

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string unknown_element(std::string_view local) { return "'" + std::string(local) + "' element"; }

bool has_relationship(const std::vector<Relationship>& relationships, std::string_view type_suffix) {
    return std::any_of(relationships.begin(), relationships.end(),
                       [&](const Relationship& r) { return r.type.ends_with(type_suffix); });
}

// Whether the drawing part behind relationship `id` holds no element inside its root.
bool drawing_part_is_empty(const ZipArchive& archive, const std::vector<Relationship>& relationships,
                           std::string_view id) {
    const auto rel = std::find_if(relationships.begin(), relationships.end(),
                                  [&](const Relationship& r) { return r.id == id; });
    if (rel == relationships.end() || rel->external) return false;
    auto text = zip_read_text(archive, rel->target);
    if (!text.ok()) return false;
    XmlReader reader{xml_without_bom(text.value())};
    int depth = 0;
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) return true;
        if (std::holds_alternative<XmlEnd>(event)) --depth;
        else if (std::holds_alternative<XmlStart>(event) || std::holds_alternative<XmlEmpty>(event)) {
            if (depth >= 1) return false;
            if (std::holds_alternative<XmlStart>(event)) ++depth;
        }
    }
}

struct SheetScan {
    const std::vector<Relationship>& relationships;
    sheet::SkippedContent& skipped;
    const ZipArchive* archive = nullptr;
    std::uint32_t sheet_views = 0;

    // A direct child of the worksheet (or of an AlternateContent choice there).
    void top(std::string_view local, std::string_view attrs) {
        if (local == "drawing" && archive && drawing_part_is_empty(*archive, relationships, relationship_id(attrs))) {
            return;
        }
        if (auto kind = find_kind(kSheetElements, local)) {
            add_skipped_kind(skipped, std::string(*kind));
        } else if (local == "legacyDrawing") {
            // The drawing of notes comes with them; otherwise it holds shapes or controls.
            if (!has_relationship(relationships, "/comments")) add_skipped_kind(skipped, "legacy VML drawings");
        } else if (!find_kind(kSheetLists, local) && !is_one_of(kSheetCarried, local) && local != "extLst" &&
                   local != "AlternateContent") {
            add_skipped_kind(skipped, unknown_element(local));
        }
    }

    // An element inside a direct child `parent` of the worksheet.
    void inside(std::string_view parent, std::string_view local, std::string_view attrs) {
        if (auto kind = find_kind(kSheetLists, parent)) {
            add_skipped_kind(skipped, std::string(*kind));
        } else if (parent == "sheetPr" && local == "tabColor") {
            if (!xml_attr(attrs, "rgb")) add_skipped_kind(skipped, "tab colour");
        } else if (parent == "sheetViews" && local == "sheetView") {
            if (++sheet_views == 2) add_skipped_kind(skipped, "views of other windows");
        } else if (parent == "cols" && local == "col") {
            auto style = xml_attr(attrs, "style");
            if (style && *style != "0" && !style->empty()) add_skipped_kind(skipped, "column formats");
        }
    }

    void extension(std::string_view local) {
        if (local == "protectedRanges") return;  // read with the sheet's protection
        if (auto kind = find_kind(kSheetExtensions, local)) add_skipped_kind(skipped, std::string(*kind));
        else add_skipped_kind(skipped, unknown_element(local));
    }
};

// The sheet a print name without a sheet scope names in its first reference:
// the text before the last "!" of the first piece, unquoted.
std::optional<std::string> print_name_sheet(std::string_view formula) {
    bool quoted = false;
    std::size_t end = formula.size();
    for (std::size_t i = 0; i < formula.size(); ++i) {
        if (formula[i] == '\'') quoted = !quoted;
        else if (formula[i] == ',' && !quoted) {
            end = i;
            break;
        }
    }
    const std::string_view piece = trim_ws(formula.substr(0, end));
    const std::size_t bang = piece.rfind('!');
    if (bang == std::string_view::npos) return std::nullopt;
    std::string_view sheet_text = piece.substr(0, bang);
    const bool quoted_name = sheet_text.size() >= 2 && sheet_text.front() == '\'' && sheet_text.back() == '\'';
    if (!quoted_name) return std::string(sheet_text);
    sheet_text = sheet_text.substr(1, sheet_text.size() - 2);
    std::string name;
    for (std::size_t i = 0; i < sheet_text.size(); ++i) {
        name += sheet_text[i];
        if (sheet_text[i] == '\'' && i + 1 < sheet_text.size() && sheet_text[i + 1] == '\'') ++i;
    }
    return name;
}

}  // namespace

void add_skipped_kind(sheet::SkippedContent& skipped, std::string kind) {
    if (std::find(skipped.kinds.begin(), skipped.kinds.end(), kind) == skipped.kinds.end())
        skipped.kinds.push_back(std::move(kind));
}

void scan_worksheet_skipped(std::string_view frame, const std::vector<Relationship>& relationships,
                            sheet::SkippedContent& skipped, const ZipArchive* archive) {
    if (has_relationship(relationships, "/comments")) add_skipped_kind(skipped, "notes");
    if (has_relationship(relationships, "/threadedComment")) add_skipped_kind(skipped, "threaded comments");
    SheetScan scan{relationships, skipped, archive};
    XmlReader reader{xml_without_bom(frame)};
    std::vector<std::string_view> open;  // local names of the open elements
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (std::holds_alternative<XmlEnd>(event)) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view local = xml_local_name(opening->name);
        const std::size_t depth = open.size();
        if (depth == 1) {
            scan.top(local, opening->attrs);
        } else if (depth == 2 && open[1] != "AlternateContent" && open[1] != "extLst") {
            scan.inside(open[1], local, opening->attrs);
        } else if (depth == 3 && open[1] == "AlternateContent") {
            if (open[2] == "Choice" || open[2] == "Fallback") scan.top(local, opening->attrs);
        } else if (depth == 3 && open[1] == "extLst" && open[2] == "ext") {
            scan.extension(local);
        } else if (depth == 4 && open[1] == "AlternateContent" && (open[2] == "Choice" || open[2] == "Fallback")) {
            scan.inside(open[3], local, opening->attrs);
        }
        // Cells never reach this scan; the frame holds the sheetData start and end only.
        if (std::holds_alternative<XmlStart>(event)) open.push_back(local);
    }
}

void scan_workbook_skipped(std::string_view workbook_text, sheet::SkippedContent& skipped) {
    XmlReader reader{xml_without_bom(workbook_text)};
    std::vector<std::string_view> open;
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (std::holds_alternative<XmlEnd>(event)) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view local = xml_local_name(opening->name);
        if (open.size() == 1) {
            if (auto kind = find_kind(kWorkbookElements, local)) {
                add_skipped_kind(skipped, std::string(*kind));
            } else if (local == "fileSharing") {
                if (xml_attr(opening->attrs, "reservationPassword") || xml_attr(opening->attrs, "hashValue"))
                    add_skipped_kind(skipped, "write-reservation password");
            } else if (!is_one_of(kWorkbookCarried, local)) {
                add_skipped_kind(skipped, unknown_element(local));
            }
        }
        if (std::holds_alternative<XmlStart>(event)) {
            // Text of definedName elements is not walked into.
            if (open.size() == 2 && local == "definedName") {
                // Built-in names the model rebuilds or places are read elsewhere;
                // the rest of them would be lost.
                const std::string name = xml_attr(opening->attrs, "name").value_or("");
                if (sheet::ascii_starts_with_nocase(name, "_xlnm.") &&
                    !sheet::ascii_starts_with_nocase(name, "_xlnm.Print_") &&
                    !sheet::ascii_starts_with_nocase(name, "_xlnm._FilterDatabase"))
                    add_skipped_kind(skipped, "built-in name " + name);
                xml_skip_element(reader);
                continue;
            }
            open.push_back(local);
        }
    }
}

void record_skipped_content(const ZipArchive& archive, const std::vector<XlsxSheetEntry>& entries,
                            const std::vector<SheetReadResult>& results, const WorkbookPartRead& part,
                            std::string_view workbook_text, sheet::Workbook& workbook) {
    for (std::size_t i = 0; i < results.size() && i < entries.size() && i < workbook.sheets.size(); ++i) {
        if (results[i].is_error) continue;
        scan_worksheet_skipped(results[i].text, read_part_rels(archive, entries[i].part), workbook.sheets[i].skipped,
                               &archive);
        if (results[i].state.row_formats) add_skipped_kind(workbook.sheets[i].skipped, "row formats");
        if (results[i].state.unreadable_formulas)
            add_skipped_kind(workbook.sheets[i].skipped, "formulas that could not be read");
    }
    scan_workbook_skipped(workbook_text, workbook.skipped);
    for (const auto& name : part.print_names) {
        std::optional<std::size_t> index;
        if (name.local_sheet && *name.local_sheet < workbook.sheets.size()) index = *name.local_sheet;
        else if (auto named = print_name_sheet(name.formula)) index = sheet::find_name_ci(workbook.sheets, *named);
        const bool titles = sheet::ascii_starts_with_nocase(name.name, "_xlnm.Print_Titles");
        sheet::SkippedContent& skipped = index ? workbook.sheets[*index].skipped : workbook.skipped;
        if (!index || !apply_print_name(workbook.sheets[*index].page_setup, name.name, name.formula))
            add_skipped_kind(skipped, titles ? "print titles" : "print area");
    }
    for (const auto& name : part.names) {
        if (name.local_sheet && sheet::ascii_starts_with_nocase(name.name, "solver_")) {
            add_skipped_kind(workbook.skipped, "Solver model");
            break;
        }
    }
}

}  // namespace zorv::io
