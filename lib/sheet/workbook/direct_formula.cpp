// Reading and evaluating direct formulas at an offset. Every rule here is the
// full evaluator's for these node kinds: an empty cell reads as 0, operators
// go through the shared scalar operator, and anything that is not a number
// is handed back so the evaluator decides it.
#include "sheet/workbook/direct_formula.h"

#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/array_ops.h"
#include "sheet/functions/eval_source.h"

namespace zorv::sheet {

namespace {

// Deeper trees go to the full evaluator, whose guards watch the stack.
constexpr int kMaxDirectDepth = 32;

bool is_arithmetic(BinaryOp op) {
    return op == BinaryOp::Add || op == BinaryOp::Sub || op == BinaryOp::Mul || op == BinaryOp::Div ||
           op == BinaryOp::Pow;
}

bool direct_node(const FormulaExpr& node, int depth) {
    if (depth > kMaxDirectDepth) return false;
    switch (node.kind()) {
    case ExprKind::Number: return true;
    case ExprKind::Ref: return !std::get<ExprRef>(node.node).sheet;
    case ExprKind::Paren: return direct_node(*std::get<ExprParen>(node.node).inner, depth + 1);
    case ExprKind::Binary: {
        const auto& bin = std::get<ExprBinary>(node.node);
        return is_arithmetic(bin.op) && direct_node(*bin.left, depth + 1) && direct_node(*bin.right, depth + 1);
    }
    default: return false;
    }
}

// The bounded move of a reference; none when it leaves the grid.
std::optional<CellPos> moved_ref(const ExprRef& ref, std::uint32_t sheet, std::int64_t rows, std::int64_t cols) {
    std::int64_t row = ref.addr.row;
    std::int64_t col = ref.addr.col;
    if (!ref.addr.row_abs) row += rows;
    if (!ref.addr.col_abs) col += cols;
    if (row < 0 || row > kLastRow || col < 0 || col > kLastCol) return std::nullopt;
    return CellPos{sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
}

bool collect(const FormulaExpr& node, std::uint32_t sheet, std::int64_t rows, std::int64_t cols,
             std::vector<PrecedentRef>& out) {
    switch (node.kind()) {
    case ExprKind::Ref: {
        const std::optional<CellPos> cell = moved_ref(std::get<ExprRef>(node.node), sheet, rows, cols);
        if (!cell) return false;
        out.push_back(PrecedentRef{PrecedentKind::Cell, sheet, cell->row, cell->col, cell->row, cell->col});
        return true;
    }
    case ExprKind::Paren: return collect(*std::get<ExprParen>(node.node).inner, sheet, rows, cols, out);
    case ExprKind::Binary: {
        const auto& bin = std::get<ExprBinary>(node.node);
        return collect(*bin.left, sheet, rows, cols, out) && collect(*bin.right, sheet, rows, cols, out);
    }
    default: return true;
    }
}

struct Evaluation {
    const EvalSource& source;
    std::uint32_t sheet;
    std::int64_t rows;
    std::int64_t cols;

    std::optional<double> number(const FormulaExpr& node) const {
        switch (node.kind()) {
        case ExprKind::Number: return std::get<ExprNumber>(node.node).value;
        case ExprKind::Ref: {
            const std::optional<CellPos> cell = moved_ref(std::get<ExprRef>(node.node), sheet, rows, cols);
            if (!cell) return std::nullopt;
            const Value value = source.cell_value(cell->sheet, cell->row, cell->col);
            if (value.is_empty()) return 0.0;
            if (!value.is_number()) return std::nullopt;
            return value.as_number();
        }
        case ExprKind::Paren: return number(*std::get<ExprParen>(node.node).inner);
        case ExprKind::Binary: {
            const auto& bin = std::get<ExprBinary>(node.node);
            const std::optional<double> left = number(*bin.left);
            if (!left) return std::nullopt;
            const std::optional<double> right = number(*bin.right);
            if (!right) return std::nullopt;
            const Value result = binary_op_scalar(static_cast<ValueOp>(static_cast<std::uint8_t>(bin.op)),
                                                  Value::number(*left), Value::number(*right));
            if (!result.is_number()) return std::nullopt;
            return result.as_number();
        }
        default: return std::nullopt;
        }
    }
};

}  // namespace

bool is_direct_formula(const FormulaExpr& expr) { return direct_node(expr, 0); }

bool direct_formula_precedents(const FormulaExpr& expr, std::uint32_t sheet, std::int64_t row_offset,
                               std::int64_t col_offset, std::vector<PrecedentRef>& out) {
    const std::size_t before = out.size();
    if (collect(expr, sheet, row_offset, col_offset, out)) return true;
    out.resize(before);
    return false;
}

std::optional<double> direct_formula_number(const EvalSource& source, std::uint32_t sheet, const FormulaExpr& expr,
                                            std::int64_t row_offset, std::int64_t col_offset) {
    return Evaluation{source, sheet, row_offset, col_offset}.number(expr);
}

}  // namespace zorv::sheet
