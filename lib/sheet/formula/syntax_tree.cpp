// Node equality, builders, the reference walkers and the debug text of trees.
// The walkers recurse only into left operands and call arguments; single
// children and right operands are followed by looping, so long chains stay flat.
#include "sheet/formula/syntax_tree.h"

#include <charconv>
#include <ostream>
#include <sstream>

namespace zorv::sheet {
namespace {

bool text_eq(const SharedText& a, const SharedText& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

bool exprs_eq(const std::vector<FormulaExpr>& a, const std::vector<FormulaExpr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

template <typename Expr, typename Visit>
void walk_refs(Expr& start, const Visit& visit, bool tables) {
    Expr* expr = &start;
    while (true) {
        auto& node = expr->node;
        switch (expr->kind()) {
        case ExprKind::Ref:
        case ExprKind::Range:
        case ExprKind::SpillRef:
            visit(*expr);
            return;
        case ExprKind::Structured:
            if (tables) visit(*expr);
            return;
        case ExprKind::Unary:
            expr = std::get<ExprUnary>(node).operand.get();
            break;
        case ExprKind::Percent:
            expr = std::get<ExprPercent>(node).operand.get();
            break;
        case ExprKind::Paren:
            expr = std::get<ExprParen>(node).inner.get();
            break;
        case ExprKind::Binary: {
            auto& bin = std::get<ExprBinary>(node);
            walk_refs(*bin.left, visit, tables);
            expr = bin.right.get();
            break;
        }
        case ExprKind::Call:
            for (auto& arg : std::get<ExprCall>(node).args) walk_refs(arg, visit, tables);
            return;
        default:
            return;
        }
        if (!expr) return;
    }
}

void detach_child(ExprBox& box, std::vector<std::unique_ptr<FormulaExpr>>& pending) {
    if (auto child = box.take()) pending.push_back(std::move(child));
}

std::string sheet_debug(const SharedText& sheet) {
    if (!sheet) return "None";
    return "Some(\"" + *sheet + "\")";
}

std::string number_debug(double x) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

std::string_view unary_name(UnaryOp op) {
    switch (op) {
    case UnaryOp::Neg: return "Neg";
    case UnaryOp::Plus: return "Plus";
    case UnaryOp::At: return "At";
    }
    return "?";
}

std::string_view binary_name(BinaryOp op) {
    static constexpr std::string_view kNames[] = {"Add", "Sub", "Mul", "Div", "Pow",
        "Concat", "Eq", "Ne", "Lt", "Le", "Gt", "Ge", "Isect", "Union", "Range"};
    return kNames[static_cast<int>(op)];
}

std::string_view range_kind_name(RangeKind kind) {
    switch (kind) {
    case RangeKind::Cells: return "Cells";
    case RangeKind::Cols: return "Cols";
    case RangeKind::Rows: return "Rows";
    }
    return "?";
}

void debug_into(std::string& out, const FormulaExpr& expr);

void debug_list(std::string& out, const std::vector<FormulaExpr>& list) {
    out += "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        debug_into(out, list[i]);
    }
    out += "]";
}

void debug_into(std::string& out, const FormulaExpr& expr) {
    std::visit([&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ExprNumber>) {
            out += "Number(" + number_debug(n.value) + ")";
        } else if constexpr (std::is_same_v<T, ExprText>) {
            out += "Text(\"" + (n.text ? *n.text : std::string()) + "\")";
        } else if constexpr (std::is_same_v<T, ExprBool>) {
            out += n.value ? "Bool(true)" : "Bool(false)";
        } else if constexpr (std::is_same_v<T, ExprError>) {
            out += "Error(" + std::string(cell_error_name(n.code)) + ")";
        } else if constexpr (std::is_same_v<T, ExprName>) {
            out += "Name(\"" + (n.name ? *n.name : std::string()) + "\")";
        } else if constexpr (std::is_same_v<T, ExprMissing>) {
            out += "Missing";
        } else if constexpr (std::is_same_v<T, ExprRef>) {
            out += "Ref { sheet: " + sheet_debug(n.sheet) + ", addr: " + cell_addr_debug(n.addr) + " }";
        } else if constexpr (std::is_same_v<T, ExprRange>) {
            out += "Range { sheet: " + sheet_debug(n.sheet) + ", a: " + cell_addr_debug(n.a) +
                   ", b: " + cell_addr_debug(n.b) + ", kind: " +
                   std::string(range_kind_name(n.kind)) + " }";
        } else if constexpr (std::is_same_v<T, ExprUnary>) {
            out += "Unary(" + std::string(unary_name(n.op)) + ", ";
            debug_into(out, *n.operand);
            out += ")";
        } else if constexpr (std::is_same_v<T, ExprBinary>) {
            out += "Binary(" + std::string(binary_name(n.op)) + ", ";
            debug_into(out, *n.left);
            out += ", ";
            debug_into(out, *n.right);
            out += ")";
        } else if constexpr (std::is_same_v<T, ExprPercent>) {
            out += "Percent(";
            debug_into(out, *n.operand);
            out += ")";
        } else if constexpr (std::is_same_v<T, ExprParen>) {
            out += "Paren(";
            debug_into(out, *n.inner);
            out += ")";
        } else if constexpr (std::is_same_v<T, ExprCall>) {
            out += "Call { name: \"" + (n.name ? *n.name : std::string()) + "\", func: ";
            out += n.func == kNoFunction ? std::string("None")
                                         : "Some(" + std::string(function_variant_name(n.func)) + ")";
            out += ", args: ";
            debug_list(out, n.args);
            out += " }";
        } else if constexpr (std::is_same_v<T, ExprArray>) {
            out += "Array([";
            for (std::size_t i = 0; i < n.rows.size(); ++i) {
                if (i) out += ", ";
                debug_list(out, n.rows[i]);
            }
            out += "])";
        } else if constexpr (std::is_same_v<T, ExprSpillRef>) {
            out += "SpillRef { sheet: " + sheet_debug(n.sheet) + ", addr: " +
                   cell_addr_debug(n.addr) + " }";
        } else if constexpr (std::is_same_v<T, ExprLit>) {
            out += "Lit(" + value_debug(n.value) + ")";
        } else if constexpr (std::is_same_v<T, ExprStructured>) {
            const StructRef& r = *n.ref;
            out += "Structured(StructRef { table: " + sheet_debug(r.table) +
                   ", items: " + std::to_string(r.items) + ", cols: ";
            if (!r.cols) {
                out += "None";
            } else {
                out += "Some((\"" + *r.cols->first + "\", " + sheet_debug(r.cols->second) + "))";
            }
            out += " })";
        }
    }, expr.node);
}

}  // namespace

void expr_box_destroy(std::unique_ptr<FormulaExpr>& node) {
    if (!node) return;
    std::vector<std::unique_ptr<FormulaExpr>> pending;
    pending.push_back(std::move(node));
    while (!pending.empty()) {
        std::unique_ptr<FormulaExpr> current = std::move(pending.back());
        pending.pop_back();
        switch (current->kind()) {
        case ExprKind::Unary: detach_child(std::get<ExprUnary>(current->node).operand, pending); break;
        case ExprKind::Percent: detach_child(std::get<ExprPercent>(current->node).operand, pending); break;
        case ExprKind::Paren: detach_child(std::get<ExprParen>(current->node).inner, pending); break;
        case ExprKind::Binary: {
            auto& bin = std::get<ExprBinary>(current->node);
            detach_child(bin.left, pending);
            detach_child(bin.right, pending);
            break;
        }
        default:
            break;
        }
    }
}

bool operator==(const StructRef& a, const StructRef& b) {
    if (!text_eq(a.table, b.table) || a.items != b.items) return false;
    if (a.cols.has_value() != b.cols.has_value()) return false;
    if (!a.cols) return true;
    return text_eq(a.cols->first, b.cols->first) && text_eq(a.cols->second, b.cols->second);
}

bool operator==(const FormulaExpr& a, const FormulaExpr& b) {
    if (a.node.index() != b.node.index()) return false;
    return std::visit([&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.node);
        if constexpr (std::is_same_v<T, ExprNumber>) return x.value == y.value;
        else if constexpr (std::is_same_v<T, ExprText>) return text_eq(x.text, y.text);
        else if constexpr (std::is_same_v<T, ExprBool>) return x.value == y.value;
        else if constexpr (std::is_same_v<T, ExprError>) return x.code == y.code;
        else if constexpr (std::is_same_v<T, ExprName>) return text_eq(x.name, y.name);
        else if constexpr (std::is_same_v<T, ExprMissing>) return true;
        else if constexpr (std::is_same_v<T, ExprRef>)
            return text_eq(x.sheet, y.sheet) && x.addr == y.addr;
        else if constexpr (std::is_same_v<T, ExprRange>)
            return text_eq(x.sheet, y.sheet) && x.a == y.a && x.b == y.b && x.kind == y.kind;
        else if constexpr (std::is_same_v<T, ExprUnary>) return x.op == y.op && x.operand == y.operand;
        else if constexpr (std::is_same_v<T, ExprBinary>)
            return x.op == y.op && x.left == y.left && x.right == y.right;
        else if constexpr (std::is_same_v<T, ExprPercent>) return x.operand == y.operand;
        else if constexpr (std::is_same_v<T, ExprParen>) return x.inner == y.inner;
        else if constexpr (std::is_same_v<T, ExprCall>)
            return x.func == y.func && text_eq(x.name, y.name) && exprs_eq(x.args, y.args);
        else if constexpr (std::is_same_v<T, ExprArray>) {
            if (x.rows.size() != y.rows.size()) return false;
            for (std::size_t i = 0; i < x.rows.size(); ++i)
                if (!exprs_eq(x.rows[i], y.rows[i])) return false;
            return true;
        } else if constexpr (std::is_same_v<T, ExprSpillRef>)
            return text_eq(x.sheet, y.sheet) && x.addr == y.addr;
        else if constexpr (std::is_same_v<T, ExprLit>) return value_exact_eq(x.value, y.value);
        else if constexpr (std::is_same_v<T, ExprStructured>) return x.ref == y.ref;
        else return false;
    }, a.node);
}

FormulaExpr expr_number(double value) { return FormulaExpr{ExprNumber{value}}; }
FormulaExpr expr_text(std::string_view text) {
    return FormulaExpr{ExprText{make_shared_text(std::string(text))}};
}
FormulaExpr expr_bool(bool value) { return FormulaExpr{ExprBool{value}}; }
FormulaExpr expr_error(CellError code) { return FormulaExpr{ExprError{code}}; }
FormulaExpr expr_name(std::string_view name) {
    return FormulaExpr{ExprName{make_shared_text(std::string(name))}};
}
FormulaExpr expr_missing() { return FormulaExpr{ExprMissing{}}; }
FormulaExpr expr_ref(CellAddr addr, SharedText sheet) {
    return FormulaExpr{ExprRef{std::move(sheet), addr}};
}
FormulaExpr expr_range(CellAddr a, CellAddr b, RangeKind kind, SharedText sheet) {
    return FormulaExpr{ExprRange{std::move(sheet), a, b, kind}};
}
FormulaExpr expr_unary(UnaryOp op, FormulaExpr operand) {
    return FormulaExpr{ExprUnary{op, ExprBox(std::move(operand))}};
}
FormulaExpr expr_binary(BinaryOp op, FormulaExpr left, FormulaExpr right) {
    return FormulaExpr{ExprBinary{op, ExprBox(std::move(left)), ExprBox(std::move(right))}};
}
FormulaExpr expr_percent(FormulaExpr operand) {
    return FormulaExpr{ExprPercent{ExprBox(std::move(operand))}};
}
FormulaExpr expr_paren(FormulaExpr inner) {
    return FormulaExpr{ExprParen{ExprBox(std::move(inner))}};
}
FormulaExpr expr_call(FunctionId func, std::vector<FormulaExpr> args) {
    return FormulaExpr{ExprCall{make_shared_text(std::string(function_name(func))), func,
                                std::move(args)}};
}
FormulaExpr expr_lit(Value value) { return FormulaExpr{ExprLit{std::move(value)}}; }

bool operator==(const ParseError& a, const ParseError& b) {
    return a.msg == b.msg && a.pos == b.pos;
}

std::string parse_error_text(const ParseError& error) {
    return error.msg + " (position " + std::to_string(error.pos) + ")";
}

void expr_visit_refs(FormulaExpr& expr, const ExprRefVisitor& visit) {
    walk_refs(expr, visit, false);
}
void expr_visit_refs_tables(FormulaExpr& expr, const ExprRefVisitor& visit) {
    walk_refs(expr, visit, true);
}
void expr_visit_refs(const FormulaExpr& expr, const ExprRefReader& visit) {
    walk_refs(expr, visit, false);
}
void expr_visit_refs_tables(const FormulaExpr& expr, const ExprRefReader& visit) {
    walk_refs(expr, visit, true);
}

std::string expr_debug(const FormulaExpr& expr) {
    std::string out;
    debug_into(out, expr);
    return out;
}

std::ostream& operator<<(std::ostream& out, const FormulaExpr& expr) {
    return out << expr_debug(expr);
}

namespace {

// value_debug prints a lambda's body with expr_debug. This file also holds
// expr_box_destroy, which destroying any tree needs, so every program that
// can hold a lambda body links the installer.
const bool kLambdaBodyPrinterInstalled = (install_lambda_body_printer(&expr_debug), true);

}  // namespace

std::ostream& operator<<(std::ostream& out, const ParseError& error) {
    return out << "ParseError { msg: \"" << error.msg << "\", pos: " << error.pos << " }";
}

bool expr_any_call(const FormulaExpr& root, const std::function<bool(FunctionId)>& test) {
    std::vector<const FormulaExpr*> pending{&root};
    while (!pending.empty()) {
        const FormulaExpr* node = pending.back();
        pending.pop_back();
        if (const auto* call = node->get_if<ExprCall>()) {
            if (test(call->func)) return true;
            for (const FormulaExpr& arg : call->args) pending.push_back(&arg);
        } else if (const auto* binary = node->get_if<ExprBinary>()) {
            if (binary->left.get()) pending.push_back(binary->left.get());
            if (binary->right.get()) pending.push_back(binary->right.get());
        } else if (const auto* unary = node->get_if<ExprUnary>()) {
            if (unary->operand.get()) pending.push_back(unary->operand.get());
        } else if (const auto* percent = node->get_if<ExprPercent>()) {
            if (percent->operand.get()) pending.push_back(percent->operand.get());
        } else if (const auto* paren = node->get_if<ExprParen>()) {
            if (paren->inner.get()) pending.push_back(paren->inner.get());
        } else if (const auto* array = node->get_if<ExprArray>()) {
            for (const auto& row : array->rows) {
                for (const FormulaExpr& element : row) pending.push_back(&element);
            }
        }
    }
    return false;
}

}  // namespace zorv::sheet
