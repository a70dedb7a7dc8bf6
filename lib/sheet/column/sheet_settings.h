// Per-sheet settings that change how a sheet is printed and shown but not what
// it holds: page setup, margins, headers and footers, page breaks, print area
// and titles, the sheet's own window view, and outline and row-format flags.
// Plain data; the file layers read and write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"

namespace zorv::sheet {

// Margins in inches, as files store them.
struct PageMargins {
    double left = 0.7;
    double right = 0.7;
    double top = 0.75;
    double bottom = 0.75;
    double header = 0.3;
    double footer = 0.3;
    bool operator==(const PageMargins&) const = default;
};

// The printer page: each field absent when the file did not say it.
struct PageSetupOptions {
    std::optional<std::uint32_t> paper_size;  // paper code
    std::string paper_width;                  // "210mm": a length with its unit, or empty
    std::string paper_height;
    std::optional<std::uint32_t> scale;  // percent
    std::optional<std::uint32_t> first_page_number;
    std::optional<std::uint32_t> fit_to_width;
    std::optional<std::uint32_t> fit_to_height;
    std::string page_order;   // "downThenOver", "overThenDown" or empty
    std::string orientation;  // "default", "portrait", "landscape" or empty
    std::optional<bool> use_printer_defaults;
    std::optional<bool> black_and_white;
    std::optional<bool> draft;
    std::string cell_comments;  // "none", "asDisplayed", "atEnd" or empty
    std::optional<bool> use_first_page_number;
    std::string errors;  // "displayed", "blank", "dash", "NA" or empty
    std::optional<std::uint32_t> horizontal_dpi;
    std::optional<std::uint32_t> vertical_dpi;
    std::optional<std::uint32_t> copies;
    // Relationship id of the printer settings part as read; the package
    // writer gives it its new id when it writes that part back.
    std::string printer_settings_id;
    bool operator==(const PageSetupOptions&) const = default;
};

struct PrintOptions {
    bool horizontal_centered = false;
    bool vertical_centered = false;
    bool headings = false;
    bool grid_lines = false;
    bool grid_lines_set = true;
    bool operator==(const PrintOptions&) const = default;
};

// Header and footer texts with their "&L", "&B", "&\"font\"" codes as written.
struct HeaderFooter {
    bool different_odd_even = false;
    bool different_first = false;
    bool scale_with_doc = true;
    bool align_with_margins = true;
    std::string odd_header;
    std::string odd_footer;
    std::string even_header;
    std::string even_footer;
    std::string first_header;
    std::string first_footer;
    bool operator==(const HeaderFooter&) const = default;
};

// A page break before row (or column) `id`, 0-based as files count them:
// id 5 breaks between the fifth and sixth row.
struct PageBreak {
    std::uint32_t id = 0;
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    bool manual = false;
    bool pivot = false;
    bool operator==(const PageBreak&) const = default;
};

inline constexpr std::size_t kMaxPageBreaks = 1026;

struct PageSetup {
    std::optional<PageMargins> margins;
    std::optional<PrintOptions> print_options;
    std::optional<PageSetupOptions> page;
    std::optional<HeaderFooter> header_footer;
    std::vector<PageBreak> row_breaks;
    std::vector<PageBreak> col_breaks;
    bool fit_to_page = false;        // scale to the fit-to width and height
    bool auto_page_breaks = true;    // show automatic page breaks
    std::vector<CellRange> print_area;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> title_rows;  // first, last (0-based)
    std::optional<std::pair<std::uint32_t, std::uint32_t>> title_cols;
    bool operator==(const PageSetup&) const = default;
};

// One selection of the sheet window, in one pane.
struct ViewSelection {
    std::string pane;  // "topLeft", "topRight", "bottomLeft", "bottomRight" or empty
    std::optional<std::pair<std::uint32_t, std::uint32_t>> active_cell;
    std::uint32_t active_cell_id = 0;
    std::vector<CellRange> ranges;
    bool operator==(const ViewSelection&) const = default;
};

// A split that is not frozen: positions in twentieths of a point.
struct SplitPane {
    double x_split = 0;
    double y_split = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> top_left;
    std::string active_pane;
    bool operator==(const SplitPane&) const = default;
};

// The sheet's window settings beyond the frozen panes (which are Sheet fields).
struct SheetViewSettings {
    std::uint8_t view_mode = 0;  // 0 normal, 1 page break preview, 2 page layout
    bool window_protection = false;
    bool show_formulas = false;
    bool show_grid_lines = true;
    bool show_row_col_headers = true;
    bool show_zeros = true;
    bool right_to_left = false;
    bool show_ruler = true;
    bool show_outline_symbols = true;
    bool default_grid_color = true;
    bool show_white_space = true;
    std::optional<std::uint32_t> color_id;
    std::optional<std::uint32_t> zoom_scale;
    std::optional<std::uint32_t> zoom_scale_normal;
    std::optional<std::uint32_t> zoom_scale_sheet_layout;
    std::optional<std::uint32_t> zoom_scale_page_layout;
    std::optional<SplitPane> split;
    std::vector<ViewSelection> selections;
    bool operator==(const SheetViewSettings&) const = default;
};

// Outline settings of the sheet properties and flags of the sheet format.
struct SheetOutlineFormat {
    bool summary_below = true;
    bool summary_right = true;
    bool apply_styles = false;
    bool show_outline_symbols = true;
    bool rows_hidden_by_default = false;  // zeroHeight
    bool custom_default_height = false;
    bool thick_top = false;
    bool thick_bottom = false;
    bool operator==(const SheetOutlineFormat&) const = default;
};

}  // namespace zorv::sheet
