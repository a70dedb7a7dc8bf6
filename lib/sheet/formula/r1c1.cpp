// R1C1 to A1 conversion of formula text. Only a word that starts with R or C and
// reads entirely as a reference is rewritten; longer words (ROUND, CR1C1), words
// before "(" or "!" and quoted texts are copied unchanged.
#include "sheet/formula/r1c1.h"

#include <algorithm>
#include <limits>

#include "sheet/addr/addr.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters and digits of any script, plus "$", ".", "\" and "_": the
// characters of a formula word, so a name such as «$R» is copied whole.
bool is_word_char(char32_t c) {
    return is_unicode_alphabetic(c) || is_unicode_numeric(c) || c == '$' || c == '.' ||
           c == '\\' || c == '_';
}

// The character that ends a reference when it follows: a word goes on, or the
// text names a function or a sheet.
bool continues_word(char32_t c) {
    return is_unicode_alphabetic(c) || is_unicode_numeric(c) || c == '!' || c == '(' ||
           c == '$' || c == '.' || c == '\\' || c == '_';
}

struct Reference {
    R1C1Part row;
    R1C1Part col;
    std::size_t consumed = 0;
    bool has_row() const { return row.state != 2; }
    bool has_col() const { return col.state != 2; }
    bool present() const { return has_row() || has_col(); }
};

Reference read_reference(std::string_view text, std::uint32_t base_row, std::uint32_t base_col) {
    Reference ref;
    ref.row = r1c1_part_parse(text, 'R', base_row, kSheetRows);
    std::size_t after_row = ref.row.state != 2 ? ref.row.consumed : 0;
    ref.col = r1c1_part_parse(text.substr(after_row), 'C', base_col, kSheetCols);
    ref.consumed = after_row + (ref.col.state != 2 ? ref.col.consumed : 0);
    return ref;
}

std::optional<std::string> single_a1(const Reference& ref) {
    const R1C1Part* row = ref.has_row() ? &ref.row : nullptr;
    const R1C1Part* col = ref.has_col() ? &ref.col : nullptr;
    auto text = a1_from_r1c1_parts(row, col);
    if (!text) return std::nullopt;
    if (row && col) return text;
    return *text + ":" + *text;  // a whole row or column
}

}  // namespace

R1C1Part r1c1_part_parse(std::string_view text, char letter, std::uint32_t base,
                         std::uint32_t limit) {
    R1C1Part part;
    const char upper = letter;
    const char lower = static_cast<char>(letter + ('a' - 'A'));
    if (text.empty() || (text[0] != upper && text[0] != lower)) return part;
    if (text.size() == 1 || (text[1] != '[' && !is_digit(text[1]))) {
        part.state = 1;
        part.index = base;
        part.consumed = 1;
        return part;
    }
    if (text[1] == '[') {
        std::size_t close = text.find(']', 2);
        if (close == std::string_view::npos) return part;
        std::string_view number = text.substr(2, close - 2);
        bool negative = false;
        if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
            negative = number[0] == '-';
            number.remove_prefix(1);
        }
        if (number.empty()) return part;
        std::int64_t value = 0;
        for (char c : number) {
            if (!is_digit(c)) return part;
            if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return part;
            value = value * 10 + (c - '0');
        }
        part.index = static_cast<std::int64_t>(base) + (negative ? -value : value);
        part.absolute = false;
        part.state = part.index >= 0 && part.index < limit ? 1 : 0;
        part.consumed = close + 1;
        return part;
    }
    std::size_t end = 1;
    std::uint64_t value = 0;
    while (end < text.size() && is_digit(text[end])) {
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return part;
        value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
        ++end;
    }
    part.index = static_cast<std::int64_t>(value) - 1;
    part.absolute = true;
    part.state = value >= 1 && value <= limit ? 1 : 0;
    part.consumed = end;
    return part;
}

bool text_reads_as_r1c1(std::string_view text) {
    std::size_t i = 0;
    bool any = false;
    for (char letter : {'R', 'C'}) {
        if (i < text.size() && (text[i] == letter || text[i] == letter + ('a' - 'A'))) {
            ++i;
            while (i < text.size() && is_digit(text[i])) ++i;
            any = true;
        }
    }
    return any && i == text.size();
}

std::optional<std::string> a1_from_r1c1_parts(const R1C1Part* row, const R1C1Part* col) {
    if ((row && row->state == 0) || (col && col->state == 0)) return std::nullopt;
    std::string out;
    if (col) {
        if (col->absolute) out += "$";
        out += column_letters(static_cast<std::uint32_t>(col->index));
    }
    if (row) {
        if (row->absolute) out += "$";
        out += std::to_string(row->index + 1);
    }
    return out;
}

std::optional<std::string> formula_r1c1_to_a1(std::string_view text, std::uint32_t base_row,
                                              std::uint32_t base_col) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    char32_t previous = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"' || c == '\'') {
            std::size_t p = pos + 1;
            while (p < text.size()) {
                if (text[p] == c) {
                    if (p + 1 < text.size() && text[p + 1] == c) {
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                ++p;
            }
            out.append(text.substr(pos, p - pos));
            pos = p;
            previous = static_cast<unsigned char>(c);
            continue;
        }
        // A part in square brackets that is not an offset of a reference (a
        // table column «Table1[R]», a book «[1]Sheet1») is copied as it
        // stands, nesting and apostrophe escapes as the tokenizer reads them.
        if (c == '[') {
            std::size_t p = pos;
            int depth = 0;
            while (p < text.size()) {
                if (text[p] == '\'') {
                    p += 2;
                    continue;
                }
                if (text[p] == '[') ++depth;
                else if (text[p] == ']' && --depth == 0) break;
                ++p;
            }
            p = std::min(p + 1, text.size());
            out.append(text.substr(pos, p - pos));
            pos = p;
            previous = ']';
            continue;
        }
        if ((c == 'R' || c == 'C' || c == 'r' || c == 'c') && !is_word_char(previous)) {
            Reference first = read_reference(text.substr(pos), base_row, base_col);
            if (first.present()) {
                std::size_t end = pos + first.consumed;
                std::optional<Reference> second;
                if (end < text.size() && text[end] == ':') {
                    Reference next = read_reference(text.substr(end + 1), base_row, base_col);
                    if (next.present() && next.has_row() == first.has_row() &&
                        next.has_col() == first.has_col()) {
                        second = next;
                        end += 1 + next.consumed;
                    }
                }
                std::size_t len = 0;
                bool is_reference =
                    end >= text.size() || !continues_word(utf8_decode_at(text, end, len));
                if (!is_reference && second) {
                    // «R2C2:RC2x»: the word after the colon is a name, so the
                    // first part stands alone before the range operator.
                    second.reset();
                    end = pos + first.consumed;
                    is_reference = true;
                }
                if (is_reference) {
                    if (second) {
                        auto a = a1_from_r1c1_parts(first.has_row() ? &first.row : nullptr,
                                                    first.has_col() ? &first.col : nullptr);
                        auto b = a1_from_r1c1_parts(second->has_row() ? &second->row : nullptr,
                                                    second->has_col() ? &second->col : nullptr);
                        if (!a || !b) return std::nullopt;
                        out += *a + ":" + *b;
                    } else {
                        auto single = single_a1(first);
                        if (!single) return std::nullopt;
                        out += *single;
                    }
                    pos = end;
                    previous = static_cast<unsigned char>(text[end - 1]);
                    continue;
                }
            }
        }
        std::size_t len = 0;
        char32_t ch = utf8_decode_at(text, pos, len);
        if (is_word_char(ch)) {
            std::size_t p = pos;
            char32_t last = ch;
            while (p < text.size()) {
                std::size_t l = 0;
                char32_t w = utf8_decode_at(text, p, l);
                if (!is_word_char(w)) break;
                last = w;
                p += l;
            }
            out.append(text.substr(pos, p - pos));
            pos = p;
            previous = last;
            continue;
        }
        out.append(text.substr(pos, len));
        pos += len;
        previous = ch;
    }
    return out;
}

}  // namespace zorv::sheet
