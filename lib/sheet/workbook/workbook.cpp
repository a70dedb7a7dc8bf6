// A new workbook and its defaults, the built-in theme and named styles it
// starts with, and the small record helpers of the workbook.
#include "sheet/workbook/workbook.h"

#include <utility>

#include "sheet/value/ascii_text.h"

namespace zorv::sheet {

Theme theme_preset(uint32_t preset) {
    // Only the "Office" theme is built in so far; every preset number reads as it.
    (void)preset;
    Theme theme;
    theme.name = "Office";
    const uint32_t office[12] = {0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
    for (int i = 0; i < 12; ++i) theme.colors[i] = office[i];
    theme.major_font = "Calibri Light";
    theme.minor_font = "Calibri";
    return theme;
}

std::vector<NamedCellStyle> builtin_cell_styles(const Theme& theme, const NumberLocale& locale) {
    (void)theme;
    (void)locale;
    std::vector<NamedCellStyle> styles;
    NamedCellStyle normal;
    normal.style = cell_style_default();
    normal.name = make_shared_text("Normal");
    normal.builtin_id = 0;
    normal.parts_mask = StylePartsAll;
    styles.push_back(std::move(normal));
    return styles;
}

Workbook workbook_new() {
    Workbook workbook;
    workbook.number_locale = number_locale_from_env();
    workbook.styles = style_table_new();
    workbook.theme = theme_preset(0);
    workbook.named_styles = builtin_cell_styles(workbook.theme, workbook.number_locale);
    workbook.calc_options = CalcOptions{};
    return workbook;
}

Workbook workbook_new_default() {
    Workbook workbook = workbook_new();
    Sheet sheet = sheet_new("Sheet1");
    // A4 portrait at full scale; margins of 0.7 in left and right, 0.75 in
    // top and bottom, 0.3 in for header and footer (50.4, 54 and 21.6 pt).
    sheet.page_setup.margins = PageMargins{};
    PageSetupOptions page;
    page.paper_size = kPaperSizeA4;
    page.scale = 100;
    page.orientation = "portrait";
    sheet.page_setup.page = std::move(page);
    workbook.sheets.push_back(std::move(sheet));
    return workbook;
}

std::optional<CellEntry> cell_with_style(const CellEntry* existing, uint32_t style) {
    CellEntry entry;
    if (existing) {
        entry = *existing;
    }
    entry.style = style;
    if (cell_entry_is_empty(entry)) return std::nullopt;
    return entry;
}

const NamedCellStyle* named_style_find(const std::vector<NamedCellStyle>& styles, std::string_view name) {
    for (const NamedCellStyle& style : styles) {
        if (style.name && ascii_eq_nocase(*style.name, name)) return &style;
    }
    return nullptr;
}

Status custom_view_delete(Workbook& workbook, size_t index) {
    if (index >= workbook.custom_views.size()) {
        return make_error("no custom view number " + std::to_string(index + 1));
    }
    workbook.custom_views.erase(workbook.custom_views.begin() + static_cast<std::ptrdiff_t>(index));
    workbook.modified = true;
    return {};
}

std::optional<size_t> external_link_find(const std::vector<ExternalLink>& links, std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (numeric) {
        // Positions beyond the list (or too long to read) name no link.
        if (digits.size() > 18) return std::nullopt;
        const uint64_t n = std::stoull(std::string(digits));
        if (n >= 1 && n <= links.size()) return static_cast<size_t>(n - 1);
        return std::nullopt;
    }
    for (size_t i = 0; i < links.size(); ++i) {
        std::string_view name = links[i].name;
        const size_t slash = name.find_last_of("/\\");
        const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
        if (ascii_eq_nocase(name, key) || ascii_eq_nocase(file, key)) return i;
    }
    return std::nullopt;
}

Result<Sheet*> workbook_sheet(Workbook& workbook, uint32_t position) {
    if (position >= workbook.sheets.size()) {
        return make_error("no sheet at position " + std::to_string(position + 1) + " (the workbook has " +
                          std::to_string(workbook.sheets.size()) + ")");
    }
    return &workbook.sheets[position];
}

}  // namespace zorv::sheet
