// A1 texts of cells and ranges: column letters in bijective base 26, the
// readers (which trim, accept one "$" per side and check the grid), range
// lists, sheet-name quoting and the editor's $-cycling of a reference.
#include "sheet/addr/addr.h"

#include <algorithm>
#include <ostream>

#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {

namespace {

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        out += utf8_decode_at(text, pos, len);
        pos += std::max<std::size_t>(len, 1);
    }
    return out;
}

std::string encode(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) utf8_append(out, c);
    return out;
}

bool is_bare_sheet_name(std::string_view name) {
    if (name.empty()) return false;
    std::u32string chars = decode(name);
    char32_t first = chars[0];
    bool first_ok = is_ascii_letter(first) || first == '_' || (first >= 0x80 && is_unicode_alphabetic(first));
    if (!first_ok) return false;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        char32_t c = chars[i];
        bool ok = is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_' ||
                  (c >= 0x80 && (is_unicode_alphabetic(c) || is_unicode_numeric(c)));
        if (!ok) return false;
    }
    return !parse_cell_ref(name).has_value();
}

bool is_ref_char(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '$' || c == ':'; }

}  // namespace

std::string column_letters(std::uint32_t col) {
    std::string out;
    std::uint64_t n = col;
    for (;;) {
        out.insert(out.begin(), static_cast<char>('A' + n % 26));
        if (n < 26) break;
        n = n / 26 - 1;
    }
    return out;
}

std::optional<std::uint32_t> column_from_letters(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : letters) {
        if (!is_ascii_letter(static_cast<unsigned char>(c))) return std::nullopt;
        char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        n = n * 26 + static_cast<std::uint32_t>(up - 'A' + 1);
    }
    if (n < 1 || n > kSheetCols) return std::nullopt;
    return n - 1;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_ref(std::string_view text) {
    std::string_view s = trim_white_space(text);
    std::size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    std::size_t letters_start = i;
    while (i < s.size() && is_ascii_letter(static_cast<unsigned char>(s[i]))) ++i;
    auto col = column_from_letters(s.substr(letters_start, i - letters_start));
    if (!col) return std::nullopt;
    if (i < s.size() && s[i] == '$') ++i;
    if (i >= s.size()) return std::nullopt;
    std::uint64_t row = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (!is_ascii_digit(static_cast<unsigned char>(s[j]))) return std::nullopt;
        row = row * 10 + static_cast<std::uint64_t>(s[j] - '0');
        if (row > 0xFFFFFFFFULL) return std::nullopt;
    }
    if (row < 1 || row > kSheetRows) return std::nullopt;
    return std::make_pair(static_cast<std::uint32_t>(row - 1), *col);
}

std::string cell_ref_a1(std::uint32_t row, std::uint32_t col) {
    return column_letters(col) + std::to_string(std::uint64_t{row} + 1);
}

std::string cell_addr_a1(const CellAddr& addr) {
    std::string out;
    if (addr.col_abs) out += '$';
    out += column_letters(addr.col);
    if (addr.row_abs) out += '$';
    out += std::to_string(std::uint64_t{addr.row} + 1);
    return out;
}

std::string range_ref_a1(const CellRange& range) {
    std::string out = cell_ref_a1(range.first_row, range.first_col);
    if (!range.is_single_cell()) out += ":" + cell_ref_a1(range.last_row, range.last_col);
    return out;
}

std::string range_ref_absolute(const CellRange& range) {
    auto abs_cell = [](std::uint32_t row, std::uint32_t col) {
        return "$" + column_letters(col) + "$" + std::to_string(std::uint64_t{row} + 1);
    };
    std::string out = abs_cell(range.first_row, range.first_col);
    if (!range.is_single_cell()) out += ":" + abs_cell(range.last_row, range.last_col);
    return out;
}

std::optional<CellRange> parse_range_ref(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto cell = parse_cell_ref(text);
        if (!cell) return std::nullopt;
        return CellRange::cell(cell->first, cell->second);
    }
    auto a = parse_cell_ref(text.substr(0, colon));
    auto b = parse_cell_ref(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    return CellRange{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first),
                     std::max(a->second, b->second)};
}

SheetQualifiedText split_sheet_qualified(std::string_view text) {
    SheetQualifiedText out;
    std::string_view reference = text;
    if (const std::size_t bang = text.rfind('!'); bang != std::string_view::npos) {
        const std::string_view name = text.substr(0, bang);
        reference = text.substr(bang + 1);
        std::string unquoted;
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            const std::string_view inner = name.substr(1, name.size() - 2);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                unquoted += inner[i];
                if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
            }
        } else {
            unquoted = std::string(name);
        }
        out.sheet = std::move(unquoted);
    }
    out.reference.reserve(reference.size());
    for (const char ch : reference)
        if (ch != '$') out.reference += ch;
    return out;
}

std::string quote_sheet_name(std::string_view name) {
    bool bare = is_bare_sheet_name(name);
    if (!bare && !name.empty() && name[0] == '[') {
        std::size_t close = name.find(']');
        if (close != std::string_view::npos) {
            std::string_view rest = name.substr(close + 1);
            bare = rest.empty() || is_bare_sheet_name(rest);
        }
    }
    if (bare) return std::string(name);
    std::string out = "'";
    for (char c : name) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::optional<std::vector<CellRange>> parse_range_list(std::string_view text) {
    std::vector<CellRange> ranges;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",; ", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = trim_white_space(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        std::size_t bang = piece.rfind('!');
        if (bang != std::string_view::npos) piece = piece.substr(bang + 1);
        std::string cleaned;
        for (char c : piece)
            if (c != '$') cleaned += c;
        auto range = parse_range_ref(cleaned);
        if (!range) return std::nullopt;
        ranges.push_back(*range);
    }
    if (ranges.empty()) return std::nullopt;
    return ranges;
}

std::string range_list_text(std::span<const CellRange> ranges) {
    std::string out;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i) out += ',';
        out += range_ref_a1(ranges[i]);
    }
    return out;
}

std::optional<RefPart> split_ref_part(std::string_view side) {
    RefPart part;
    std::size_t i = 0;
    std::string s;
    for (char c : side)
        if (c != '$') s += c;
    while (i < s.size() && is_ascii_letter(static_cast<unsigned char>(s[i]))) ++i;
    if (i < 1 || i > 3) return std::nullopt;
    std::size_t digits_start = i;
    while (i < s.size() && is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == digits_start || i != s.size() || s[digits_start] == '0') return std::nullopt;
    part.letters = s.substr(0, digits_start);
    part.digits = s.substr(digits_start);
    return part;
}

std::optional<RefToggle> toggle_ref_mode(std::string_view text, std::size_t cursor) {
    std::u32string chars = decode(text);
    std::size_t stop = std::min(cursor, chars.size());
    std::size_t start = stop;
    while (start > 0 && is_ref_char(chars[start - 1])) --start;
    std::size_t end = stop;
    while (end < chars.size() && is_ref_char(chars[end])) ++end;
    if (start == end) return std::nullopt;
    if (end < chars.size() && chars[end] == '(') return std::nullopt;
    if (start > 0) {
        char32_t before = chars[start - 1];
        if (is_unicode_alphabetic(before) || is_unicode_numeric(before) || before == '_' || before == '.')
            return std::nullopt;
    }
    std::string token = encode(std::u32string_view(chars).substr(start, end - start));
    std::vector<std::string_view> sides;
    std::size_t from = 0;
    for (;;) {
        std::size_t colon = token.find(':', from);
        sides.push_back(std::string_view(token).substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (sides.size() > 2) return std::nullopt;
    std::vector<RefPart> parts;
    for (std::string_view side : sides) {
        auto part = split_ref_part(side);
        if (!part) return std::nullopt;
        parts.push_back(std::move(*part));
    }
    std::string_view first = sides[0];
    bool col_abs = !first.empty() && first[0] == '$';
    std::size_t lead = first.find_first_not_of('$');
    bool row_abs = lead != std::string_view::npos && first.find('$', lead) != std::string_view::npos;
    bool new_col_abs = !col_abs;
    bool new_row_abs = new_col_abs != row_abs;

    std::string rewritten;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) rewritten += ':';
        if (new_col_abs) rewritten += '$';
        rewritten += parts[i].letters;
        if (new_row_abs) rewritten += '$';
        rewritten += parts[i].digits;
    }
    RefToggle result;
    result.text = encode(std::u32string_view(chars).substr(0, start)) + rewritten +
                  encode(std::u32string_view(chars).substr(end));
    result.cursor = start + utf8_char_count(rewritten);
    return result;
}

std::string cell_addr_debug(const CellAddr& addr) {
    return "CellAddr { row: " + std::to_string(addr.row) + ", col: " + std::to_string(addr.col) +
           ", row_abs: " + (addr.row_abs ? "true" : "false") + ", col_abs: " + (addr.col_abs ? "true" : "false") +
           " }";
}

std::ostream& operator<<(std::ostream& out, const CellAddr& addr) { return out << cell_addr_debug(addr); }

std::ostream& operator<<(std::ostream& out, const CellRange& range) {
    return out << "CellRange { first_row: " << range.first_row << ", first_col: " << range.first_col
               << ", last_row: " << range.last_row << ", last_col: " << range.last_col << " }";
}

}  // namespace zorv::sheet
