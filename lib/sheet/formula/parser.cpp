// The formula parser: precedence climbing over a primary reader of literals,
// references, calls, parentheses with unions, array constants and structured
// references. Every error carries the position of the token current when it
// was found, which is usually the token after the offending one.
#include "sheet/formula/parser.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "sheet/formula/printer.h"
#include "sheet/formula/tokenizer.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

constexpr unsigned kMaxParseDepth = 200;
constexpr std::size_t kMaxTreeDepth = 2048;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 1 to 3 letters as a column number 1..16384, or 0.
std::uint32_t letters_value(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    std::uint32_t value = 0;
    for (char c : letters) {
        if (!is_ascii_letter(c)) return 0;
        value = value * 26 + static_cast<std::uint32_t>(ascii_upper(c) - 'A' + 1);
    }
    return value <= kSheetCols ? value : 0;
}

// Decimal digits (one or more, leading zeros allowed) as a row number
// 1..1048576, or 0.
std::uint32_t digits_value(std::string_view digits) {
    if (digits.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > kSheetRows) return 0;
    }
    return value >= 1 ? static_cast<std::uint32_t>(value) : 0;
}

bool is_whole(double x) { return std::isfinite(x) && x == std::floor(x); }

// The decimal digits of a whole number (1e20 gives twenty-one digits).
std::string whole_digits(double x) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", x);
    return buf;
}

SharedText new_text(std::string_view text) { return make_shared_text(std::string(text)); }

const FormulaExpr& strip_parens(const FormulaExpr& expr) {
    const FormulaExpr* e = &expr;
    while (const auto* paren = e->get_if<ExprParen>()) e = paren->inner.get();
    return *e;
}

using Parsed = std::variant<FormulaExpr, ParseError>;

class Parser {
public:
    explicit Parser(std::vector<FormulaToken> tokens) : tokens_(std::move(tokens)) {}

    Parsed parse_expr(int min_prec) {
        if (depth_ >= kMaxParseDepth) return fail("the formula is nested too deeply");
        ++depth_;
        Parsed result = parse_expr_inner(min_prec);
        --depth_;
        return result;
    }

    const FormulaToken& current() const { return tokens_[index_]; }

    ParseError fail(std::string msg) const { return ParseError{std::move(msg), current().pos}; }

private:
    std::vector<FormulaToken> tokens_;
    std::size_t index_ = 0;
    unsigned depth_ = 0;

    const FormulaToken& peek(std::size_t ahead) const {
        std::size_t i = index_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }

    // The tokens never change during a parse, so references to them stay valid.
    const FormulaToken& take() {
        const FormulaToken& token = tokens_[index_];
        if (index_ + 1 < tokens_.size()) ++index_;
        return token;
    }

    void skip() {
        if (index_ + 1 < tokens_.size()) ++index_;
    }

    bool is_op(const FormulaToken& t, std::string_view op) const {
        return t.kind == TokenKind::Op && t.text == op;
    }

    static std::optional<std::pair<BinaryOp, int>> binary_of(const FormulaToken& t) {
        switch (t.kind) {
        case TokenKind::Colon: return std::pair{BinaryOp::Range, 17};
        case TokenKind::Space: return std::pair{BinaryOp::Isect, 15};
        case TokenKind::Op: break;
        default: return std::nullopt;
        }
        const std::string& op = t.text;
        if (op == "^") return std::pair{BinaryOp::Pow, 9};
        if (op == "*") return std::pair{BinaryOp::Mul, 7};
        if (op == "/") return std::pair{BinaryOp::Div, 7};
        if (op == "+") return std::pair{BinaryOp::Add, 5};
        if (op == "-") return std::pair{BinaryOp::Sub, 5};
        if (op == "&") return std::pair{BinaryOp::Concat, 3};
        if (op == "=") return std::pair{BinaryOp::Eq, 1};
        if (op == "<>") return std::pair{BinaryOp::Ne, 1};
        if (op == "<") return std::pair{BinaryOp::Lt, 1};
        if (op == "<=") return std::pair{BinaryOp::Le, 1};
        if (op == ">") return std::pair{BinaryOp::Gt, 1};
        if (op == ">=") return std::pair{BinaryOp::Ge, 1};
        return std::nullopt;
    }

    Parsed parse_expr_inner(int min_prec) {
        Parsed first = formula_parse();
        if (first.index() == 1) return first;
        FormulaExpr left = std::move(std::get<0>(first));
        while (true) {
            const FormulaToken& t = current();
            if (is_op(t, "%")) {
                if (min_prec > 13) break;
                skip();
                left = expr_percent(std::move(left));
                continue;
            }
            auto bin = binary_of(t);
            if (!bin || bin->second < min_prec) break;
            skip();
            Parsed right = parse_expr(bin->second + 1);
            if (right.index() == 1) return right;
            if (bin->first == BinaryOp::Range && !same_sheet(left, std::get<0>(right)))
                return fail("the ends of a range are on different sheets");
            left = expr_binary(bin->first, std::move(left), std::move(std::get<0>(right)));
        }
        return left;
    }

    // False when both operands of a range operator are references and the
    // right one names a sheet that the left one does not («A1:B1:Sheet2!C1»):
    // no range spans two sheets. A right end without a sheet is on the
    // sheet of the left one («Sheet1!A1:B1:C1»).
    static bool same_sheet(const FormulaExpr& a, const FormulaExpr& b) {
        auto sheet_of = [](const FormulaExpr& e, bool& is_ref) -> const SharedText* {
            is_ref = true;
            if (const auto* ref = e.get_if<ExprRef>()) return &ref->sheet;
            if (const auto* range = e.get_if<ExprRange>()) return &range->sheet;
            if (const auto* spill = e.get_if<ExprSpillRef>()) return &spill->sheet;
            is_ref = false;
            return nullptr;
        };
        bool a_ref = false, b_ref = false;
        const SharedText* sa = sheet_of(a, a_ref);
        const SharedText* sb = sheet_of(b, b_ref);
        if (!a_ref || !b_ref) return true;
        if (!*sb) return true;
        return *sa && to_lower_unicode(**sa) == to_lower_unicode(**sb);
    }

    Parsed unary(UnaryOp op) {
        Parsed operand = parse_expr(11);
        if (operand.index() == 1) return operand;
        return expr_unary(op, std::move(std::get<0>(operand)));
    }

    Parsed formula_parse() {
        const FormulaToken& t = take();
        switch (t.kind) {
        case TokenKind::Number:
            return number_or_rows(t.number);
        case TokenKind::Text:
            return FormulaExpr{ExprText{intern_str(t.text)}};
        case TokenKind::Ident: {
            if (current().kind == TokenKind::LParen) {
                skip();
                return call(t.text);
            }
            std::string upper = ascii_uppered(t.text);
            if (upper == "TRUE" || upper == "VERDADERO") return expr_bool(true);
            if (upper == "FALSE" || upper == "FALSO") return expr_bool(false);
            return parse_reference(nullptr, t.text);
        }
        case TokenKind::Sheet: {
            SharedText sheet = intern_str(t.text);
            const FormulaToken& next = take();
            if (next.kind == TokenKind::Number && is_whole(next.number))
                return parse_reference(sheet, whole_digits(next.number));
            if (next.kind == TokenKind::Ident) return parse_reference(sheet, next.text);
            if (next.kind == TokenKind::Error) return expr_error(next.error);
            return fail("expected a reference after the sheet name");
        }
        case TokenKind::Error:
            return expr_error(t.error);
        case TokenKind::Op:
            if (t.text == "+") return unary(UnaryOp::Plus);
            if (t.text == "-") return unary(UnaryOp::Neg);
            return fail("invalid expression");
        case TokenKind::AtSign:
            return unary(UnaryOp::At);
        case TokenKind::LParen:
            return parenthesised();
        case TokenKind::LBrace:
            return array_constant();
        case TokenKind::Bracket:
            return structured(t);
        case TokenKind::End:
            return fail("incomplete formula");
        default:
            return fail("invalid expression");
        }
    }

    Parsed number_or_rows(double value) {
        if (is_whole(value) && current().kind == TokenKind::Colon &&
            peek(1).kind == TokenKind::Number && is_whole(peek(1).number)) {
            auto first = ref_row_from_text(whole_digits(value));
            auto last = ref_row_from_text(whole_digits(peek(1).number));
            if (first && last) {
                skip();
                skip();
                return rows_range(nullptr, *first, *last);
            }
        }
        return expr_number(value);
    }

    static FormulaExpr rows_range(SharedText sheet, std::pair<std::uint32_t, bool> first,
                                  std::pair<std::uint32_t, bool> last) {
        CellAddr a{first.first, 0, first.second, true};
        CellAddr b{last.first, kLastCol, last.second, true};
        return expr_range(a, b, RangeKind::Rows, std::move(sheet));
    }

    static FormulaExpr cols_range(SharedText sheet, std::pair<std::uint32_t, bool> first,
                                  std::pair<std::uint32_t, bool> last) {
        CellAddr a{0, first.first, true, first.second};
        CellAddr b{kLastRow, last.first, true, last.second};
        return expr_range(a, b, RangeKind::Cols, std::move(sheet));
    }

    // The text of a range end token: a word or the digits of a whole number.
    static std::optional<std::string> end_text(const FormulaToken& t) {
        if (t.kind == TokenKind::Ident) return t.text;
        if (t.kind == TokenKind::Number && is_whole(t.number)) return whole_digits(t.number);
        return std::nullopt;
    }

    enum class RangeForm { None, Cells, Cols, Rows };

    static RangeForm common_form(std::string_view a, std::string_view b) {
        if (ref_cell_from_text(a) && ref_cell_from_text(b)) return RangeForm::Cells;
        if (ref_column_from_text(a) && ref_column_from_text(b)) return RangeForm::Cols;
        if (ref_row_from_text(a) && ref_row_from_text(b)) return RangeForm::Rows;
        return RangeForm::None;
    }

    Parsed parse_reference(SharedText sheet, const std::string& word) {
        // A1#: the spill range anchored at A1.
        if (current().kind == TokenKind::Spill) {
            if (auto addr = ref_cell_from_text(word)) {
                skip();
                return FormulaExpr{ExprSpillRef{std::move(sheet), *addr}};
            }
        }
        // Sheet1:Sheet3!A1, a span of sheets. «A1:Sheet2!B2» reads the same way
        // token by token; when both ends are addresses of one form it is a
        // range instead, checked below. A sheet that is already a span
        // («E1:'A:A'!1») neither extends nor ends anything: the colon is the
        // range operator.
        if (!sheet && current().kind == TokenKind::Colon && peek(1).kind == TokenKind::Sheet &&
            peek(1).text.find(':') == std::string::npos) {
            auto end = end_text(peek(2));
            bool is_range = end && peek(3).kind != TokenKind::LParen &&
                            common_form(word, *end) != RangeForm::None;
            if (!is_range) {
                skip();
                const FormulaToken& sheet_token = take();
                auto span = new_text(word + ":" + sheet_token.text);
                const FormulaToken& next = take();
                if (next.kind == TokenKind::Number && is_whole(next.number))
                    return parse_reference(span, whole_digits(next.number));
                if (next.kind == TokenKind::Ident) return parse_reference(span, next.text);
                return fail("expected a reference after the sheet name");
            }
        }
        const bool span_follows =
            peek(1).kind == TokenKind::Sheet && peek(1).text.find(':') != std::string::npos;
        if (current().kind == TokenKind::Colon && !span_follows) {
            std::size_t end_at = peek(1).kind == TokenKind::Sheet ? 2 : 1;
            const FormulaToken& end_token = peek(end_at);
            auto end = end_text(end_token);
            if (end && peek(end_at + 1).kind != TokenKind::LParen) {
                RangeForm form = common_form(word, *end);
                if (form != RangeForm::None) {
                    bool after_sheet = end_at == 2;
                    const std::string& end_sheet = peek(1).text;
                    for (std::size_t i = 0; i <= end_at; ++i) skip();
                    if (after_sheet && end_token.kind != TokenKind::Ident)
                        return fail("invalid range");
                    // Both ends may name the sheet («Sheet1!A1:Sheet1!B2»), but
                    // never two different ones: dropping either would change
                    // what the formula reads.
                    if (after_sheet &&
                        !(sheet && to_lower_unicode(*sheet) == to_lower_unicode(end_sheet)))
                        return fail("the ends of a range are on different sheets");
                    switch (form) {
                    case RangeForm::Cells:
                        return expr_range(*ref_cell_from_text(word), *ref_cell_from_text(*end),
                                          RangeKind::Cells, std::move(sheet));
                    case RangeForm::Cols:
                        return cols_range(std::move(sheet), *ref_column_from_text(word),
                                          *ref_column_from_text(*end));
                    case RangeForm::Rows:
                        return rows_range(std::move(sheet), *ref_row_from_text(word),
                                          *ref_row_from_text(*end));
                    case RangeForm::None:
                        break;
                    }
                }
            }
        }
        if (auto addr = ref_cell_from_text(word)) return expr_ref(*addr, std::move(sheet));
        if (!sheet) return FormulaExpr{ExprName{new_text(word)}};
        // The sheet is written as the printer writes it, so the name prints
        // back to the same text.
        return FormulaExpr{ExprName{new_text(formula_sheet_prefix_text(*sheet) + word)}};
    }

    Parsed call(const std::string& word) {
        std::vector<FormulaExpr> args;
        if (current().kind == TokenKind::RParen) {
            skip();
        } else {
            while (true) {
                TokenKind k = current().kind;
                if (k == TokenKind::RParen || k == TokenKind::Comma || k == TokenKind::Semicolon) {
                    args.push_back(expr_missing());
                } else {
                    Parsed arg = parse_expr(0);
                    if (arg.index() == 1) return arg;
                    args.push_back(std::move(std::get<0>(arg)));
                }
                const FormulaToken& sep = take();
                if (sep.kind == TokenKind::Comma || sep.kind == TokenKind::Semicolon) continue;
                if (sep.kind == TokenKind::RParen) break;
                return fail("expected ',' or ')' in function");
            }
        }
        std::string upper = ascii_uppered(word);
        if (args.empty() && (upper == "TRUE" || upper == "FALSE")) return expr_bool(upper == "TRUE");
        if (upper == "SINGLE" && args.size() == 1)
            return expr_unary(UnaryOp::At, std::move(args[0]));
        if (upper == "ANCHORARRAY" && args.size() == 1) {
            if (auto* ref = args[0].get_if<ExprRef>())
                return FormulaExpr{ExprSpillRef{ref->sheet, ref->addr}};
        }
        FunctionId id = function_id_from_name(word);
        if (id == kNoFunction)
            return FormulaExpr{ExprCall{intern_str(unicode_to_upper(word)), kNoFunction,
                                        std::move(args)}};
        // «VERDADERO()» is TRUE() under another name, so the same logical value.
        if (args.empty() && (id == fn::True || id == fn::False)) return expr_bool(id == fn::True);
        if ((id == fn::Let || id == fn::Lambda) && !parameters_are_plain(id, args))
            return fail("a LET or LAMBDA parameter cannot name a sheet");
        normalise_function_argument(id, args);
        return FormulaExpr{ExprCall{intern_str(function_name(id)), id, std::move(args)}};
    }

    // The parameters of LET and LAMBDA (names at the positions the printer
    // treats as parameters) must be bare names: files write them after
    // "_xlpm.", where a sheet prefix cannot stand.
    static bool parameters_are_plain(FunctionId id, const std::vector<FormulaExpr>& args) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (id == fn::Let && i % 2 != 0) continue;
            const auto* name = args[i].get_if<ExprName>();
            if (name && name->name && name->name->find('!') != std::string::npos) return false;
        }
        return true;
    }

    // A built-in function passed by name to MAP, BYROW, ... is written under
    // its canonical name when it was typed as that name in another case.
    static void normalise_function_argument(FunctionId id, std::vector<FormulaExpr>& args) {
        std::size_t position;
        switch (id) {
        case fn::Map: case fn::Reduce: case fn::Scan:
            if (args.empty()) return;
            position = args.size() - 1;
            break;
        case fn::ByRow: case fn::ByCol: position = 1; break;
        case fn::MakeArray: case fn::GroupBy: position = 2; break;
        case fn::PivotBy: position = 3; break;
        default: return;
        }
        if (position >= args.size()) return;
        auto* name = args[position].get_if<ExprName>();
        if (!name || !name->name) return;
        FunctionId named = function_id_from_name(*name->name);
        if (named == kNoFunction) return;
        std::string_view canonical = function_name(named);
        if (ascii_eq_nocase(*name->name, canonical)) name->name = new_text(canonical);
    }

    Parsed parenthesised() {
        Parsed first = parse_expr(0);
        if (first.index() == 1) return first;
        FormulaExpr e = std::move(std::get<0>(first));
        while (current().kind == TokenKind::Comma || current().kind == TokenKind::Semicolon) {
            if (!expr_is_reference_like(strip_parens(e))) break;
            skip();
            Parsed right = parse_expr(0);
            if (right.index() == 1) return right;
            if (!expr_is_reference_like(strip_parens(std::get<0>(right)))) return fail("missing ')'");
            e = expr_binary(BinaryOp::Union, std::move(e), std::move(std::get<0>(right)));
        }
        const FormulaToken& close = take();
        if (close.kind != TokenKind::RParen) return fail("missing ')'");
        return expr_paren(std::move(e));
    }

    Parsed array_constant() {
        static const std::string kBadElement =
            "array constants hold numbers, text, logical values or errors";
        std::vector<std::vector<FormulaExpr>> rows(1);
        while (true) {
            bool minus = false;
            FormulaExpr element = expr_missing();
            TokenKind k = current().kind;
            if (is_op(current(), "-")) {
                skip();
                minus = true;
                k = current().kind;
            }
            if (minus || (k != TokenKind::Comma && k != TokenKind::Semicolon &&
                          k != TokenKind::Backslash && k != TokenKind::RBrace)) {
                const FormulaToken& t = take();
                if (t.kind == TokenKind::Number) {
                    element = expr_number(minus ? -t.number : t.number);
                } else if (minus) {
                    return fail(kBadElement);
                } else if (t.kind == TokenKind::Text) {
                    element = FormulaExpr{ExprText{intern_str(t.text)}};
                } else if (t.kind == TokenKind::Error) {
                    element = expr_error(t.error);
                } else if (t.kind == TokenKind::Ident && (ascii_eq_nocase(t.text, "TRUE") ||
                                                          ascii_eq_nocase(t.text, "VERDADERO"))) {
                    element = expr_bool(true);
                } else if (t.kind == TokenKind::Ident && (ascii_eq_nocase(t.text, "FALSE") ||
                                                          ascii_eq_nocase(t.text, "FALSO"))) {
                    element = expr_bool(false);
                } else {
                    return fail(kBadElement);
                }
            }
            rows.back().push_back(std::move(element));
            const FormulaToken& sep = take();
            if (sep.kind == TokenKind::Comma || sep.kind == TokenKind::Backslash) continue;
            if (sep.kind == TokenKind::Semicolon) {
                rows.emplace_back();
                continue;
            }
            if (sep.kind == TokenKind::RBrace) break;
            return fail("expected '}'");
        }
        for (const auto& row : rows)
            if (row.size() != rows.front().size()) return fail("array rows have different lengths");
        return FormulaExpr{ExprArray{std::move(rows)}};
    }

    Parsed structured(const FormulaToken& t) {
        std::optional<StructRef> ref = read_struct_ref(t.text);
        if (!ref) return fail("invalid table reference");
        if (t.table) ref->table = new_text(*t.table);
        return FormulaExpr{ExprStructured{Box<StructRef>(std::move(*ref))}};
    }

    static std::optional<StructRef> read_struct_ref(std::string_view raw) {
        StructRef ref;
        std::string_view c = trim_white_space(raw);
        if (c.empty()) return ref;
        if (c[0] != '[' && c[0] != '@') {
            if (auto item = struct_item_from_text(c)) ref.items = *item;
            else ref.cols.emplace(new_text(struct_name_unescape(c)), nullptr);
            return ref;
        }
        std::vector<std::string> columns;
        bool span = false;
        std::size_t i = 0;
        while (i < c.size()) {
            char ch = c[i];
            if (ch == ' ' || ch == ',') {
                ++i;
            } else if (ch == ':') {
                span = true;
                ++i;
            } else if (ch == '@') {
                ref.items |= struct_item::ThisRow;
                ++i;
                if (i >= c.size() || c[i] == ' ' || c[i] == ',' || c[i] == '[') continue;
                std::size_t len = 0;
                if (is_unicode_whitespace(utf8_decode_at(c, i, len))) return std::nullopt;
                std::size_t end = i;
                while (end < c.size() && c[end] != ']' && c[end] != ',') ++end;
                columns.push_back(struct_name_unescape(trim_white_space(c.substr(i, end - i))));
                i = end;
            } else if (ch == '[') {
                std::string inner;
                std::size_t p = i + 1;
                bool closed = false;
                while (p < c.size()) {
                    if (c[p] == '\'') {
                        inner.push_back(c[p]);
                        if (p + 1 < c.size()) inner.push_back(c[p + 1]);
                        p += 2;
                        continue;
                    }
                    if (c[p] == ']') {
                        closed = true;
                        break;
                    }
                    inner.push_back(c[p++]);
                }
                if (!closed) return std::nullopt;
                i = p + 1;
                auto item = struct_item_from_text(inner);
                if (item && !(inner.size() > 0 && inner[0] == ' ')) {
                    ref.items |= *item;
                } else {
                    std::string name = struct_name_unescape(inner);
                    if (span && columns.size() == 1) columns.push_back(std::move(name));
                    else if (columns.empty()) columns.push_back(std::move(name));
                    else return std::nullopt;
                }
                span = false;
            } else {
                return std::nullopt;
            }
        }
        if (!columns.empty())
            ref.cols.emplace(new_text(columns[0]),
                             columns.size() > 1 ? new_text(columns[1]) : nullptr);
        return ref;
    }
};

// The depth of a tree, walked with an explicit stack: chains of operators can
// be far deeper than the parser's own nesting limit.
bool tree_too_deep(const FormulaExpr& root) {
    std::vector<std::pair<const FormulaExpr*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxTreeDepth) return true;
        auto push = [&](const FormulaExpr* child) { pending.emplace_back(child, depth + 1); };
        switch (node->kind()) {
        case ExprKind::Unary: push(node->get_if<ExprUnary>()->operand.get()); break;
        case ExprKind::Percent: push(node->get_if<ExprPercent>()->operand.get()); break;
        case ExprKind::Paren: push(node->get_if<ExprParen>()->inner.get()); break;
        case ExprKind::Binary: {
            const auto* bin = node->get_if<ExprBinary>();
            push(bin->left.get());
            push(bin->right.get());
            break;
        }
        case ExprKind::Call:
            for (const auto& arg : node->get_if<ExprCall>()->args) push(&arg);
            break;
        case ExprKind::Array:
            for (const auto& row : node->get_if<ExprArray>()->rows)
                for (const auto& element : row) push(&element);
            break;
        default:
            break;
        }
    }
    return false;
}

ParseError shifted(ParseError error, std::size_t offset) {
    error.pos += offset;
    return error;
}

}  // namespace

ParseResult formula_from_text(std::string_view text, char decimal_sep) {
    std::size_t offset = 0;
    if (!text.empty() && text[0] == '=') {
        text.remove_prefix(1);
        offset = 1;
    }
    if (text.size() > kMaxFormulaBytes)
        return ParseError{"the formula is too long", kMaxFormulaBytes + offset};
    auto tokens = formula_tokenize(text, decimal_sep);
    if (auto* error = std::get_if<ParseError>(&tokens)) return shifted(std::move(*error), offset);
    Parser parser(std::move(std::get<0>(tokens)));
    Parsed parsed = parser.parse_expr(0);
    if (parsed.index() == 1) return shifted(std::move(std::get<1>(parsed)), offset);
    if (parser.current().kind != TokenKind::End)
        return shifted(parser.fail("unexpected text after the formula"), offset);
    if (tree_too_deep(std::get<0>(parsed)))
        return ParseError{"the formula is nested too deeply", offset};
    // Printing may lengthen a formula (numbers are written without an
    // exponent, files add "_xlfn." and the like), by at most 64 times. A
    // formula whose printed form would be refused when read back is refused
    // now, so that saving never writes a formula the reader cannot take.
    if (text.size() > kMaxFormulaBytes / 64) {
        const FormulaExpr& tree = std::get<0>(parsed);
        if (formula_file_text(tree).size() > kMaxFormulaBytes ||
            formula_plain_text(tree).size() > kMaxFormulaBytes)
            return ParseError{"the formula is too long", kMaxFormulaBytes + offset};
    }
    return std::move(std::get<0>(parsed));
}

std::optional<CellAddr> ref_cell_from_text(std::string_view text) {
    CellAddr addr;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') {
        addr.col_abs = true;
        ++i;
    }
    std::size_t letters_start = i;
    while (i < text.size() && is_ascii_letter(text[i])) ++i;
    std::uint32_t col = letters_value(text.substr(letters_start, i - letters_start));
    if (col == 0) return std::nullopt;
    if (i < text.size() && text[i] == '$') {
        addr.row_abs = true;
        ++i;
    }
    std::uint32_t row = digits_value(text.substr(i));
    if (row == 0) return std::nullopt;
    addr.row = row - 1;
    addr.col = col - 1;
    return addr;
}

std::optional<std::pair<std::uint32_t, bool>> ref_column_from_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == '$') ++i;
    std::uint32_t col = letters_value(text.substr(i));
    if (col == 0) return std::nullopt;
    return std::pair{col - 1, i > 0};
}

std::optional<std::pair<std::uint32_t, bool>> ref_row_from_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == '$') ++i;
    std::uint32_t row = digits_value(text.substr(i));
    if (row == 0) return std::nullopt;
    return std::pair{row - 1, i > 0};
}

std::optional<std::uint8_t> struct_item_from_text(std::string_view text) {
    std::string_view t = trim_white_space(text);
    struct Item {
        std::string_view english, spanish;
        std::uint8_t bit;
    };
    static constexpr Item kItems[] = {{"#All", "#Todo", struct_item::All},
        {"#Data", "#Datos", struct_item::Data}, {"#Headers", "#Encabezados", struct_item::Headers},
        {"#Totals", "#Totales", struct_item::Totals},
        {"#This Row", "#Esta fila", struct_item::ThisRow}};
    for (const Item& item : kItems)
        if (ascii_eq_nocase(t, item.english) || ascii_eq_nocase(t, item.spanish)) return item.bit;
    return std::nullopt;
}

std::string struct_name_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            if (i + 1 < text.size()) out.push_back(text[++i]);
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

SharedText intern_str(std::string_view text) {
    constexpr std::size_t kMaxInternBytes = 64;
    constexpr std::size_t kMaxInterned = 8192;
    if (text.size() > kMaxInternBytes) return new_text(text);
    // Keys view the stored strings, which the map's values keep alive.
    thread_local std::unordered_map<std::string_view, SharedText> interned;
    auto it = interned.find(text);
    if (it != interned.end()) return it->second;
    if (interned.size() >= kMaxInterned) interned.clear();
    SharedText stored = new_text(text);
    interned.emplace(std::string_view(*stored), stored);
    return stored;
}

bool expr_is_reference_like(const FormulaExpr& expr) {
    switch (expr.kind()) {
    case ExprKind::Name:
    case ExprKind::Ref:
    case ExprKind::Range:
    case ExprKind::SpillRef:
    case ExprKind::Structured:
        return true;
    case ExprKind::Binary: {
        BinaryOp op = expr.get_if<ExprBinary>()->op;
        return op == BinaryOp::Isect || op == BinaryOp::Union || op == BinaryOp::Range;
    }
    case ExprKind::Call: {
        FunctionId f = expr.get_if<ExprCall>()->func;
        return f == kNoFunction || f == fn::If || f == fn::XLookup || f == fn::Index ||
               f == fn::Choose || f == fn::Offset || f == fn::Indirect || f == fn::Let ||
               f == fn::TrimRange;
    }
    default:
        return false;
    }
}

}  // namespace zorv::sheet
