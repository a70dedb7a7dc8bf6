// Small cell-store services. Each is bounded by what its caller can show: a
// list range reads at most 1,000 rows by 100 columns however large it is.
#include "sheet/access/cell_store_services.h"

#include <algorithm>

#include "sheet/format/value_display.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/general_text.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

std::optional<FormRef> form_ref_resolve(const Workbook& workbook, std::uint32_t default_sheet, std::string_view text) {
    while (!text.empty() && text.front() == '=') text.remove_prefix(1);
    std::uint32_t sheet = default_sheet;
    const SheetQualifiedText place = split_sheet_qualified(text);
    if (place.sheet) {
        const auto found = WorkbookEvalSource(workbook).sheet_index(*place.sheet);
        if (!found) return std::nullopt;
        sheet = *found;
    }
    const auto range = parse_range_ref(place.reference);
    if (!range) return std::nullopt;
    return FormRef{sheet, *range};
}

std::vector<std::string> range_display_texts(const Workbook& workbook, std::uint32_t default_sheet,
                                             std::string_view reference) {
    std::vector<std::string> texts;
    const auto ref = form_ref_resolve(workbook, default_sheet, reference);
    if (!ref) return texts;
    const CellRange& range = ref->range;
    const std::uint32_t last_row = std::min<std::uint64_t>(range.last_row, std::uint64_t{range.first_row} + kRangeTextRows - 1);
    const std::uint32_t last_col = std::min<std::uint64_t>(range.last_col, std::uint64_t{range.first_col} + kRangeTextCols - 1);
    const Sheet* sheet = ref->sheet < workbook.sheets.size() ? &workbook.sheets[ref->sheet] : nullptr;
    texts.reserve((std::size_t{last_row} - range.first_row + 1) * (std::size_t{last_col} - range.first_col + 1));
    for (std::uint64_t row = range.first_row; row <= last_row; ++row)
        for (std::uint64_t col = range.first_col; col <= last_col; ++col) {
            const CellEntry* entry =
                sheet ? sheet_get_cell(*sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)) : nullptr;
            if (!entry) {
                texts.emplace_back();
                continue;
            }
            const FormattedText shown = format_value(cell_entry_value(*entry),
                                                     style_table_format(workbook.styles, entry->style),
                                                     workbook.number_locale);
            texts.push_back(formatted_text_string(shown).text);
        }
    return texts;
}

void snapshot_cell(const Sheet& sheet, std::uint32_t row, std::uint32_t col, RowSnapshot& snapshot) {
    const CellEntry* entry = sheet_get_cell(sheet, row, col);
    snapshot.emplace_back(col, entry ? std::optional<CellEntry>(*entry) : std::nullopt);
}

std::vector<std::string> split_list_items(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = ascii_trimmed(text.substr(start, end - start));
        if (!piece.empty()) items.emplace_back(piece);
        start = end + 1;
    }
    return items;
}

void calendar_add_holidays(std::vector<Holiday>& holidays, const std::vector<Holiday>& added) {
    for (const Holiday& holiday : added) {
        const bool known = std::any_of(holidays.begin(), holidays.end(), [&](const Holiday& h) {
            return h.start == holiday.start && h.end == holiday.end;
        });
        if (!known) holidays.push_back(holiday);
    }
    std::stable_sort(holidays.begin(), holidays.end(),
                     [](const Holiday& a, const Holiday& b) { return a.start < b.start; });
}

std::string model_value_text(const ModelValue& value, bool decimal_comma) {
    if (const auto* number = std::get_if<double>(&value)) return number_to_general_text(*number, decimal_comma ? ',' : '.');
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* logical = std::get_if<bool>(&value)) return *logical ? "TRUE" : "FALSE";
    return std::get<ModelError>(value).text;
}

std::string model_expr_text(const ModelEval& model, std::string_view expression, bool decimal_comma) {
    if (!model) return "#N/A";
    return model_value_text(model(expression), decimal_comma);
}

}  // namespace zorv::sheet
