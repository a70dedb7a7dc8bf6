// Tree to formula text, in five forms chosen by the caller's settings: display
// and editing, plain, spreadsheet file, OpenDocument, and R1C1. The printer adds
// nothing the tree does not hold: parentheses come only from Paren nodes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

struct FormulaPrinter {
    std::string out;                 // text built so far (starts with the prefix)
    std::vector<SharedText> params;  // LET / LAMBDA parameters in scope
    SharedText current_table;        // table holding the formula, or null
    std::uint32_t r1c1 = 0;          // 1: R1C1 references relative to the base cell
    std::uint32_t base_row = 0;
    std::uint32_t base_col = 0;
    char32_t decimal_sep = '.';
    char32_t arg_sep = ',';
    bool odf = false;
    bool file_form = false;
};

// The formula text of `expr` after `prefix`.
std::string expr_print(const FormulaExpr& expr, std::string_view prefix, char32_t decimal_sep,
                       char32_t arg_sep, bool odf, bool file_form);
// Appends the text of `expr` to printer.out.
void formula_to_text(FormulaPrinter& printer, const FormulaExpr& expr);

// The usual settings.
// Display and editing: "=" prefix; ';' between arguments when the decimal
// separator is ',', else `list_sep`.
std::string formula_display_text(const FormulaExpr& expr, char32_t decimal_sep = '.',
                                 char32_t list_sep = ',');
// Inside the program: no prefix, "." and ",".
std::string formula_plain_text(const FormulaExpr& expr);
// Spreadsheet files: no prefix, "." and ",", "_xlfn." and friends.
std::string formula_file_text(const FormulaExpr& expr);
// OpenDocument files: "of:=" prefix, bracketed references.
std::string formula_odf_text(const FormulaExpr& expr);
// R1C1 display relative to the 0-based base cell.
std::string formula_r1c1_text(const FormulaExpr& expr, std::uint32_t base_row,
                              std::uint32_t base_col, char32_t decimal_sep = '.',
                              char32_t list_sep = ',');

// The text of a number as formulas write it: integers below 1e15 plainly,
// otherwise the shortest round-tripping digits without an exponent.
std::string formula_number_text(double value, char32_t decimal_sep = '.');

// A sheet name as written before "!" in the A1 forms (quoted when needed).
std::string formula_sheet_prefix_text(std::string_view sheet);

}  // namespace zorv::sheet
