// Structured references to tables inside formula trees: following a renamed
// table or column, and adding or removing the table name that a formula
// inside its own table may leave out. Table names compare ignoring case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/addr/addr.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// Where a table lies, for deciding whether a reference without a table name
// in a formula means it.
struct TablePlace {
    std::uint32_t sheet = 0;
    CellRange range;
};

// Gives every structured reference naming `old_name_lower` (the old name in
// full Unicode lower case) the name `new_name`; sets `changed` when it did.
void struct_ref_rename_table(FormulaExpr& expr, std::string_view old_name_lower,
                             std::string_view new_name, bool& changed);

// Renames column `old_column` of table `table_name` to `new_column` in the
// references that mean that table: those naming it, and those without a table
// name in a formula at (formula_sheet, formula_row, formula_col) inside it.
// Each end of a column span is renamed on its own. Sets `changed` when it did.
void struct_ref_rename_column(FormulaExpr& expr, std::string_view table_name, const TablePlace& table,
                              std::uint32_t formula_sheet, std::uint32_t formula_row,
                              std::uint32_t formula_col, std::string_view old_column,
                              std::string_view new_column, bool& changed);

// Drops the table name from the references that name `table_name`.
void struct_ref_unqualify(FormulaExpr& expr, std::string_view table_name);

// Gives `table_name` to every reference that names no table.
void struct_ref_qualify(FormulaExpr& expr, std::string_view table_name);

// A table's column formula as files store it: no "=", every reference with
// its table name. Nothing when the text does not parse.
std::optional<std::string> table_formula_file_text(std::string_view table_name,
                                                   std::string_view formula_text);

}  // namespace zorv::sheet
