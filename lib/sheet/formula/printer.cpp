// The formula printer: one walk over the tree appending to one text, in the
// display, plain, spreadsheet-file, OpenDocument or R1C1 form. Numbers use the
// shortest digits that read back exactly, never an exponent.
#include "sheet/formula/printer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sheet/formula/parser.h"
#include "sheet/formula/r1c1.h"
#include "sheet/formula/tokenizer.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

constexpr std::string_view kXlpm = "_xlpm.";

// A set of function ids, filled once from canonical names.
struct FunctionSet {
    std::array<bool, kFunctionCount> member{};
    explicit FunctionSet(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            FunctionId id = function_id_from_name(name);
            if (id != kNoFunction) member[id] = true;
        }
    }
    bool has(FunctionId id) const { return id < kFunctionCount && member[id]; }
};

const FunctionSet& xlfn_functions() {
    static const FunctionSet set{"IFNA", "IFS", "XOR", "XLOOKUP", "CONCAT", "TEXTJOIN", "DAYS",
        "COMBINA", "PERMUTATIONA", "COT", "COTH", "CSC", "CSCH", "SEC", "SECH", "ACOT", "ACOTH",
        "ARABIC", "BASE", "DECIMAL", "CEILING.MATH", "FLOOR.MATH", "CEILING.PRECISE",
        "FLOOR.PRECISE", "AGGREGATE", "MUNIT", "SEQUENCE", "RANDARRAY", "MAXIFS", "MINIFS",
        "MODE.MULT", "PERCENTILE.EXC", "QUARTILE.EXC", "PERCENTRANK.EXC", "RANK.AVG", "SKEW.P",
        "COVARIANCE.S", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY",
        "FORECAST.ETS.STAT", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV",
        "LOGNORM.DIST", "LOGNORM.INV", "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T",
        "T.TEST", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST",
        "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "BINOM.DIST", "BINOM.INV",
        "BINOM.DIST.RANGE", "POISSON.DIST", "EXPON.DIST", "GAMMA.DIST", "GAMMA.INV", "GAMMA",
        "BETA.DIST", "BETA.INV", "WEIBULL.DIST", "HYPGEOM.DIST", "NEGBINOM.DIST",
        "CONFIDENCE.NORM", "CONFIDENCE.T", "Z.TEST", "PHI", "GAUSS", "TEXTBEFORE", "TEXTAFTER",
        "TEXTSPLIT", "REGEXTEST", "REGEXEXTRACT", "REGEXREPLACE", "UNICHAR", "UNICODE",
        "NUMBERVALUE", "VALUETOTEXT", "ARRAYTOTEXT", "BAHTTEXT", "ENCODEURL", "FILTERXML",
        "IMAGE", "NETWORKDAYS.INTL", "WORKDAY.INTL", "ISOWEEKNUM", "XMATCH", "CHOOSECOLS",
        "CHOOSEROWS", "TAKE", "DROP", "SORTBY", "UNIQUE", "VSTACK", "HSTACK", "EXPAND", "TOCOL",
        "TOROW", "WRAPROWS", "WRAPCOLS", "FORMULATEXT", "LET", "LAMBDA", "MAP", "REDUCE", "SCAN",
        "BYROW", "BYCOL", "MAKEARRAY", "ISOMITTED", "SWITCH", "GROUPBY", "PIVOTBY", "PERCENTOF",
        "TRIMRANGE", "RRI", "PDURATION", "ISFORMULA", "SHEET", "SHEETS", "BITAND", "BITOR",
        "BITXOR", "BITLSHIFT", "BITRSHIFT", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMSEC",
        "IMSECH", "IMSINH", "IMTAN", "ECMA.CEILING"};
    return set;
}

const FunctionSet& xlws_functions() {
    static const FunctionSet set{"FILTER", "SORT"};
    return set;
}

const FunctionSet& odf_microsoft_functions() {
    static const FunctionSet set{"IFS", "CEILING", "FLOOR", "XLOOKUP", "CONCAT", "TEXTJOIN",
        "CEILING.MATH", "FLOOR.MATH", "CEILING.PRECISE", "FLOOR.PRECISE", "AGGREGATE",
        "SEQUENCE", "RANDARRAY", "MAXIFS", "MINIFS", "MODE.MULT", "PERCENTILE.EXC",
        "QUARTILE.EXC", "PERCENTRANK.EXC", "RANK.AVG", "COVARIANCE.S", "FORECAST.ETS",
        "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT", "NORM.DIST",
        "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "LOGNORM.DIST", "LOGNORM.INV", "T.DIST",
        "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "CHISQ.DIST", "CHISQ.DIST.RT",
        "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "F.DIST.RT", "F.INV.RT", "F.TEST",
        "BINOM.DIST", "BINOM.INV", "BINOM.DIST.RANGE", "POISSON.DIST", "EXPON.DIST",
        "GAMMA.DIST", "GAMMA.INV", "BETA.DIST", "BETA.INV", "WEIBULL.DIST", "HYPGEOM.DIST",
        "NEGBINOM.DIST", "CONFIDENCE.NORM", "CONFIDENCE.T", "Z.TEST", "TEXTBEFORE", "TEXTAFTER",
        "TEXTSPLIT", "BAHTTEXT", "ENCODEURL", "FILTERXML", "XMATCH", "CHOOSECOLS", "CHOOSEROWS",
        "TAKE", "DROP", "FILTER", "SORT", "SORTBY", "UNIQUE", "VSTACK", "HSTACK", "EXPAND",
        "TOCOL", "TOROW", "WRAPROWS", "WRAPCOLS", "LET", "SWITCH"};
    return set;
}

const FunctionSet& odf_xlfn_functions() {
    static const FunctionSet set{"REGEXTEST", "REGEXEXTRACT", "REGEXREPLACE", "VALUETOTEXT",
        "ARRAYTOTEXT", "IMAGE", "NETWORKDAYS.INTL", "WORKDAY.INTL", "LAMBDA", "MAP", "REDUCE",
        "SCAN", "BYROW", "BYCOL", "MAKEARRAY", "ISOMITTED", "GROUPBY", "PIVOTBY", "PERCENTOF",
        "TRIMRANGE", "ECMA.CEILING"};
    return set;
}

std::string_view odf_renamed(std::string_view canonical) {
    struct Rename {
        std::string_view from, to;
    };
    static constexpr Rename kRenames[] = {{"SKEW.P", "SKEWP"},
        {"NORMSDIST", "LEGACY.NORMSDIST"}, {"NORMSINV", "LEGACY.NORMSINV"},
        {"TDIST", "LEGACY.TDIST"}, {"F.DIST", "FDIST"}, {"F.INV", "FINV"}, {"DBCS", "JIS"},
        {"FORMULATEXT", "FORMULA"}};
    for (const Rename& r : kRenames)
        if (r.from == canonical) return r.to;
    return {};
}

bool is_letter_or_digit(char32_t c) { return is_unicode_alphabetic(c) || is_unicode_numeric(c); }

template <typename Pred>
bool all_chars(std::string_view text, Pred pred) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = 0;
        if (!pred(utf8_decode_at(text, pos, len))) return false;
        pos += len;
    }
    return true;
}

bool is_plain_sheet_char(char32_t c) { return is_letter_or_digit(c) || c == '.' || c == '_'; }

// True when a sheet name written bare before "!" reads back as this very
// name, on its own and as either end of a span «First:Last»: it is a word
// (starting with a letter or "_"), and not one the reader takes for
// something else: a cell, a column, a row or an R1C1 reference, a logical
// value, or a word starting with a prefix that reading strips.
bool sheet_word_is_plain(std::string_view text) {
    if (text.empty()) return false;
    std::size_t len = 0;
    char32_t first = utf8_decode_at(text, 0, len);
    bool starts_word = first < 0x80 ? ((first >= 'A' && first <= 'Z') ||
                                       (first >= 'a' && first <= 'z') || first == '_')
                                    : is_unicode_alphabetic(first);
    if (!starts_word || !all_chars(text, is_plain_sheet_char)) return false;
    if (ref_cell_from_text(text) || ref_column_from_text(text) || text_reads_as_r1c1(text))
        return false;
    for (std::string_view word : {"TRUE", "FALSE", "VERDADERO", "FALSO"})
        if (ascii_eq_nocase(text, word)) return false;
    return strip_file_prefixes(text).size() == text.size();
}

// The needs-quotes test of a sheet text in the A1 forms. A text starting
// with a book part «[1]Sheet1» may stay bare only as the reader reads such
// a prefix: one part, without brackets or apostrophes inside, other than
// "[0]" (which the reader takes for the current book), followed by a sheet
// word of letters, digits, "." and "_".
bool sheet_needs_quotes(std::string_view text) {
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return true;
        std::string_view book = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (book.find_first_of("['") != std::string_view::npos || book == "0") return true;
        if (rest.empty()) return false;
        if (rest[0] >= '0' && rest[0] <= '9') return true;
        return !all_chars(rest, is_plain_sheet_char) || ref_cell_from_text(rest).has_value();
    }
    return !sheet_word_is_plain(text);
}

// The sheet text before "!" (quoted when needed, or whenever `quote_book`
// and the text starts with a book part).
std::string sheet_prefix_text(std::string_view sheet, bool quote_book) {
    bool quote;
    if (!sheet.empty() && sheet[0] == '[' && sheet.find(']') != std::string_view::npos) {
        quote = quote_book || sheet_needs_quotes(sheet);
    } else if (std::size_t colon = sheet.find(':'); colon != std::string_view::npos) {
        quote = sheet_needs_quotes(sheet.substr(0, colon)) ||
                sheet_needs_quotes(sheet.substr(colon + 1));
    } else {
        quote = sheet_needs_quotes(sheet);
    }
    std::string out;
    if (quote) {
        out.push_back('\'');
        for (char c : sheet) {
            if (c == '\'') out.push_back('\'');
            out.push_back(c);
        }
        out.push_back('\'');
    } else {
        out.assign(sheet);
    }
    out += "!";
    return out;
}

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('\'');
    for (char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
}

void append_char(std::string& out, char32_t c) { utf8_append(out, c); }

std::string_view binary_text(BinaryOp op) {
    static constexpr std::string_view kTexts[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<",
        "<=", ">", ">="};
    return kTexts[static_cast<int>(op)];
}

std::string_view item_name(std::uint8_t bit) {
    switch (bit) {
    case struct_item::All: return "#All";
    case struct_item::Data: return "#Data";
    case struct_item::Headers: return "#Headers";
    case struct_item::Totals: return "#Totals";
    case struct_item::ThisRow: return "#This Row";
    }
    return "";
}

bool column_is_plain(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    return all_chars(name, [](char32_t c) {
        return is_letter_or_digit(c) || c == ' ' || c == '.' || c == '_';
    });
}

void append_column_text(std::string& out, std::string_view name) {
    out.push_back('[');
    for (char c : name) {
        if (c == '#' || c == '\'' || c == '[' || c == ']') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back(']');
}

class Writer {
public:
    explicit Writer(FormulaPrinter& p) : p_(p) {}

    void expr(const FormulaExpr& e) {
        std::visit([&](const auto& n) { node(n); }, e.node);
    }

private:
    FormulaPrinter& p_;
    // What the text after the node being written starts with. "%", a range
    // colon and an intersection blank bind so tightly that a "@" written
    // before the node would take them into its operand.
    enum class Follow { Other, Percent, Range, Isect };
    Follow follow_ = Follow::Other;
    bool tight() const { return follow_ != Follow::Other; }
    // The end of the last intersection blank written: what starts there must
    // start with a character after which the reader sees the blank as the
    // operator (a letter, "'", ...), not "[" or "@".
    std::size_t isect_end_ = std::string::npos;
    std::string& out() { return p_.out; }
    bool at_isect_start() { return out().size() == isect_end_; }

    // Writes `e` with `follow` as what follows it, restoring the outer state.
    void expr_followed(const FormulaExpr& e, Follow follow) {
        Follow saved = follow_;
        follow_ = follow;
        expr(e);
        follow_ = saved;
    }
    bool full_form() const { return p_.odf || p_.file_form; }

    void node(const ExprNumber& n) { number(n.value); }
    void node(const ExprText& n) { text(n.text ? *n.text : std::string_view()); }
    void node(const ExprBool& n) { boolean(n.value); }
    void node(const ExprError& n) { out() += cell_error_text(n.code); }
    void node(const ExprMissing&) {}
    void node(const ExprName& n) {
        std::string_view name = n.name ? std::string_view(*n.name) : std::string_view();
        if (full_form() && is_param(name)) out() += kXlpm;
        std::size_t bang = name.rfind('!');
        if (bang != std::string_view::npos && !name.empty() && name[0] == '[' && at_isect_start()) {
            // A bare book prefix cannot follow an intersection blank.
            std::string prefix = sheet_prefix_text(name.substr(0, bang), true);
            out() += prefix;
            out() += name.substr(bang + 1);
            return;
        }
        out() += name;
    }
    void node(const ExprRef& n) { cell_ref(n.sheet, n.addr); }
    void node(const ExprRange& n) { range(n); }
    void node(const ExprUnary& n) {
        // «SINGLE(A1)%» and «A1 SINGLE(B1)» read as trees that "@" cannot
        // write: "@A1%" would take the percent into the operand, and "@"
        // cannot follow an intersection blank. Those keep the call form.
        // Nor can "@" take an operand joined by an operator that binds more
        // loosely than itself («SINGLE(A1+1)»).
        const auto* inner = n.operand->get_if<ExprBinary>();
        const bool loose_operand = inner && inner->op != BinaryOp::Isect &&
                                   inner->op != BinaryOp::Range && inner->op != BinaryOp::Union;
        if (n.op == UnaryOp::At &&
            (full_form() || tight() || at_isect_start() || loose_operand)) {
            out() += full_form() ? "_xlfn.SINGLE(" : "SINGLE(";
            expr_followed(*n.operand, Follow::Other);
            out() += ")";
            return;
        }
        out() += n.op == UnaryOp::Neg ? "-" : n.op == UnaryOp::Plus ? "+" : "@";
        expr(*n.operand);
    }
    void node(const ExprBinary& n) {
        expr_followed(*n.left, n.op == BinaryOp::Isect   ? Follow::Isect
                               : n.op == BinaryOp::Range ? Follow::Range
                                                         : Follow::Other);
        switch (n.op) {
        case BinaryOp::Isect:
            out() += p_.odf ? "!" : " ";
            isect_end_ = out().size();
            break;
        case BinaryOp::Union:
            if (p_.odf) out() += "~";
            else append_char(out(), p_.arg_sep);
            break;
        case BinaryOp::Range: out() += ":"; break;
        default: out() += binary_text(n.op); break;
        }
        expr(*n.right);
    }
    void node(const ExprPercent& n) {
        expr_followed(*n.operand, Follow::Percent);
        out() += "%";
    }
    void node(const ExprParen& n) {
        out() += "(";
        expr_followed(*n.inner, Follow::Other);
        out() += ")";
    }
    void node(const ExprCall& n) { call(n); }
    void node(const ExprArray& n) {
        out() += "{";
        for (std::size_t r = 0; r < n.rows.size(); ++r) {
            if (r) out() += p_.odf ? "|" : ";";
            for (std::size_t c = 0; c < n.rows[r].size(); ++c) {
                if (c) out() += p_.odf ? ";" : (p_.arg_sep == ';' ? "\\" : ",");
                expr_followed(n.rows[r][c], Follow::Other);
            }
        }
        out() += "}";
    }
    void node(const ExprSpillRef& n) {
        if (full_form()) {
            out() += "_xlfn.ANCHORARRAY(";
            isect_end_ = std::string::npos;
            cell_ref(n.sheet, n.addr);
            out() += ")";
            return;
        }
        cell_ref(n.sheet, n.addr);
        out() += "#";
    }
    void node(const ExprLit& n) {
        const Value& v = n.value;
        if (v.is_number()) number(v.as_number());
        else if (v.is_text()) text(v.as_text());
        else if (v.is_bool()) boolean(v.as_bool());
        else if (v.is_error()) out() += cell_error_text(v.as_error());
        else out() += "#VALUE!";
    }
    void node(const ExprStructured& n) { structured(*n.ref); }

    void number(double x) { out() += formula_number_text(x, p_.decimal_sep); }

    void text(std::string_view t) {
        out() += '"';
        for (char c : t) {
            if (c == '"') out() += '"';
            out() += c;
        }
        out() += '"';
    }

    // Before an intersection blank the call form is kept: «TRUE (A1)» would
    // read as a call of TRUE.
    void boolean(bool b) {
        out() += b ? "TRUE" : "FALSE";
        if (p_.odf || follow_ == Follow::Isect) out() += "()";
    }

    bool is_param(std::string_view name) const {
        for (const SharedText& param : p_.params)
            if (param && ascii_eq_nocase(*param, name)) return true;
        return false;
    }

    // --- References -------------------------------------------------------

    void sheet_prefix(const SharedText& sheet) {
        if (!sheet) return;
        out() += sheet_prefix_text(*sheet, at_isect_start());
    }

    void a1_col(const CellAddr& a) {
        if (a.col_abs) out() += "$";
        out() += column_letters(a.col);
    }
    void a1_row(const CellAddr& a) {
        if (a.row_abs) out() += "$";
        out() += std::to_string(static_cast<std::uint64_t>(a.row) + 1);
    }
    void a1_cell(const CellAddr& a) {
        a1_col(a);
        a1_row(a);
    }

    void r1c1_part(char letter, std::uint32_t index, bool absolute, std::uint32_t base) {
        out() += letter;
        if (absolute) {
            out() += std::to_string(static_cast<std::uint64_t>(index) + 1);
        } else if (index != base) {
            out() += "[" + std::to_string(static_cast<std::int64_t>(index) -
                                          static_cast<std::int64_t>(base)) + "]";
        }
    }
    void r1c1_row(const CellAddr& a) { r1c1_part('R', a.row, a.row_abs, p_.base_row); }
    void r1c1_col(const CellAddr& a) { r1c1_part('C', a.col, a.col_abs, p_.base_col); }

    void cell_ref(const SharedText& sheet, const CellAddr& addr) {
        if (p_.odf) {
            out() += "[";
            if (sheet && is_sheet_span(*sheet)) {
                std::size_t colon = sheet->find(':');
                odf_address(std::string_view(*sheet).substr(0, colon), addr, RangeKind::Cells);
                out() += ":";
                odf_address(std::string_view(*sheet).substr(colon + 1), addr, RangeKind::Cells);
            } else {
                odf_address(sheet ? std::optional<std::string_view>(*sheet) : std::nullopt, addr,
                            RangeKind::Cells);
            }
            out() += "]";
            return;
        }
        sheet_prefix(sheet);
        if (p_.r1c1 == 1) {
            r1c1_row(addr);
            r1c1_col(addr);
        } else {
            a1_cell(addr);
        }
    }

    void range(const ExprRange& n) {
        if (p_.odf) {
            out() += "[";
            if (n.sheet && is_sheet_span(*n.sheet)) {
                std::size_t colon = n.sheet->find(':');
                odf_address(std::string_view(*n.sheet).substr(0, colon), n.a, n.kind);
                out() += ":";
                odf_address(std::string_view(*n.sheet).substr(colon + 1), n.b, n.kind);
            } else {
                odf_address(n.sheet ? std::optional<std::string_view>(*n.sheet) : std::nullopt,
                            n.a, n.kind);
                out() += ":";
                odf_address(std::nullopt, n.b, n.kind);
            }
            out() += "]";
            return;
        }
        // «R» alone is a whole row; beside the range operator it is written
        // with both ends, or «R:R[2]» would join with its neighbour.
        const bool beside_range_colon =
            follow_ == Follow::Range || (!out().empty() && out().back() == ':');
        sheet_prefix(n.sheet);
        if (p_.r1c1 == 1) {
            switch (n.kind) {
            case RangeKind::Cells:
                r1c1_row(n.a);
                r1c1_col(n.a);
                out() += ":";
                r1c1_row(n.b);
                r1c1_col(n.b);
                break;
            case RangeKind::Rows:
                r1c1_row(n.a);
                if (n.b.row != n.a.row || n.b.row_abs != n.a.row_abs || beside_range_colon) {
                    out() += ":";
                    r1c1_row(n.b);
                }
                break;
            case RangeKind::Cols:
                r1c1_col(n.a);
                if (n.b.col != n.a.col || n.b.col_abs != n.a.col_abs || beside_range_colon) {
                    out() += ":";
                    r1c1_col(n.b);
                }
                break;
            }
            return;
        }
        switch (n.kind) {
        case RangeKind::Cells:
            a1_cell(n.a);
            out() += ":";
            a1_cell(n.b);
            break;
        case RangeKind::Cols:
            a1_col(n.a);
            out() += ":";
            a1_col(n.b);
            break;
        case RangeKind::Rows:
            a1_row(n.a);
            out() += ":";
            a1_row(n.b);
            break;
        }
    }

    static bool is_book_ref(std::string_view sheet) {
        return !sheet.empty() && sheet[0] == '[' && sheet.find(']') != std::string_view::npos;
    }
    static bool is_sheet_span(std::string_view sheet) {
        return !is_book_ref(sheet) && sheet.find(':') != std::string_view::npos;
    }

    void odf_sheet_name(std::string_view name) {
        out() += "$";
        bool bare = !name.empty() &&
                    all_chars(name, [](char32_t c) { return is_letter_or_digit(c) || c == '_'; });
        if (bare) out() += name;
        else append_quoted(out(), name);
    }

    void odf_address(std::optional<std::string_view> sheet, const CellAddr& a, RangeKind kind) {
        if (sheet) {
            if (is_book_ref(*sheet)) {
                std::size_t close = sheet->find(']');
                append_quoted(out(), sheet->substr(1, close - 1));
                out() += "#";
                odf_sheet_name(sheet->substr(close + 1));
            } else {
                odf_sheet_name(*sheet);
            }
        }
        out() += ".";
        switch (kind) {
        case RangeKind::Cells: a1_cell(a); break;
        case RangeKind::Cols: a1_col(a); break;
        case RangeKind::Rows: a1_row(a); break;
        }
    }

    // --- Calls --------------------------------------------------------------

    void function_name_text(const ExprCall& n) {
        std::string_view stored = n.name ? std::string_view(*n.name) : std::string_view();
        if (n.func == kNoFunction || n.func >= kFunctionCount) {
            out() += stored;
            return;
        }
        if (p_.file_form) {
            if (xlws_functions().has(n.func)) out() += "_xlfn._xlws.";
            else if (xlfn_functions().has(n.func)) out() += "_xlfn.";
            out() += stored;
            return;
        }
        if (p_.odf) {
            std::string_view canonical = function_name(n.func);
            if (odf_microsoft_functions().has(n.func)) out() += "COM.MICROSOFT.";
            else if (odf_xlfn_functions().has(n.func)) out() += "_xlfn.";
            std::string_view renamed = odf_renamed(canonical);
            out() += renamed.empty() ? canonical : renamed;
            return;
        }
        out() += stored;
    }

    // The argument position where MAP, BYROW, ... take a function; -1 for none.
    static long function_value_position(FunctionId id, std::size_t arg_count) {
        switch (id) {
        case fn::Map: case fn::Reduce: case fn::Scan:
            return static_cast<long>(arg_count) - 1;
        case fn::ByRow: case fn::ByCol: return 1;
        case fn::MakeArray: case fn::GroupBy: return 2;
        case fn::PivotBy: return 3;
        default: return -1;
        }
    }

    void call(const ExprCall& n) {
        function_name_text(n);
        out() += "(";
        const Follow follow_before = follow_;
        follow_ = Follow::Other;
        const std::size_t params_before = p_.params.size();
        const bool binds = n.func == fn::Let || n.func == fn::Lambda;
        const long fn_position =
            full_form() ? function_value_position(n.func, n.args.size()) : -1;
        for (std::size_t i = 0; i < n.args.size(); ++i) {
            if (i) append_char(out(), p_.arg_sep);
            const FormulaExpr& arg = n.args[i];
            const auto* name = arg.get_if<ExprName>();
            bool last = i + 1 == n.args.size();
            if (binds && !last && name && (n.func == fn::Lambda || i % 2 == 0)) {
                p_.params.push_back(name->name);
                if (full_form()) out() += kXlpm;
                if (name->name) out() += *name->name;
                continue;
            }
            if (name && name->name && static_cast<long>(i) == fn_position &&
                !is_param(*name->name)) {
                // Only a name spelled as the function's own name: another
                // name of it («SUMA») would read back as a different name.
                FunctionId named = function_id_from_name(*name->name);
                if (named != kNoFunction && ascii_eq_nocase(*name->name, function_name(named))) {
                    out() += "_xleta.";
                    out() += function_name(named);
                    continue;
                }
            }
            expr(arg);
        }
        p_.params.resize(params_before);
        follow_ = follow_before;
        out() += ")";
    }

    // --- Structured references ----------------------------------------------

    void structured(const StructRef& r) {
        const bool full = full_form();
        const SharedText current = p_.odf ? nullptr : p_.current_table;
        const std::string item_sep = p_.odf ? ";" : ",";
        const bool this_row = (r.items & struct_item::ThisRow) != 0;
        if (r.table && !(current && this_row && ascii_eq_nocase(*current, *r.table))) out() += *r.table;
        out() += "[";
        std::vector<std::string_view> items;
        for (std::uint8_t bit : {struct_item::All, struct_item::Data, struct_item::Headers,
                                 struct_item::Totals, struct_item::ThisRow})
            if (r.items & bit) items.push_back(item_name(bit));
        auto column_text = [&] {
            append_column_text(out(), *r.cols->first);
            if (r.cols->second) {
                out() += ":";
                append_column_text(out(), *r.cols->second);
            }
        };
        auto bare_or_text = [&] {
            if (!r.cols->second && column_is_plain(*r.cols->first)) out() += *r.cols->first;
            else column_text();
        };
        if (!r.cols || !r.cols->first) {
            if (items.size() == 1) {
                if (!full && r.items == struct_item::ThisRow) out() += "@";
                else out() += items[0];
            } else {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (i) out() += item_sep;
                    out() += "[";
                    out() += items[i];
                    out() += "]";
                }
            }
        } else if (!full && r.items == struct_item::ThisRow) {
            out() += "@";
            bare_or_text();
        } else if (r.items == 0) {
            bare_or_text();
        } else {
            for (std::string_view item : items) {
                out() += "[";
                out() += item;
                out() += "]";
                out() += item_sep;
            }
            column_text();
        }
        out() += "]";
    }
};

// The shortest digits that read back as x, written without an exponent:
// 1234567890123456789 gives 1234567890123456800, 1e-7 gives 0.0000001.
std::string shortest_positional(double x) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    std::string out;
    if (!sci.empty() && sci[0] == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    if (e == std::string_view::npos) return out + std::string(sci);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent.
    int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += ".";
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace

std::string formula_number_text(double x, char32_t decimal_sep) {
    std::string text;
    if (!std::isfinite(x)) {
        // Parsed trees never hold these; built trees get the error a formula
        // would compute for them.
        text = "#NUM!";
    } else if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        text = std::to_string(static_cast<std::int64_t>(x));
    } else {
        text = shortest_positional(x);
    }
    if (decimal_sep == '.') return text;
    std::string out;
    for (char c : text) {
        if (c == '.') utf8_append(out, decimal_sep);
        else out.push_back(c);
    }
    return out;
}

std::string formula_sheet_prefix_text(std::string_view sheet) {
    return sheet_prefix_text(sheet, false);
}

void formula_to_text(FormulaPrinter& printer, const FormulaExpr& expr) {
    Writer(printer).expr(expr);
}

std::string expr_print(const FormulaExpr& expr, std::string_view prefix, char32_t decimal_sep,
                       char32_t arg_sep, bool odf, bool file_form) {
    FormulaPrinter printer;
    printer.out.assign(prefix);
    printer.decimal_sep = decimal_sep;
    printer.arg_sep = arg_sep;
    printer.odf = odf;
    printer.file_form = file_form;
    formula_to_text(printer, expr);
    return std::move(printer.out);
}

std::string formula_display_text(const FormulaExpr& expr, char32_t decimal_sep,
                                 char32_t list_sep) {
    return expr_print(expr, "=", decimal_sep, decimal_sep == ',' ? ';' : list_sep, false, false);
}

std::string formula_plain_text(const FormulaExpr& expr) {
    return expr_print(expr, "", '.', ',', false, false);
}

std::string formula_file_text(const FormulaExpr& expr) {
    return expr_print(expr, "", '.', ',', false, true);
}

std::string formula_odf_text(const FormulaExpr& expr) {
    return expr_print(expr, "of:=", '.', ';', true, false);
}

std::string formula_r1c1_text(const FormulaExpr& expr, std::uint32_t base_row,
                              std::uint32_t base_col, char32_t decimal_sep, char32_t list_sep) {
    FormulaPrinter printer;
    printer.out = "=";
    printer.r1c1 = 1;
    printer.base_row = base_row;
    printer.base_col = base_col;
    printer.decimal_sep = decimal_sep;
    printer.arg_sep = decimal_sep == ',' ? ';' : list_sep;
    formula_to_text(printer, expr);
    return std::move(printer.out);
}

}  // namespace zorv::sheet
