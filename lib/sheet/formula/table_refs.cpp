// Walks over the structured references of a formula. They go through operators,
// parentheses and call arguments (not array constants, which hold no
// references) and change only the table and column names of Structured nodes.
#include "sheet/formula/table_refs.h"

#include <utility>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {
namespace {

template <typename Change>
void for_each_struct_ref(FormulaExpr& expr, const Change& change) {
    expr_visit_refs_tables(expr, [&](FormulaExpr& node) {
        if (auto* structured = node.get_if<ExprStructured>(); structured && structured->ref.get())
            change(*structured->ref);
    });
}

bool names_equal_nocase(const SharedText& name, std::string_view other_lower) {
    return name && to_lower_unicode(*name) == other_lower;
}

}  // namespace

void struct_ref_rename_table(FormulaExpr& expr, std::string_view old_name_lower,
                             std::string_view new_name, bool& changed) {
    const SharedText renamed = intern_str(new_name);
    for_each_struct_ref(expr, [&](StructRef& ref) {
        if (!names_equal_nocase(ref.table, old_name_lower)) return;
        ref.table = renamed;
        changed = true;
    });
}

void struct_ref_rename_column(FormulaExpr& expr, std::string_view table_name, const TablePlace& table,
                              std::uint32_t formula_sheet, std::uint32_t formula_row,
                              std::uint32_t formula_col, std::string_view old_column,
                              std::string_view new_column, bool& changed) {
    const std::string table_lower = to_lower_unicode(table_name);
    const std::string old_lower = to_lower_unicode(old_column);
    const bool formula_in_table =
        formula_sheet == table.sheet && table.range.contains(formula_row, formula_col);
    const SharedText renamed = intern_str(new_column);
    for_each_struct_ref(expr, [&](StructRef& ref) {
        const bool means_table = ref.table ? names_equal_nocase(ref.table, table_lower) : formula_in_table;
        if (!means_table || !ref.cols) return;
        for (SharedText* column : {&ref.cols->first, &ref.cols->second}) {
            if (!names_equal_nocase(*column, old_lower)) continue;
            *column = renamed;
            changed = true;
        }
    });
}

void struct_ref_unqualify(FormulaExpr& expr, std::string_view table_name) {
    const std::string table_lower = to_lower_unicode(table_name);
    for_each_struct_ref(expr, [&](StructRef& ref) {
        if (names_equal_nocase(ref.table, table_lower)) ref.table = nullptr;
    });
}

void struct_ref_qualify(FormulaExpr& expr, std::string_view table_name) {
    const SharedText name = intern_str(table_name);
    for_each_struct_ref(expr, [&](StructRef& ref) {
        if (!ref.table) ref.table = name;
    });
}

std::optional<std::string> table_formula_file_text(std::string_view table_name,
                                                   std::string_view formula_text) {
    ParseResult parsed = formula_from_text(formula_text, '.');
    if (!parse_ok(parsed)) return std::nullopt;
    FormulaExpr& expr = parsed_expr(parsed);
    struct_ref_qualify(expr, table_name);
    return expr_print(expr, "", '.', ',', false, true);
}

}  // namespace zorv::sheet
