// Scanning rules for formula text that is still being typed. Each function
// makes one pass over the text so the views can call it on every keystroke;
// text cut off inside a literal, a quoted name or a reference is never an error.
#include "sheet/formula/formula_editing.h"

#include <algorithm>

#include "sheet/formula/parser.h"
#include "sheet/formula/r1c1.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// Letters and digits of any script, "_" and ".": the characters of a name.
bool is_word_char(char32_t c) {
    return c == '_' || c == '.' || is_unicode_alphabetic(c) || is_unicode_numeric(c);
}

// The characters of a reference text: "$", ASCII letters and digits.
bool is_ref_char(char c) { return c == '$' || is_ascii_alnum(c); }

// The start of the UTF-8 character that ends just before byte `end` (> 0).
std::size_t previous_char_start(std::string_view text, std::size_t end) {
    std::size_t pos = end - 1;
    // Continuation bytes are 10xxxxxx; a lead byte is at most three back.
    while (pos > 0 && end - pos < 4 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

std::size_t ref_run_end(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_ref_char(text[pos])) ++pos;
    return pos;
}

// Characters of a word that may hold a reference or a name: ASCII letters and
// digits, "$", ".", "_" and every non-ASCII byte.
std::size_t scan_word_end(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (!(is_ref_char(c) || c == '.' || c == '_' || static_cast<unsigned char>(c) >= 0x80)) break;
        ++pos;
    }
    return pos;
}

}  // namespace

std::optional<std::string_view> formula_trailing_word(std::string_view text) {
    if (text.empty() || text.front() != '=') return std::nullopt;
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) return std::nullopt;
    std::size_t start = text.size();
    while (start > 0) {
        const std::size_t prev = previous_char_start(text, start);
        std::size_t len = 0;
        const char32_t c = utf8_decode_at(text, prev, len);
        if (prev + len != start || !is_word_char(c)) break;
        start = prev;
    }
    if (start == text.size()) return std::nullopt;
    std::size_t len = 0;
    if (!is_unicode_alphabetic(utf8_decode_at(text, start, len))) return std::nullopt;
    return text.substr(start);
}

std::vector<FunctionId> formula_function_completions(std::string_view text) {
    std::vector<FunctionId> found;
    const std::optional<std::string_view> word = formula_trailing_word(text);
    if (!word) return found;
    const std::string prefix = unicode_to_upper(*word);
    auto starts_with_prefix = [&](std::string_view name) {
        return unicode_to_upper(name).starts_with(prefix);
    };
    // Canonical names first; functions found only under another name follow.
    std::vector<FunctionId> by_alias;
    for (int i = 0; i < kFunctionCount; ++i) {
        const auto id = static_cast<FunctionId>(i);
        if (starts_with_prefix(function_name(id))) {
            found.push_back(id);
            continue;
        }
        const auto aliases = function_aliases(id);
        if (std::any_of(aliases.begin(), aliases.end(), starts_with_prefix)) by_alias.push_back(id);
    }
    auto by_name = [](FunctionId a, FunctionId b) { return function_name(a) < function_name(b); };
    std::sort(found.begin(), found.end(), by_name);
    std::sort(by_alias.begin(), by_alias.end(), by_name);
    found.insert(found.end(), by_alias.begin(), by_alias.end());
    return found;
}

ActiveCall formula_active_call(std::string_view text, char separator) {
    if (text.empty() || text.front() != '=') return {};
    std::vector<ActiveCall> open;
    bool in_literal = false;
    bool after_word = false;
    std::size_t word_start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = 0;
        const char32_t c = utf8_decode_at(text, pos, len);
        const std::size_t here = pos;
        pos += len;
        if (in_literal) {
            if (c == '"') in_literal = false;
            continue;
        }
        if (c == '"') {
            in_literal = true;
            after_word = false;
        } else if (c == '(') {
            ActiveCall call;
            if (after_word) {
                const FunctionId id = function_id_from_name(text.substr(word_start, here - word_start));
                if (id != kNoFunction) call.func = id;
            }
            open.push_back(call);
            after_word = false;
        } else if (c == ')') {
            if (!open.empty()) open.pop_back();
            after_word = false;
        } else if (c == static_cast<unsigned char>(separator) || c == ';') {
            if (!open.empty()) ++open.back().arg_index;
            after_word = false;
        } else if (is_word_char(c)) {
            if (!after_word) word_start = here;
            after_word = true;
        } else {
            after_word = false;
        }
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->func) return *it;
    return {};
}

std::optional<CellRange> range_text_at(std::string_view text, std::size_t start, std::size_t& position) {
    if (start > position || position > text.size()) return std::nullopt;
    const auto first = parse_cell_ref(text.substr(start, position - start));
    if (!first) return std::nullopt;
    CellRange range = CellRange::cell(first->first, first->second);
    if (position < text.size() && text[position] == ':') {
        const std::size_t end = ref_run_end(text, position + 1);
        if (const auto second = parse_cell_ref(text.substr(position + 1, end - position - 1))) {
            range.first_row = std::min(first->first, second->first);
            range.last_row = std::max(first->first, second->first);
            range.first_col = std::min(first->second, second->second);
            range.last_col = std::max(first->second, second->second);
            position = end;
        }
    }
    return range;
}

std::vector<RefSpan> formula_reference_spans(std::string_view text) {
    std::vector<RefSpan> spans;
    if (text.empty() || text.front() != '=') return spans;
    std::size_t pos = 1;
    while (pos < text.size()) {
        const char c = text[pos];
        std::optional<std::string> quoted_sheet;
        std::size_t span_start = pos;
        if (c == '\'') {
            const std::size_t close = text.find('\'', pos + 1);
            if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '!') {
                ++pos;
                continue;
            }
            quoted_sheet = std::string(text.substr(pos + 1, close - pos - 1));
            pos = close + 2;
        } else if (c == '"') {
            const std::size_t close = text.find('"', pos + 1);
            pos = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        if (pos >= text.size()) break;
        const char first = text[pos];
        // Words start at ASCII letters, digits, "$" and "_", and also at other
        // scripts' letters, so the «A1» inside a name such as «ÑA1» is not
        // taken for a reference.
        if (!(is_ref_char(first) || first == '_' || static_cast<unsigned char>(first) >= 0x80)) {
            // A quoted sheet before something that is not a reference («'a'!#REF!»).
            if (!quoted_sheet) ++pos;
            continue;
        }
        const std::size_t word_start = pos;
        const std::size_t word_end = scan_word_end(text, pos);
        if (!quoted_sheet && word_end < text.size() && text[word_end] == '!') {
            const std::size_t ref_start = word_end + 1;
            std::size_t ref_end = ref_run_end(text, ref_start);
            if (auto range = range_text_at(text, ref_start, ref_end)) {
                spans.push_back(RefSpan{std::string(text.substr(word_start, word_end - word_start)),
                                        word_start, ref_end, *range});
            }
            pos = ref_end;
            continue;
        }
        pos = word_end;
        if (word_end < text.size() && text[word_end] == '(') continue;
        if (ref_run_end(text, word_start) != word_end) continue;
        std::size_t ref_end = word_end;
        if (auto range = range_text_at(text, word_start, ref_end)) {
            const std::size_t start = quoted_sheet ? span_start : word_start;
            spans.push_back(RefSpan{std::move(quoted_sheet), start, ref_end, *range});
            pos = ref_end;
        }
    }
    return spans;
}

bool name_looks_like_reference(std::string_view text) {
    return ref_cell_from_text(text).has_value() || text_reads_as_r1c1(text);
}

}  // namespace zorv::sheet
