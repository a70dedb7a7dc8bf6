// Criteria: parsed once, matched against many candidates. The wildcard
// matcher is iterative with one remembered star, and every match is bounded
// by a step limit so hostile patterns cannot run away.
#include "sheet/functions/criteria.h"

#include <algorithm>

#include "sheet/addr/addr.h"
#include "sheet/functions/eval_limits.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

// Steps one wildcard match may take.
constexpr std::uint64_t kMaxMatchSteps = 16777216;

std::u32string lower_chars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        char32_t c = utf8_decode_at(text, pos, len);
        if (c < 0x80) out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
        else append_lowercase(out, c);
        pos += len;
    }
    return out;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

enum class Tok : std::uint8_t { Literal, One, Any };
struct Token {
    Tok kind;
    char32_t ch;
};

std::vector<Token> tokenize(const std::u32string& pattern) {
    std::vector<Token> out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char32_t c = pattern[i];
        if (c == U'~' && i + 1 < pattern.size()) out.push_back({Tok::Literal, pattern[++i]});
        else if (c == U'*') out.push_back({Tok::Any, 0});
        else if (c == U'?') out.push_back({Tok::One, 0});
        else out.push_back({Tok::Literal, c});
    }
    return out;
}

Ordering compare_same_type(const Value& a, const Value& b, bool& comparable) {
    comparable = true;
    if (a.is_number() && b.is_number()) return value_cmp(a, b);
    if (a.is_text() && b.is_text()) return text_cmp_nocase(a.as_text(), b.as_text());
    if (a.is_bool() && b.is_bool()) return value_cmp(a, b);
    comparable = false;
    return Ordering::Equal;
}

bool op_holds(CriteriaOp op, Ordering o) {
    switch (op) {
    case CriteriaOp::Eq: return o == Ordering::Equal;
    case CriteriaOp::Ne: return o != Ordering::Equal;
    case CriteriaOp::Lt: return o == Ordering::Less;
    case CriteriaOp::Le: return o != Ordering::Greater;
    case CriteriaOp::Gt: return o == Ordering::Greater;
    case CriteriaOp::Ge: return o != Ordering::Less;
    }
    return false;
}

// The outcome when the candidate cannot be compared: no match, except <>.
bool incomparable(CriteriaOp op) { return op == CriteriaOp::Ne; }

}  // namespace

bool wildcard_match(const std::u32string& pattern, std::string_view text) {
    const std::vector<Token> toks = tokenize(pattern);
    const std::u32string s = lower_chars(text);
    const std::uint64_t limit = std::min(kMaxMatchSteps, pattern_budget_left());
    std::uint64_t steps = 0;
    std::size_t ti = 0, pi = 0, mark = 0;
    std::optional<std::size_t> star;
    bool matched = true;
    while (ti < s.size()) {
        if (++steps > limit) {
            matched = false;
            break;
        }
        if (pi < toks.size() && (toks[pi].kind == Tok::One || (toks[pi].kind == Tok::Literal && toks[pi].ch == s[ti]))) {
            ++pi;
            ++ti;
        } else if (pi < toks.size() && toks[pi].kind == Tok::Any) {
            star = pi++;
            mark = ti;
        } else if (star) {
            pi = *star + 1;
            ti = ++mark;
        } else {
            matched = false;
            break;
        }
    }
    if (matched) {
        while (pi < toks.size() && toks[pi].kind == Tok::Any) ++pi;
        matched = pi == toks.size();
    }
    pattern_budget_spend(std::min(steps, limit));
    return matched;
}

Criteria criteria_parse(const Value& criteria, const NumberLocale& settings) {
    Criteria c;
    c.settings = settings;
    if (!criteria.is_text()) {
        c.value = criteria;
        return c;
    }
    std::string_view text = criteria.as_text();
    if (text.empty()) return c;  // = Empty
    std::string_view rest = text;
    if (text.starts_with("<=")) c.op = CriteriaOp::Le, rest = text.substr(2);
    else if (text.starts_with(">=")) c.op = CriteriaOp::Ge, rest = text.substr(2);
    else if (text.starts_with("<>")) c.op = CriteriaOp::Ne, rest = text.substr(2);
    else if (text.starts_with("<")) c.op = CriteriaOp::Lt, rest = text.substr(1);
    else if (text.starts_with("=")) c.op = CriteriaOp::Eq, rest = text.substr(1);
    else if (text.starts_with(">")) c.op = CriteriaOp::Gt, rest = text.substr(1);
    if (rest.empty()) return c;  // "=" and "<>" test for empty and non-empty
    TypedInput typed = parse_typed_input(rest, settings);
    if (typed.value.is_text() || typed.value.is_empty()) c.value = Value::text(rest);
    else c.value = std::move(typed.value);
    if (c.value.is_text() && (c.op == CriteriaOp::Eq || c.op == CriteriaOp::Ne) && has_wildcard(rest))
        c.pattern = lower_chars(rest);
    return c;
}

bool criteria_match(const Criteria& c, const Value& candidate) {
    if (c.pattern) {
        if (!candidate.is_text()) return incomparable(c.op);
        bool m = wildcard_match(*c.pattern, candidate.as_text());
        return c.op == CriteriaOp::Ne ? !m : m;
    }
    if (c.value.is_empty()) {
        bool blank = candidate.is_empty() || (candidate.is_text() && candidate.as_text().empty());
        return c.op == CriteriaOp::Ne ? !blank : blank;
    }
    if (c.value.is_number() && (c.op == CriteriaOp::Eq || c.op == CriteriaOp::Ne) && candidate.is_text() &&
        c.settings) {
        TypedInput typed = parse_typed_input(candidate.as_text(), *c.settings);
        if (!typed.value.is_number()) return incomparable(c.op);
        return op_holds(c.op, value_cmp(typed.value, c.value));
    }
    if (c.value.is_error()) return incomparable(c.op);
    bool comparable = false;
    Ordering o = compare_same_type(candidate, c.value, comparable);
    if (!comparable) return incomparable(c.op);
    return op_holds(c.op, o);
}

void criteria_accumulate(CriteriaAccumulator& state, std::uint32_t row, std::uint32_t col, const Value& value) {
    if (!state.criteria || !criteria_match(*state.criteria, value)) return;
    ++state.count;
    if (state.mode == CriteriaMode::Count) return;
    Value addend = value;
    if (state.sum_source) {
        // The summed cell sits at the same offset from the sum range's first
        // cell; an offset that passes the grid's edge finds an empty cell.
        const std::uint64_t sum_row = std::uint64_t{state.sum_first_row} + (row - state.first_row);
        const std::uint64_t sum_col = std::uint64_t{state.sum_first_col} + (col - state.first_col);
        addend = sum_row > kLastRow || sum_col > kLastCol
                     ? Value{}
                     : state.sum_source->cell_value(state.sum_sheet, static_cast<std::uint32_t>(sum_row),
                                                    static_cast<std::uint32_t>(sum_col));
    }
    if (addend.is_number()) {
        state.sum += addend.as_number();
    } else if (state.mode == CriteriaMode::Average) {
        --state.count;
    }
}

}  // namespace zorv::sheet
