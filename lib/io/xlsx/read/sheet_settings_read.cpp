// Reading page setup, view details and outline flags of a worksheet. Values
// that do not read are left out (the element then writes back without them);
// header and footer texts keep every formatting code as written.
#include "io/xlsx/read/sheet_settings_read.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "io/xlsx/common/reader_routines.h"
#include "sheet/addr/addr.h"
#include "sheet/value/value.h"

namespace zorv::io {

namespace {

std::optional<std::uint32_t> u32_attr(std::string_view attrs, std::string_view name) {
    auto text = xml_attr(attrs, name);
    if (!text) return std::nullopt;
    return parse_unsigned_u32(trim_ws(*text));
}

std::optional<bool> bool_attr(std::string_view attrs, std::string_view name) {
    auto text = xml_attr(attrs, name);
    if (!text) return std::nullopt;
    if (*text == "1" || *text == "true") return true;
    if (*text == "0" || *text == "false") return false;
    return std::nullopt;
}

bool flag(std::string_view attrs, std::string_view name, bool fallback) {
    return bool_attr(attrs, name).value_or(fallback);
}

// The value when it is one of `allowed`, else empty.
std::string choice_attr(std::string_view attrs, std::string_view name,
                        std::initializer_list<std::string_view> allowed) {
    auto text = xml_attr(attrs, name);
    if (!text) return {};
    for (std::string_view item : allowed)
        if (*text == item) return *text;
    return {};
}

// A positive length with its unit ("210mm", "8.5in"); empty when it does not read.
std::string length_attr(std::string_view attrs, std::string_view name) {
    auto text = xml_attr(attrs, name);
    if (!text || text->size() < 3) return {};
    const std::string_view unit = std::string_view(*text).substr(text->size() - 2);
    static constexpr std::array<std::string_view, 6> kUnits = {"mm", "cm", "in", "pt", "pc", "pi"};
    if (std::find(kUnits.begin(), kUnits.end(), unit) == kUnits.end()) return {};
    auto number = parse_decimal(std::string_view(*text).substr(0, text->size() - 2));
    if (!number || !std::isfinite(*number) || *number <= 0) return {};
    return *text;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> cell_attr(std::string_view attrs, std::string_view name) {
    auto text = xml_attr(attrs, name);
    if (!text) return std::nullopt;
    return sheet::parse_cell_ref(*text);
}

void read_margins(std::string_view attrs, sheet::PageSetup& setup) {
    sheet::PageMargins margins = setup.margins.value_or(sheet::PageMargins{});
    const std::pair<const char*, double sheet::PageMargins::*> fields[] = {
        {"left", &sheet::PageMargins::left},     {"right", &sheet::PageMargins::right},
        {"top", &sheet::PageMargins::top},       {"bottom", &sheet::PageMargins::bottom},
        {"header", &sheet::PageMargins::header}, {"footer", &sheet::PageMargins::footer}};
    for (const auto& [name, field] : fields) {
        auto text = xml_attr(attrs, name);
        if (!text) continue;
        auto value = parse_decimal(trim_ws(*text));
        if (value && std::isfinite(*value) && *value >= 0 && *value < 1000) margins.*field = *value;
    }
    setup.margins = margins;
}

void read_page_options(std::string_view attrs, sheet::PageSetup& setup) {
    sheet::PageSetupOptions page;
    page.paper_size = u32_attr(attrs, "paperSize");
    page.paper_width = length_attr(attrs, "paperWidth");
    page.paper_height = length_attr(attrs, "paperHeight");
    page.scale = u32_attr(attrs, "scale");
    page.first_page_number = u32_attr(attrs, "firstPageNumber");
    page.fit_to_width = u32_attr(attrs, "fitToWidth");
    page.fit_to_height = u32_attr(attrs, "fitToHeight");
    page.page_order = choice_attr(attrs, "pageOrder", {"downThenOver", "overThenDown"});
    page.orientation = choice_attr(attrs, "orientation", {"default", "portrait", "landscape"});
    page.use_printer_defaults = bool_attr(attrs, "usePrinterDefaults");
    page.black_and_white = bool_attr(attrs, "blackAndWhite");
    page.draft = bool_attr(attrs, "draft");
    page.cell_comments = choice_attr(attrs, "cellComments", {"none", "asDisplayed", "atEnd"});
    page.use_first_page_number = bool_attr(attrs, "useFirstPageNumber");
    page.errors = choice_attr(attrs, "errors", {"displayed", "blank", "dash", "NA"});
    page.horizontal_dpi = u32_attr(attrs, "horizontalDpi");
    page.vertical_dpi = u32_attr(attrs, "verticalDpi");
    page.copies = u32_attr(attrs, "copies");
    if (auto id = xml_attr(attrs, "r:id")) page.printer_settings_id = *id;
    setup.page = std::move(page);
}

void read_header_footer_flags(std::string_view attrs, sheet::PageSetup& setup) {
    sheet::HeaderFooter header_footer;
    header_footer.different_odd_even = flag(attrs, "differentOddEven", false);
    header_footer.different_first = flag(attrs, "differentFirst", false);
    header_footer.scale_with_doc = flag(attrs, "scaleWithDoc", true);
    header_footer.align_with_margins = flag(attrs, "alignWithMargins", true);
    setup.header_footer = std::move(header_footer);
}

std::string* header_footer_text(sheet::HeaderFooter& hf, std::string_view local) {
    if (local == "oddHeader") return &hf.odd_header;
    if (local == "oddFooter") return &hf.odd_footer;
    if (local == "evenHeader") return &hf.even_header;
    if (local == "evenFooter") return &hf.even_footer;
    if (local == "firstHeader") return &hf.first_header;
    if (local == "firstFooter") return &hf.first_footer;
    return nullptr;
}

void read_break(std::string_view attrs, const SheetSettingsCursor& cursor, sheet::PageSetup& setup) {
    auto& list = cursor.break_kind == 2 ? setup.col_breaks : setup.row_breaks;
    if (list.size() >= sheet::kMaxPageBreaks) return;
    sheet::PageBreak brk;
    brk.id = u32_attr(attrs, "id").value_or(0);
    brk.min = u32_attr(attrs, "min").value_or(0);
    brk.max = u32_attr(attrs, "max").value_or(0);
    brk.manual = flag(attrs, "man", false);
    brk.pivot = flag(attrs, "pt", false);
    list.push_back(brk);
}

void read_view_details(std::string_view attrs, sheet::SheetViewSettings& view) {
    auto mode = xml_attr(attrs, "view");
    view.view_mode = mode && *mode == "pageLayout" ? 2 : mode && *mode == "pageBreakPreview" ? 1 : 0;
    view.window_protection = flag(attrs, "windowProtection", false);
    view.show_formulas = flag(attrs, "showFormulas", false);
    view.show_grid_lines = flag(attrs, "showGridLines", true);
    view.show_row_col_headers = flag(attrs, "showRowColHeaders", true);
    view.show_zeros = flag(attrs, "showZeros", true);
    view.right_to_left = flag(attrs, "rightToLeft", false);
    view.show_ruler = flag(attrs, "showRuler", true);
    view.show_outline_symbols = flag(attrs, "showOutlineSymbols", true);
    view.default_grid_color = flag(attrs, "defaultGridColor", true);
    view.show_white_space = flag(attrs, "showWhiteSpace", true);
    view.color_id = u32_attr(attrs, "colorId");
    view.zoom_scale = u32_attr(attrs, "zoomScale");
    view.zoom_scale_normal = u32_attr(attrs, "zoomScaleNormal");
    view.zoom_scale_sheet_layout = u32_attr(attrs, "zoomScaleSheetLayoutView");
    view.zoom_scale_page_layout = u32_attr(attrs, "zoomScalePageLayoutView");
    view.split.reset();
    view.selections.clear();
}

std::string pane_attr(std::string_view attrs, std::string_view name) {
    return choice_attr(attrs, name, {"topLeft", "topRight", "bottomLeft", "bottomRight"});
}

void read_split(std::string_view attrs, sheet::SheetViewSettings& view) {
    auto state = xml_attr(attrs, "state");
    if (state && *state != "split") return;  // frozen panes are Sheet fields
    const auto position = [&](std::string_view name) {
        auto text = xml_attr(attrs, name);
        auto value = text ? parse_decimal(trim_ws(*text)) : std::nullopt;
        return value && std::isfinite(*value) && *value >= 0 ? *value : 0.0;
    };
    sheet::SplitPane split;
    split.x_split = position("xSplit");
    split.y_split = position("ySplit");
    if (split.x_split == 0 && split.y_split == 0) return;
    split.top_left = cell_attr(attrs, "topLeftCell");
    split.active_pane = pane_attr(attrs, "activePane");
    view.split = std::move(split);
}

void read_selection(std::string_view attrs, sheet::SheetViewSettings& view) {
    if (view.selections.size() >= 4) return;  // one per pane
    sheet::ViewSelection selection;
    selection.pane = pane_attr(attrs, "pane");
    selection.active_cell = cell_attr(attrs, "activeCell");
    selection.active_cell_id = u32_attr(attrs, "activeCellId").value_or(0);
    if (auto sqref = xml_attr(attrs, "sqref")) selection.ranges = parse_sqref_list(*sqref);
    view.selections.push_back(std::move(selection));
}

// ---- print names ----

enum class EndKind { Row, Col, Cell };
struct RefEnd {
    EndKind kind;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
};

std::optional<RefEnd> parse_ref_end(std::string_view text) {
    std::string plain;
    for (char ch : trim_ws(text))
        if (ch != '$') plain += ch;
    if (plain.empty()) return std::nullopt;
    if (std::all_of(plain.begin(), plain.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        auto row = parse_unsigned_u32(plain);
        if (!row || *row < 1 || *row > sheet::kLastRow + 1) return std::nullopt;
        return RefEnd{EndKind::Row, *row - 1, 0};
    }
    if (auto col = sheet::column_from_letters(plain)) return RefEnd{EndKind::Col, 0, *col};
    if (auto cell = sheet::parse_cell_ref(plain)) return RefEnd{EndKind::Cell, cell->first, cell->second};
    return std::nullopt;
}

std::optional<std::pair<RefEnd, RefEnd>> parse_print_ref(std::string_view piece) {
    piece = trim_ws(piece);
    if (const std::size_t bang = piece.rfind('!'); bang != std::string_view::npos) piece = piece.substr(bang + 1);
    const std::size_t colon = piece.find(':');
    auto first = parse_ref_end(colon == std::string_view::npos ? piece : piece.substr(0, colon));
    auto second = parse_ref_end(colon == std::string_view::npos ? piece : piece.substr(colon + 1));
    if (!first || !second || first->kind != second->kind) return std::nullopt;
    return std::pair{*first, *second};
}

std::vector<std::string_view> split_outside_quotes(std::string_view text) {
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') quoted = !quoted;
        else if (text[i] == ',' && !quoted) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::vector<sheet::CellRange> parse_sqref_list(std::string_view text) {
    std::vector<sheet::CellRange> ranges;
    const auto is_space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    std::size_t at = 0;
    while (at < text.size() && ranges.size() < 512) {
        while (at < text.size() && is_space(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !is_space(text[end])) ++end;
        if (end == at) break;
        const std::string_view item = text.substr(at, end - at);
        if (auto range = sheet::parse_range_ref(item)) ranges.push_back(*range);
        else if (auto cell = sheet::parse_cell_ref(item))
            ranges.push_back(sheet::CellRange::cell(cell->first, cell->second));
        at = end;
    }
    return ranges;
}

bool apply_print_name(sheet::PageSetup& setup, std::string_view name, std::string_view formula) {
    const bool area = sheet::text_eq_nocase(name, "_xlnm.Print_Area");
    const bool titles = sheet::text_eq_nocase(name, "_xlnm.Print_Titles");
    if (!area && !titles) return false;
    std::vector<std::pair<RefEnd, RefEnd>> refs;
    for (std::string_view piece : split_outside_quotes(formula)) {
        auto ref = parse_print_ref(piece);
        if (!ref) return false;
        refs.push_back(*ref);
    }
    if (area) {
        std::vector<sheet::CellRange> ranges;
        for (const auto& [a, b] : refs) {
            switch (a.kind) {
                case EndKind::Row:
                    ranges.push_back({std::min(a.row, b.row), 0, std::max(a.row, b.row), sheet::kLastCol});
                    break;
                case EndKind::Col:
                    ranges.push_back({0, std::min(a.col, b.col), sheet::kLastRow, std::max(a.col, b.col)});
                    break;
                case EndKind::Cell:
                    ranges.push_back({std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row),
                                      std::max(a.col, b.col)});
                    break;
            }
        }
        setup.print_area = std::move(ranges);
        return true;
    }
    for (const auto& [a, b] : refs) {
        if (a.kind == EndKind::Row) {
            setup.title_rows = std::pair{std::min(a.row, b.row), std::max(a.row, b.row)};
        } else if (a.kind == EndKind::Col) {
            setup.title_cols = std::pair{std::min(a.col, b.col), std::max(a.col, b.col)};
        } else if (a.col == 0 && b.col == sheet::kLastCol) {
            setup.title_rows = std::pair{std::min(a.row, b.row), std::max(a.row, b.row)};
        } else if (a.row == 0 && b.row == sheet::kLastRow) {
            setup.title_cols = std::pair{std::min(a.col, b.col), std::max(a.col, b.col)};
        } else {
            return false;
        }
    }
    return true;
}

bool read_sheet_setting(XmlReader& reader, std::string_view local, std::string_view attrs, bool is_start,
                        SheetSettingsCursor& cursor, sheet::Sheet& sheet) {
    sheet::PageSetup& setup = sheet.page_setup;
    if (local == "pageMargins") {
        read_margins(attrs, setup);
    } else if (local == "printOptions") {
        sheet::PrintOptions options;
        options.horizontal_centered = flag(attrs, "horizontalCentered", false);
        options.vertical_centered = flag(attrs, "verticalCentered", false);
        options.headings = flag(attrs, "headings", false);
        options.grid_lines = flag(attrs, "gridLines", false);
        options.grid_lines_set = flag(attrs, "gridLinesSet", true);
        setup.print_options = options;
    } else if (local == "pageSetup") {
        read_page_options(attrs, setup);
    } else if (local == "headerFooter") {
        read_header_footer_flags(attrs, setup);
    } else if (std::string* text = setup.header_footer ? header_footer_text(*setup.header_footer, local) : nullptr) {
        *text = is_start ? xml_read_text(reader) : std::string();
    } else if (local == "rowBreaks") {
        cursor.break_kind = 1;
    } else if (local == "colBreaks") {
        cursor.break_kind = 2;
    } else if (local == "brk") {
        if (cursor.break_kind != 0) read_break(attrs, cursor, setup);
    } else if (local == "pageSetUpPr") {
        setup.fit_to_page = flag(attrs, "fitToPage", false);
        setup.auto_page_breaks = flag(attrs, "autoPageBreaks", true);
    } else if (local == "autoFilter") {
        // The range and its buttons; criteria and sort are not carried, and the
        // feature scan reports a filter that has them.
        auto ref = xml_attr(attrs, "ref");
        auto range = ref ? sheet::parse_range_ref(*ref) : std::nullopt;
        if (range) sheet.auto_filter = sheet::AutoFilter{*range, {}};
    } else if (local == "selection") {
        read_selection(attrs, sheet.view_settings);
    } else {
        // Elements the worksheet reader handles too: only the details it leaves.
        if (local == "sheetView") read_view_details(attrs, sheet.view_settings);
        else if (local == "pane") read_split(attrs, sheet.view_settings);
        else if (local == "outlinePr") {
            // Only an explicit "0" or "false" turns these off.
            sheet.outline_format.summary_below = bool_attr(attrs, "summaryBelow").value_or(true);
            sheet.outline_format.summary_right = bool_attr(attrs, "summaryRight").value_or(true);
            sheet.outline_format.apply_styles = flag(attrs, "applyStyles", false);
            sheet.outline_format.show_outline_symbols = flag(attrs, "showOutlineSymbols", true);
        } else if (local == "sheetFormatPr") {
            sheet.outline_format.rows_hidden_by_default = flag(attrs, "zeroHeight", false);
            sheet.outline_format.custom_default_height = flag(attrs, "customHeight", false);
            sheet.outline_format.thick_top = flag(attrs, "thickTop", false);
            sheet.outline_format.thick_bottom = flag(attrs, "thickBottom", false);
        }
        return false;
    }
    return true;
}

}  // namespace zorv::io
