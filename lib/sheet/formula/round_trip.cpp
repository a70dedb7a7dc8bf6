// Print-and-reread check over the forms whose text is read back: plain and
// file forms (files, copies), display forms of both number conventions
// (the formula bar), and the R1C1 form (converted to A1 as typed input is).
// The OpenDocument form is not read back by this program, so not checked.
#include "sheet/formula/round_trip.h"

#include <cstdint>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/formula/r1c1.h"

namespace zorv::sheet {
namespace {

struct PrintedForm {
    const char* name;
    std::string text;
    char decimal_sep;  // the separator the text is read with
};

// True when the tree holds a name or a table name that R1C1 text reads as a
// reference («LET(r,1,r)», «R[1]»): R1C1 text has no way to write those.
bool has_r1c1_like_name(const FormulaExpr& e) {
    switch (e.kind()) {
    case ExprKind::Name: {
        const SharedText& name = e.get_if<ExprName>()->name;
        if (!name) return false;
        std::string_view text(*name);
        std::size_t bang = text.rfind('!');
        return text_reads_as_r1c1(bang == std::string_view::npos ? text : text.substr(bang + 1));
    }
    case ExprKind::Structured: {
        const SharedText& table = e.get_if<ExprStructured>()->ref->table;
        return table && text_reads_as_r1c1(*table);
    }
    case ExprKind::Unary: return has_r1c1_like_name(*e.get_if<ExprUnary>()->operand);
    case ExprKind::Percent: return has_r1c1_like_name(*e.get_if<ExprPercent>()->operand);
    case ExprKind::Paren: return has_r1c1_like_name(*e.get_if<ExprParen>()->inner);
    case ExprKind::Binary: {
        const auto* bin = e.get_if<ExprBinary>();
        return has_r1c1_like_name(*bin->left) || has_r1c1_like_name(*bin->right);
    }
    case ExprKind::Call:
        for (const FormulaExpr& arg : e.get_if<ExprCall>()->args)
            if (has_r1c1_like_name(arg)) return true;
        return false;
    default: return false;
    }
}

std::optional<std::string> reads_back(const FormulaExpr& tree, const PrintedForm& form) {
    ParseResult again = formula_from_text(form.text, form.decimal_sep);
    if (!parse_ok(again))
        return std::string(form.name) + " form \"" + form.text +
               "\" does not read back: " + parse_error_text(parse_error(again));
    if (!(parsed_expr(again) == tree))
        return std::string(form.name) + " form \"" + form.text + "\" reads back as " +
               expr_debug(parsed_expr(again)) + " instead of " + expr_debug(tree);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> formula_round_trip_check(std::string_view text, char decimal_sep) {
    ParseResult parsed = formula_from_text(text, decimal_sep);
    if (!parse_ok(parsed)) return std::nullopt;
    const FormulaExpr& tree = parsed_expr(parsed);
    const PrintedForm forms[] = {
        {"plain", formula_plain_text(tree), '.'},
        {"file", formula_file_text(tree), '.'},
        {"display", formula_display_text(tree, '.', ','), '.'},
        {"display (list separator ';')", formula_display_text(tree, '.', ';'), '.'},
        {"display (decimal comma)", formula_display_text(tree, ',', ';'), ','},
    };
    for (const PrintedForm& form : forms)
        if (auto mismatch = reads_back(tree, form)) return mismatch;
    // R1C1 offsets depend on the cell: one near the top left corner, one at
    // the bottom right, so offsets of both signs are written. Names such as
    // "R" or "RC2" are accepted in A1 formulas but are references in R1C1
    // text, so such formulas are shown in R1C1 with their names unchanged
    // and not checked in that form.
    if (has_r1c1_like_name(tree)) return std::nullopt;
    struct Base {
        std::uint32_t row, col;
        char decimal_sep;
    };
    for (const Base& base : {Base{4, 2, '.'}, Base{kLastRow, kLastCol, ','}}) {
        std::string r1c1 = formula_r1c1_text(tree, base.row, base.col, base.decimal_sep,
                                             base.decimal_sep == ',' ? ';' : ',');
        std::optional<std::string> a1 = formula_r1c1_to_a1(r1c1, base.row, base.col);
        if (!a1) return "R1C1 form \"" + r1c1 + "\" has a reference outside the sheet";
        if (auto mismatch = reads_back(tree, PrintedForm{"R1C1", *a1, base.decimal_sep}))
            return "R1C1 form \"" + r1c1 + "\" as A1: " + *mismatch;
    }
    return std::nullopt;
}

}  // namespace zorv::sheet
