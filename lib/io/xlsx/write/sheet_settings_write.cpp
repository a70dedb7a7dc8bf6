// The print and view settings of a worksheet as SpreadsheetML: elements and
// attributes in schema order, and only what differs from the defaults, so a
// sheet without settings writes exactly what it wrote before.
#include "io/xlsx/write/sheet_settings_write.h"

#include "io/xlsx/write/cell_values_write.h"
#include "io/xml/xml_escape.h"
#include "sheet/addr/addr.h"

namespace zorv::io {

namespace {

void attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xml_escape(value).str();
    out += '"';
}

void attr(std::string& out, std::string_view name, std::uint32_t value) { attr(out, name, std::to_string(value)); }

void attr_if(std::string& out, std::string_view name, const std::optional<std::uint32_t>& value) {
    if (value) attr(out, name, *value);
}
void attr_if(std::string& out, std::string_view name, const std::optional<bool>& value) {
    if (value) attr(out, name, *value ? "1" : "0");
}
void attr_if(std::string& out, std::string_view name, const std::string& value) {
    if (!value.empty()) attr(out, name, value);
}
// A flag written only when it differs from the schema's default.
void flag_if(std::string& out, std::string_view name, bool value, bool fallback) {
    if (value != fallback) attr(out, name, value ? "1" : "0");
}

void write_breaks(std::string& out, const char* element, const std::vector<sheet::PageBreak>& breaks) {
    if (breaks.empty()) return;
    std::uint32_t manual = 0;
    for (const auto& brk : breaks) manual += brk.manual ? 1 : 0;
    out += '<';
    out += element;
    attr(out, "count", static_cast<std::uint32_t>(breaks.size()));
    attr(out, "manualBreakCount", manual);
    out += '>';
    for (const auto& brk : breaks) {
        out += "<brk";
        attr(out, "id", brk.id);
        if (brk.min != 0) attr(out, "min", brk.min);
        if (brk.max != 0) attr(out, "max", brk.max);
        if (brk.manual) attr(out, "man", "1");
        if (brk.pivot) attr(out, "pt", "1");
        out += "/>";
    }
    out += "</";
    out += element;
    out += '>';
}

void text_element(std::string& out, const char* name, const std::string& text) {
    if (text.empty()) return;
    out += '<';
    out += name;
    out += '>';
    out += xml_escape(text).str();
    out += "</";
    out += name;
    out += '>';
}

bool pane_exists(const std::string& pane, bool rows_split, bool cols_split) {
    if (pane.empty() || pane == "topLeft") return true;
    if (pane == "bottomLeft") return rows_split;
    if (pane == "topRight") return cols_split;
    return rows_split && cols_split;  // bottomRight
}

}  // namespace

void write_page_setup_group(std::string& out, const sheet::PageSetup& setup,
                            const std::optional<std::string>& printer_settings_id) {
    if (setup.print_options) {
        const auto& options = *setup.print_options;
        out += "<printOptions";
        flag_if(out, "horizontalCentered", options.horizontal_centered, false);
        flag_if(out, "verticalCentered", options.vertical_centered, false);
        flag_if(out, "headings", options.headings, false);
        flag_if(out, "gridLines", options.grid_lines, false);
        flag_if(out, "gridLinesSet", options.grid_lines_set, true);
        out += "/>";
    }
    if (setup.margins) {
        const auto& m = *setup.margins;
        out += "<pageMargins";
        attr(out, "left", cell_number_text(m.left));
        attr(out, "right", cell_number_text(m.right));
        attr(out, "top", cell_number_text(m.top));
        attr(out, "bottom", cell_number_text(m.bottom));
        attr(out, "header", cell_number_text(m.header));
        attr(out, "footer", cell_number_text(m.footer));
        out += "/>";
    }
    if (setup.page) {
        const auto& page = *setup.page;
        out += "<pageSetup";
        attr_if(out, "paperSize", page.paper_size);
        attr_if(out, "paperHeight", page.paper_height);
        attr_if(out, "paperWidth", page.paper_width);
        attr_if(out, "scale", page.scale);
        attr_if(out, "firstPageNumber", page.first_page_number);
        attr_if(out, "fitToWidth", page.fit_to_width);
        attr_if(out, "fitToHeight", page.fit_to_height);
        attr_if(out, "pageOrder", page.page_order);
        attr_if(out, "orientation", page.orientation);
        attr_if(out, "usePrinterDefaults", page.use_printer_defaults);
        attr_if(out, "blackAndWhite", page.black_and_white);
        attr_if(out, "draft", page.draft);
        attr_if(out, "cellComments", page.cell_comments);
        attr_if(out, "useFirstPageNumber", page.use_first_page_number);
        attr_if(out, "errors", page.errors);
        attr_if(out, "horizontalDpi", page.horizontal_dpi);
        attr_if(out, "verticalDpi", page.vertical_dpi);
        attr_if(out, "copies", page.copies);
        if (printer_settings_id) attr(out, "r:id", *printer_settings_id);
        out += "/>";
    }
    if (setup.header_footer) {
        const auto& hf = *setup.header_footer;
        out += "<headerFooter";
        flag_if(out, "differentOddEven", hf.different_odd_even, false);
        flag_if(out, "differentFirst", hf.different_first, false);
        flag_if(out, "scaleWithDoc", hf.scale_with_doc, true);
        flag_if(out, "alignWithMargins", hf.align_with_margins, true);
        out += '>';
        text_element(out, "oddHeader", hf.odd_header);
        text_element(out, "oddFooter", hf.odd_footer);
        text_element(out, "evenHeader", hf.even_header);
        text_element(out, "evenFooter", hf.even_footer);
        text_element(out, "firstHeader", hf.first_header);
        text_element(out, "firstFooter", hf.first_footer);
        out += "</headerFooter>";
    }
    write_breaks(out, "rowBreaks", setup.row_breaks);
    write_breaks(out, "colBreaks", setup.col_breaks);
}

std::string sheet_view_attrs(const sheet::SheetViewSettings& view) {
    std::string out;
    flag_if(out, "windowProtection", view.window_protection, false);
    flag_if(out, "showFormulas", view.show_formulas, false);
    flag_if(out, "showGridLines", view.show_grid_lines, true);
    flag_if(out, "showRowColHeaders", view.show_row_col_headers, true);
    flag_if(out, "showZeros", view.show_zeros, true);
    flag_if(out, "rightToLeft", view.right_to_left, false);
    flag_if(out, "showRuler", view.show_ruler, true);
    flag_if(out, "showOutlineSymbols", view.show_outline_symbols, true);
    flag_if(out, "defaultGridColor", view.default_grid_color, true);
    flag_if(out, "showWhiteSpace", view.show_white_space, true);
    if (view.view_mode == 1) attr(out, "view", "pageBreakPreview");
    else if (view.view_mode == 2) attr(out, "view", "pageLayout");
    attr_if(out, "colorId", view.color_id);
    attr_if(out, "zoomScale", view.zoom_scale);
    attr_if(out, "zoomScaleNormal", view.zoom_scale_normal);
    attr_if(out, "zoomScaleSheetLayoutView", view.zoom_scale_sheet_layout);
    attr_if(out, "zoomScalePageLayoutView", view.zoom_scale_page_layout);
    return out;
}

std::string split_pane_xml(const sheet::SheetViewSettings& view) {
    if (!view.split) return {};
    const auto& split = *view.split;
    std::string out = "<pane";
    if (split.x_split > 0) attr(out, "xSplit", cell_number_text(split.x_split));
    if (split.y_split > 0) attr(out, "ySplit", cell_number_text(split.y_split));
    if (split.top_left) attr(out, "topLeftCell", sheet::cell_ref_a1(split.top_left->first, split.top_left->second));
    if (pane_exists(split.active_pane, split.y_split > 0, split.x_split > 0))
        attr_if(out, "activePane", split.active_pane);
    out += "/>";
    return out;
}

std::string sheet_view_children(const sheet::SheetViewSettings& view, bool rows_split, bool cols_split) {
    std::string out;
    for (const auto& selection : view.selections) {
        if (!pane_exists(selection.pane, rows_split, cols_split)) continue;
        out += "<selection";
        attr_if(out, "pane", selection.pane);
        if (selection.active_cell)
            attr(out, "activeCell", sheet::cell_ref_a1(selection.active_cell->first, selection.active_cell->second));
        if (selection.active_cell_id != 0) attr(out, "activeCellId", selection.active_cell_id);
        if (!selection.ranges.empty()) attr(out, "sqref", sqref_text(selection.ranges));
        out += "/>";
    }
    return out;
}

std::string sheet_pr_settings_xml(const sheet::Sheet& sheet) {
    std::string out;
    const auto& format = sheet.outline_format;
    if (!format.summary_below || !format.summary_right || format.apply_styles || !format.show_outline_symbols) {
        out += "<outlinePr";
        flag_if(out, "applyStyles", format.apply_styles, false);
        attr(out, "summaryBelow", format.summary_below ? "1" : "0");
        attr(out, "summaryRight", format.summary_right ? "1" : "0");
        flag_if(out, "showOutlineSymbols", format.show_outline_symbols, true);
        out += "/>";
    }
    if (sheet.page_setup.fit_to_page || !sheet.page_setup.auto_page_breaks) {
        out += "<pageSetUpPr";
        flag_if(out, "autoPageBreaks", sheet.page_setup.auto_page_breaks, true);
        flag_if(out, "fitToPage", sheet.page_setup.fit_to_page, false);
        out += "/>";
    }
    return out;
}

std::string sheet_format_flags(const sheet::SheetOutlineFormat& format) {
    std::string out;
    flag_if(out, "customHeight", format.custom_default_height, false);
    flag_if(out, "zeroHeight", format.rows_hidden_by_default, false);
    flag_if(out, "thickTop", format.thick_top, false);
    flag_if(out, "thickBottom", format.thick_bottom, false);
    return out;
}

}  // namespace zorv::io
