// Cell value texts of the worksheet writer: numbers in the cell form, error
// texts a file may carry, the v element, sqref lists and the spill areas of
// formulas that call other programs' functions.
#include "io/xlsx/write/cell_values_write.h"

#include <charconv>
#include <cmath>

#include "io/xml/xml_escape.h"
#include "sheet/formula/exchange_text.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/function_names.h"

namespace zorv::io {

using sheet::CellError;
using sheet::Value;

bool formula_calls_foreign_function(const sheet::FormulaExpr& expr) {
    return sheet::uses_foreign_functions(expr);
}

std::string cell_number_text(double value) {
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        return std::to_string(static_cast<long long>(value));  // -0 becomes 0
    }
    if (!std::isfinite(value)) return "0";  // no file form; cells never hold one
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string_view cell_error_file_text(CellError error) {
    if (error == CellError::Circular || error == CellError::Connect) return "#VALUE!";
    return sheet::cell_error_text(error);
}

void write_cached_value(std::string& out, const Value& value) {
    switch (value.tag()) {
    case sheet::ValueTag::Number:
        out += "<v>";
        out += cell_number_text(value.as_number());
        out += "</v>";
        break;
    case sheet::ValueTag::Text:
        out += "<v>";
        out += xml_escape(value.as_text()).str();
        out += "</v>";
        break;
    case sheet::ValueTag::Bool:
        out += value.as_bool() ? "<v>1</v>" : "<v>0</v>";
        break;
    case sheet::ValueTag::Error:
        out += "<v>";
        out += cell_error_file_text(value.as_error());
        out += "</v>";
        break;
    default:
        break;
    }
}

std::string sqref_text(std::span<const sheet::CellRange> ranges) {
    std::string out;
    for (const auto& range : ranges) {
        if (!out.empty()) out += ' ';
        out += sheet::range_ref_a1(range);
    }
    return out;
}

std::vector<sheet::CellRange> foreign_array_spills(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                                   const sheet::Sheet& sheet) {
    std::vector<sheet::CellRange> areas;
    if (workbook.spill_map.empty()) return areas;
    sheet::sheet_for_each_cell(sheet, [&](uint32_t row, uint32_t col, const sheet::CellEntry& entry) {
        const auto* formula = sheet::content_formula(entry.content);
        if (!formula || !formula->formula || !formula->formula->expr) return;
        const auto found = workbook.spill_map.find(sheet::CellPos{sheet_index, row, col});
        if (found == workbook.spill_map.end() || found->second.blocked) return;
        if (!formula_calls_foreign_function(*formula->formula->expr)) return;
        areas.push_back(found->second.area);
    });
    return areas;
}

}  // namespace zorv::io
