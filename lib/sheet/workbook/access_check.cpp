// The accessibility check walks each structure once: the cells through the
// column storage, styles by position (one contrast per style), the axes
// through their maps of custom sizes.
#include "sheet/workbook/access_check.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

constexpr size_t kMaxPerCounter = 500;
constexpr double kMinContrast = 4.5;

struct CategoryText {
    std::string_view title_key;
    std::string_view why_key;
    std::string_view fix_key;
    std::string_view title;
};

constexpr CategoryText kCategoryTexts[] = {
    {"access.cat_alt", "access.why_alt", "access.fix_alt", "Missing alternative text"},
    {"access.cat_header", "access.why_header", "access.fix_header", "No header row"},
    {"access.cat_sheet_name", "access.why_sheet_name", "access.fix_rename", "Default sheet names"},
    {"access.cat_contrast", "access.why_contrast", "access.fix_color", "Hard-to-read text contrast"},
    {"access.cat_merged", "access.why_merged", "access.fix_unmerge", "Merged cells"},
    {"access.cat_hidden", "access.why_hidden", "access.fix_unhide", "Hidden rows or columns with data"},
};

const CategoryText& texts_of(AccessCategory category) {
    const auto index = static_cast<size_t>(category);
    return kCategoryTexts[index < std::size(kCategoryTexts) ? index : 0];
}

// One counter per kind of finding, shared by the whole workbook.
struct Counters {
    size_t alt = 0;
    size_t header = 0;
    size_t sheet_name = 0;
    size_t contrast = 0;
    size_t merged = 0;
    size_t hidden = 0;
};

bool blank(std::string_view text) { return ascii_trimmed(text).empty(); }

double channel_luminance(uint32_t channel) {
    const double c = static_cast<double>(channel) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t color) {
    return 0.2126 * channel_luminance((color >> 16) & 0xFF) + 0.7152 * channel_luminance((color >> 8) & 0xFF) +
           0.0722 * channel_luminance(color & 0xFF);
}

bool shows_something(const Value& value) {
    if (value.is_empty()) return false;
    if (value.is_text()) return !blank(value.as_text());
    return true;
}

struct Checker {
    const Workbook& workbook;
    Counters counters;
    std::vector<AccessIssue> issues;

    bool add(size_t& counter, AccessCategory category, std::string label, AccessTarget target,
             std::optional<double> ratio = std::nullopt) {
        if (counter >= kMaxPerCounter) return false;
        ++counter;
        issues.push_back(AccessIssue{ratio, std::move(label), std::move(target), category});
        return true;
    }

    static std::string object_label(std::string_view name, std::string_view sheet) {
        return std::string(name) + " (" + std::string(sheet) + ")";
    }

    void alt_texts(const Sheet& sheet, uint32_t s) {
        for (const SheetImage& image : sheet.images) {
            if (blank(image.alt_text))
                add(counters.alt, AccessCategory::AltText, object_label(image.name, sheet.name), AccessPicture{s, image.id});
        }
        for (const Chart& chart : sheet.charts) {
            if (blank(chart.alt_title))
                add(counters.alt, AccessCategory::AltText, object_label(chart.name, sheet.name), AccessChart{s, chart.id});
        }
        for (const SheetShape& shape : sheet.shapes) {
            // A shape that shows text is read by its text.
            if (blank(shape.alt_text) && blank(shape.text))
                add(counters.alt, AccessCategory::AltText, object_label(shape.name, sheet.name), AccessShape{s, shape.id});
        }
    }

    void header_rows(const Sheet& sheet, uint32_t s) {
        for (size_t t = 0; t < sheet.tables.size(); ++t) {
            const SheetTable& table = sheet.tables[t];
            if (!table.header_row_shown)
                add(counters.header, AccessCategory::HeaderRow,
                    object_label(table.name ? std::string_view(*table.name) : std::string_view(), sheet.name),
                    AccessTable{s, static_cast<uint32_t>(t)});
        }
    }

    void contrast(const Sheet& sheet, uint32_t s) {
        struct Marked {
            uint32_t row;
            uint32_t col;
            uint32_t style;
            double ratio;
        };
        std::vector<Marked> marked;
        std::unordered_map<uint32_t, double> ratio_of_style;
        const auto& styles = workbook.styles.styles;
        sheet_for_each_cell(sheet, [&](uint32_t row, uint32_t col, const CellEntry& entry) {
            // Style 0, and a position beyond the table which reads as style 0, are not measured.
            if (entry.style == 0 || entry.style >= styles.size()) return;
            if (!shows_something(cell_entry_value(entry))) return;
            auto [it, fresh] = ratio_of_style.try_emplace(entry.style, 0.0);
            if (fresh) {
                const CellStyle& style = styles[entry.style];
                it->second = contrast_ratio(style.font_color.value_or(0x000000), style.fill_color.value_or(0xFFFFFF));
            }
            if (it->second < kMinContrast) marked.push_back({row, col, entry.style, it->second});
        });
        std::sort(marked.begin(), marked.end(),
                  [](const Marked& a, const Marked& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
        for (size_t i = 0; i < marked.size();) {
            size_t j = i + 1;
            while (j < marked.size() && marked[j].row == marked[i].row && marked[j].style == marked[i].style &&
                   marked[j].col == marked[j - 1].col + 1)
                ++j;
            const CellRange area{marked[i].row, marked[i].col, marked[i].row, marked[j - 1].col};
            if (!add(counters.contrast, AccessCategory::Contrast, sheet.name + "!" + range_ref_a1(area),
                     AccessCellArea{s, area}, marked[i].ratio))
                break;
            i = j;
        }
    }

    void merged(const Sheet& sheet, uint32_t s) {
        for (const CellRange& area : sheet.merged) {
            if (!add(counters.merged, AccessCategory::Merged, sheet.name + "!" + range_ref_a1(area),
                     AccessCellArea{s, area}))
                break;
        }
    }

    // Runs of consecutive indices whose custom size is exactly 0.
    static std::vector<std::pair<uint32_t, uint32_t>> hidden_runs(const Axis& axis) {
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (const auto& [index, size] : axis.sizes) {
            if (size != 0.0f) continue;
            if (!runs.empty() && uint64_t{runs.back().second} + 1 == index) runs.back().second = index;
            else runs.emplace_back(index, index);
        }
        return runs;
    }

    static bool rows_hold_data(const Sheet& sheet, uint32_t first, uint32_t last) {
        for (const Column& column : sheet.columns) {
            bool found = false;
            column_for_each_in_rows(column, first, last, [&](uint32_t, const CellEntry& entry) {
                if (!cell_entry_value(entry).is_empty()) found = true;
            });
            if (found) return true;
        }
        return false;
    }

    static bool columns_hold_data(const Sheet& sheet, uint32_t first, uint32_t last) {
        for (uint64_t c = first; c <= last && c < sheet.columns.size(); ++c) {
            bool found = false;
            column_for_each_in_rows(sheet.columns[c], 0, kLastRow, [&](uint32_t, const CellEntry& entry) {
                if (!cell_entry_value(entry).is_empty()) found = true;
            });
            if (found) return true;
        }
        return false;
    }

    void hidden_lines(const Sheet& sheet, uint32_t s) {
        for (const auto& [first, last] : hidden_runs(sheet.row_heights)) {
            if (!rows_hold_data(sheet, first, last)) continue;
            const std::string label =
                sheet.name + "!" + std::to_string(uint64_t{first} + 1) + ":" + std::to_string(uint64_t{last} + 1);
            if (!add(counters.hidden, AccessCategory::Hidden, label, AccessHiddenLines{s, true, first, last})) return;
        }
        for (const auto& [first, last] : hidden_runs(sheet.col_widths)) {
            if (!columns_hold_data(sheet, first, last)) continue;
            const std::string label = sheet.name + "!" + column_letters(first) + ":" + column_letters(last);
            if (!add(counters.hidden, AccessCategory::Hidden, label, AccessHiddenLines{s, false, first, last})) return;
        }
    }

    void sheet_findings(const Sheet& sheet, uint32_t s) {
        const bool has_cells = sheet_used_extent(sheet).has_value();
        alt_texts(sheet, s);
        header_rows(sheet, s);
        const bool holds_something = has_cells || !sheet.images.empty() || !sheet.charts.empty() || !sheet.shapes.empty();
        if (holds_something && is_default_sheet_name(sheet.name))
            add(counters.sheet_name, AccessCategory::SheetName, sheet.name, AccessSheet{s});
        contrast(sheet, s);
        merged(sheet, s);
        if (has_cells) hidden_lines(sheet, s);
    }
};

}  // namespace

std::string_view access_category_title_key(AccessCategory category) { return texts_of(category).title_key; }
std::string_view access_category_why_key(AccessCategory category) { return texts_of(category).why_key; }
std::string_view access_category_fix_key(AccessCategory category) { return texts_of(category).fix_key; }
std::string_view access_category_title(AccessCategory category) { return texts_of(category).title; }

double contrast_ratio(uint32_t color_a, uint32_t color_b) {
    const double a = luminance(color_a);
    const double b = luminance(color_b);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool is_default_sheet_name(std::string_view name) {
    static constexpr std::string_view kStems[] = {"hoja", "blad", "sheet", "feuil", "folha", "foglio", "tabelle",
                                                  "planilha"};
    std::string lowered = to_lower_unicode(name);
    while (!lowered.empty() && lowered.back() >= '0' && lowered.back() <= '9') lowered.pop_back();
    return std::find(std::begin(kStems), std::end(kStems), lowered) != std::end(kStems);
}

std::vector<AccessIssue> access_check(const Workbook& workbook) {
    Checker checker{workbook, {}, {}};
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        const Sheet& sheet = workbook.sheets[s];
        if (sheet.visibility != SheetVisibility::Visible) continue;
        checker.sheet_findings(sheet, static_cast<uint32_t>(s));
    }
    return std::move(checker.issues);
}

}  // namespace zorv::sheet
