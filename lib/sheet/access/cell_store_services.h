// Small routines over the cell store for views, dialogs and loaders: the
// display texts of a range a form control or chart label names, a snapshot of
// a row's cells before a query result overwrites them, custom-list items,
// plan holidays, and data-model results as text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/column.h"
#include "sheet/column/sheet.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// A reference typed for a form control: leading "=" skipped, a sheet before
// the last "!" (apostrophes allowed), "$" ignored; none when the sheet or the
// range is not found.
struct FormRef {
    std::uint32_t sheet = 0;
    CellRange range;
    bool operator==(const FormRef&) const = default;
};
std::optional<FormRef> form_ref_resolve(const Workbook& workbook, std::uint32_t default_sheet, std::string_view text);

inline constexpr std::uint32_t kRangeTextRows = 1000;
inline constexpr std::uint32_t kRangeTextCols = 100;

// The display texts of the referenced cells row by row, at most 1,000 rows
// and 100 columns; empty for a reference that does not resolve.
std::vector<std::string> range_display_texts(const Workbook& workbook, std::uint32_t default_sheet,
                                             std::string_view reference);

// Copies of a row's cells by column (none: no cell stored there).
using RowSnapshot = std::vector<std::pair<std::uint32_t, std::optional<CellEntry>>>;
// Appends the cell at (row, col) of the sheet to the snapshot.
void snapshot_cell(const Sheet& sheet, std::uint32_t row, std::uint32_t col, RowSnapshot& snapshot);

// The items of a list typed as text: split at ",", ";" and line feeds,
// trimmed, empty pieces left out.
std::vector<std::string> split_list_items(std::string_view text);

// A non-working period of a plan calendar.
struct Holiday {
    std::string name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint8_t flags = 0;
    bool operator==(const Holiday&) const = default;
};
// Adds the holidays whose (start, end) is not yet in the list, then sorts the
// list by start (stable).
void calendar_add_holidays(std::vector<Holiday>& holidays, const std::vector<Holiday>& added);

// A result of a data-model expression.
struct ModelError {
    std::string text;
    bool operator==(const ModelError&) const = default;
};
using ModelValue = std::variant<double, std::string, bool, ModelError>;
// The value as text: numbers in the General style with "," or ".", texts
// unchanged, TRUE or FALSE, errors as their text.
std::string model_value_text(const ModelValue& value, bool decimal_comma);
// The data model's evaluation of an expression (the model owns it).
using ModelEval = std::function<ModelValue(std::string_view expression)>;
// The expression evaluated by the model, as text.
std::string model_expr_text(const ModelEval& model, std::string_view expression, bool decimal_comma);

}  // namespace zorv::sheet
