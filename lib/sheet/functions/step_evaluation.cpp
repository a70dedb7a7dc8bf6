// Choosing the next evaluation step in a formula tree. The walk descends into
// the first child that still has a step; the conditional functions first
// finish their condition and then step only into the chosen branch.
#include "sheet/functions/step_evaluation.h"

#include "sheet/formula/printer.h"

namespace zorv::sheet {

namespace {

constexpr FunctionId kIfError = 12;
constexpr FunctionId kIfNa = 13;
// Arrays up to this many elements go back into the tree element by element.
constexpr std::size_t kMaxLiteralArrayElements = 1000;

std::size_t child_count(const FormulaExpr& node) {
    switch (node.kind()) {
        case ExprKind::Binary: return 2;
        case ExprKind::Unary:
        case ExprKind::Percent:
        case ExprKind::Paren: return 1;
        case ExprKind::Call: return node.get_if<ExprCall>()->args.size();
        default: return 0;
    }
}

const FormulaExpr* child_at(const FormulaExpr& node, std::size_t i) {
    if (const auto* binary = node.get_if<ExprBinary>()) {
        if (i == 0) return binary->left.get();
        if (i == 1) return binary->right.get();
        return nullptr;
    }
    if (i != 0) {
        if (const auto* call = node.get_if<ExprCall>()) return i < call->args.size() ? &call->args[i] : nullptr;
        return nullptr;
    }
    if (const auto* unary = node.get_if<ExprUnary>()) return unary->operand.get();
    if (const auto* percent = node.get_if<ExprPercent>()) return percent->operand.get();
    if (const auto* paren = node.get_if<ExprParen>()) return paren->inner.get();
    if (const auto* call = node.get_if<ExprCall>()) return call->args.empty() ? nullptr : &call->args[0];
    return nullptr;
}

bool is_reference_node(const FormulaExpr& node) {
    switch (node.kind()) {
        case ExprKind::Ref:
        case ExprKind::Range:
        case ExprKind::SpillRef:
        case ExprKind::Structured: return true;
        default: return false;
    }
}

bool is_error_literal(const FormulaExpr& node, std::optional<CellError> only = std::nullopt) {
    CellError code;
    if (const auto* error = node.get_if<ExprError>()) code = error->code;
    else if (const auto* lit = node.get_if<ExprLit>(); lit && lit->value.is_error()) code = lit->value.as_error();
    else return false;
    return !only || code == *only;
}

// The next step of a node that is not literal. The tree is walked with an
// explicit path so a deep operator chain does not deepen the native stack.
EvalPath step_of(const FormulaExpr& start) {
    EvalPath path;
    const FormulaExpr* node = &start;
    for (;;) {
        const auto* call = node->get_if<ExprCall>();
        if (call && (call->func == fn::If || call->func == kIfError || call->func == kIfNa)) {
            if (call->args.empty()) return path;
            if (!expr_is_literal(call->args[0])) {
                path.push_back(0);
                node = &call->args[0];
                continue;
            }
            const FormulaExpr& condition = call->args[0];
            std::size_t branch = 0;
            if (call->func == fn::If) {
                const LiteralTruth truth = literal_truth(condition);
                if (truth == LiteralTruth::NotATruthValue) return path;
                branch = truth == LiteralTruth::True ? 1 : 2;
            } else {
                const bool taken = call->func == kIfError ? is_error_literal(condition)
                                                          : is_error_literal(condition, CellError::Na);
                if (!taken) return path;
                branch = 1;
            }
            if (branch >= call->args.size() || expr_is_literal(call->args[branch])) return path;
            path.push_back(branch);
            node = &call->args[branch];
            continue;
        }
        const std::size_t n = child_count(*node);
        const FormulaExpr* next = nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            const FormulaExpr* child = child_at(*node, i);
            if (!child || (call && is_reference_node(*child)) || expr_is_literal(*child)) continue;
            path.push_back(i);
            next = child;
            break;
        }
        if (!next) return path;
        node = next;
    }
}

}  // namespace

bool expr_is_literal(const FormulaExpr& node) {
    switch (node.kind()) {
        case ExprKind::Number:
        case ExprKind::Text:
        case ExprKind::Bool:
        case ExprKind::Error:
        case ExprKind::Missing:
        case ExprKind::Lit: return true;
        case ExprKind::Array:
            for (const auto& row : node.get_if<ExprArray>()->rows)
                for (const FormulaExpr& element : row)
                    if (!expr_is_literal(element)) return false;
            return true;
        default: return false;
    }
}

LiteralTruth literal_truth(const FormulaExpr& node) {
    auto truth = [](bool b) { return b ? LiteralTruth::True : LiteralTruth::False; };
    if (const auto* number = node.get_if<ExprNumber>()) return truth(number->value != 0);
    if (const auto* boolean = node.get_if<ExprBool>()) return truth(boolean->value);
    if (node.is<ExprMissing>()) return LiteralTruth::False;
    if (const auto* lit = node.get_if<ExprLit>()) {
        const Value& v = lit->value;
        if (v.is_empty()) return LiteralTruth::False;
        if (v.is_number()) return truth(v.as_number() != 0);
        if (v.is_bool()) return truth(v.as_bool());
    }
    return LiteralTruth::NotATruthValue;
}

std::optional<EvalPath> eval_step_path(const FormulaExpr& node) {
    if (expr_is_literal(node)) return std::nullopt;
    return step_of(node);
}

const FormulaExpr* expr_at_path(const FormulaExpr& root, const EvalPath& path) {
    const FormulaExpr* node = &root;
    for (std::size_t index : path) {
        node = child_at(*node, index);
        if (!node) return nullptr;
    }
    return node;
}

FormulaExpr* expr_at_path(FormulaExpr& root, const EvalPath& path) {
    return const_cast<FormulaExpr*>(expr_at_path(static_cast<const FormulaExpr&>(root), path));
}

FormulaExpr value_to_literal_node(const Value& value) {
    if (value.is_array()) {
        const Matrix& m = *value.as_array();
        if (m.rows * m.cols <= kMaxLiteralArrayElements && m.data.size() == m.rows * m.cols) {
            ExprArray array;
            array.rows.reserve(m.rows);
            for (std::size_t r = 0; r < m.rows; ++r) {
                std::vector<FormulaExpr> row;
                row.reserve(m.cols);
                for (std::size_t c = 0; c < m.cols; ++c) row.push_back(value_to_literal_node(m.at(r, c)));
                array.rows.push_back(std::move(row));
            }
            return FormulaExpr{std::move(array)};
        }
    }
    return expr_lit(value);
}

std::optional<CellPos> eval_step_in_target(const EvalSource& source, std::uint32_t current_sheet,
                                           const FormulaExpr& root) {
    const std::optional<EvalPath> path = eval_step_path(root);
    if (!path) return std::nullopt;
    const FormulaExpr* node = expr_at_path(root, *path);
    const auto* ref = node ? node->get_if<ExprRef>() : nullptr;
    if (!ref) return std::nullopt;
    std::uint32_t sheet = current_sheet;
    if (ref->sheet) {
        const std::optional<std::uint32_t> found = source.sheet_index(*ref->sheet);
        if (!found) return std::nullopt;
        sheet = *found;
    }
    if (sheet >= source.sheet_count()) return std::nullopt;
    const CellPos cell{sheet, ref->addr.row, ref->addr.col};
    // Only formula cells have a formula text.
    if (!source.cell_formula_text(cell.sheet, cell.row, cell.col)) return std::nullopt;
    return cell;
}

std::string formula_text_without_equals(const FormulaExpr& root, char decimal_sep, char list_sep) {
    const char32_t arg_sep = decimal_sep == ',' ? U';' : static_cast<char32_t>(list_sep);
    std::string text = expr_print(root, "=", static_cast<char32_t>(decimal_sep), arg_sep, false, false);
    if (!text.empty() && text.front() == '=') text.erase(0, 1);
    return text;
}

}  // namespace zorv::sheet
