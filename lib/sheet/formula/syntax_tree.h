// The parsed formula: a tree of FormulaExpr nodes whose variant index is the
// node's fixed tag. Children are owned (Box, deep-copied with the tree); texts
// are shared strings, so a copy of a tree shares its names and literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/function_names.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct FormulaExpr;
// Frees a formula node without recursing down operator chains: a refused
// formula such as 1+1+...+1 can be tens of thousands of levels deep.
void expr_box_destroy(std::unique_ptr<FormulaExpr>& node);

// An owned child with value semantics: copying copies the pointee, equality
// compares the pointees. Never null once constructed from a value.
template <typename T>
class Box {
public:
    Box() = default;
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() {
        if constexpr (std::is_same_v<T, FormulaExpr>) expr_box_destroy(ptr_);
    }

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    // Gives up the pointee, leaving the box empty.
    std::unique_ptr<T> take() { return std::move(ptr_); }
    T* get() { return ptr_.get(); }
    const T* get() const { return ptr_.get(); }

    friend bool operator==(const Box& a, const Box& b) {
        if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
        return *a.ptr_ == *b.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};

enum class RangeKind : std::uint8_t { Cells = 0, Cols = 1, Rows = 2 };

enum class UnaryOp : std::uint8_t { Neg = 0, Plus = 1, At = 2 };

enum class BinaryOp : std::uint8_t {
    Add = 0, Sub = 1, Mul = 2, Div = 3, Pow = 4, Concat = 5, Eq = 6, Ne = 7,
    Lt = 8, Le = 9, Gt = 10, Ge = 11, Isect = 12, Union = 13, Range = 14,
};

// The special items of a structured reference, as bits.
namespace struct_item {
inline constexpr std::uint8_t All = 1, Data = 2, Headers = 4, Totals = 8, ThisRow = 16;
}

// A structured reference to a table («Table1[[#Headers],[Q1]:[Q4]]»).
struct StructRef {
    SharedText table;            // null: the table holding the formula
    std::uint8_t items = 0;      // struct_item bits, 0 = none given
    // (first column, optional last column), escapes removed.
    std::optional<std::pair<SharedText, SharedText>> cols;  // second null = single column
};
bool operator==(const StructRef& a, const StructRef& b);

using ExprBox = Box<FormulaExpr>;

// Node payloads, in tag order. A null SharedText means "absent".
struct ExprNumber { double value = 0; };
struct ExprText { SharedText text; };
struct ExprBool { bool value = false; };
struct ExprError { CellError code = CellError::Ref; };
struct ExprName { SharedText name; };
struct ExprMissing {};
struct ExprRef { SharedText sheet; CellAddr addr; };
struct ExprRange { SharedText sheet; CellAddr a; CellAddr b; RangeKind kind = RangeKind::Cells; };
struct ExprUnary { UnaryOp op = UnaryOp::Neg; ExprBox operand; };
struct ExprBinary { BinaryOp op = BinaryOp::Add; ExprBox left; ExprBox right; };
struct ExprPercent { ExprBox operand; };
struct ExprParen { ExprBox inner; };
struct ExprCall { SharedText name; FunctionId func = kNoFunction; std::vector<FormulaExpr> args; };
struct ExprArray { std::vector<std::vector<FormulaExpr>> rows; };
struct ExprSpillRef { SharedText sheet; CellAddr addr; };
struct ExprLit { Value value; };
struct ExprStructured { Box<StructRef> ref; };

enum class ExprKind : std::uint8_t {
    Number = 0, Text = 1, Bool = 2, Error = 3, Name = 4, Missing = 5, Ref = 6, Range = 7,
    Unary = 8, Binary = 9, Percent = 10, Paren = 11, Call = 12, Array = 13, SpillRef = 14,
    Lit = 15, Structured = 16,
};

// One node of a formula. `node.index()` is the tag (ExprKind).
struct FormulaExpr {
    using Node = std::variant<ExprNumber, ExprText, ExprBool, ExprError, ExprName, ExprMissing,
                              ExprRef, ExprRange, ExprUnary, ExprBinary, ExprPercent, ExprParen,
                              ExprCall, ExprArray, ExprSpillRef, ExprLit, ExprStructured>;
    Node node;

    ExprKind kind() const { return static_cast<ExprKind>(node.index()); }
    template <typename T> bool is() const { return std::holds_alternative<T>(node); }
    template <typename T> T* get_if() { return std::get_if<T>(&node); }
    template <typename T> const T* get_if() const { return std::get_if<T>(&node); }
};

// Deep equality, node by node (numbers by value, texts by content, absent
// sheets equal only to absent sheets).
bool operator==(const FormulaExpr& a, const FormulaExpr& b);

// Builders for code that makes trees itself.
FormulaExpr expr_number(double value);
FormulaExpr expr_text(std::string_view text);
FormulaExpr expr_bool(bool value);
FormulaExpr expr_error(CellError code);
FormulaExpr expr_name(std::string_view name);
FormulaExpr expr_missing();
FormulaExpr expr_ref(CellAddr addr, SharedText sheet = nullptr);
FormulaExpr expr_range(CellAddr a, CellAddr b, RangeKind kind = RangeKind::Cells,
                       SharedText sheet = nullptr);
FormulaExpr expr_unary(UnaryOp op, FormulaExpr operand);
FormulaExpr expr_binary(BinaryOp op, FormulaExpr left, FormulaExpr right);
FormulaExpr expr_percent(FormulaExpr operand);
FormulaExpr expr_paren(FormulaExpr inner);
// A call of a built-in function under its canonical name.
FormulaExpr expr_call(FunctionId func, std::vector<FormulaExpr> args);
FormulaExpr expr_lit(Value value);

// The failure of formula_from_text: a fixed English message and the byte
// offset in the text as passed (a leading "=" included).
struct ParseError {
    std::string msg;
    std::size_t pos = 0;
};
bool operator==(const ParseError& a, const ParseError& b);
// "msg (position N)", the text shown to users.
std::string parse_error_text(const ParseError& error);

// Calls `visit` on every Ref, Range and SpillRef node, depth-first, left to
// right; the callback may rewrite or replace the node it is given. Array
// elements and names are not entered.
using ExprRefVisitor = std::function<void(FormulaExpr&)>;
void expr_visit_refs(FormulaExpr& expr, const ExprRefVisitor& visit);
// The same walk that also reports Structured nodes.
void expr_visit_refs_tables(FormulaExpr& expr, const ExprRefVisitor& visit);
// Read-only walks for collectors.
using ExprRefReader = std::function<void(const FormulaExpr&)>;
void expr_visit_refs(const FormulaExpr& expr, const ExprRefReader& visit);
void expr_visit_refs_tables(const FormulaExpr& expr, const ExprRefReader& visit);

// Whether any function call of the tree (names and lambda bodies not
// entered) has an id for which `test` holds. Walks with its own stack:
// parsed formulas can be tens of thousands of operators deep.
bool expr_any_call(const FormulaExpr& root, const std::function<bool(FunctionId)>& test);

// Debug text naming variants and fields (Binary(Add, Number(1.0), Ref { ... })).
std::string expr_debug(const FormulaExpr& expr);
std::ostream& operator<<(std::ostream& out, const FormulaExpr& expr);
std::ostream& operator<<(std::ostream& out, const ParseError& error);

}  // namespace zorv::sheet
