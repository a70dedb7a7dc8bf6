// The formula tokenizer: numbers with the caller's decimal separator, strings,
// words with their file prefixes stripped, sheet names, error literals, brackets
// and the whitespace that acts as the intersection operator.
#include "sheet/formula/tokenizer.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::sheet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

ParseError error_at(std::string msg, std::size_t pos) { return ParseError{std::move(msg), pos}; }

// True when `text` begins with a character that starts a word.
bool starts_word(std::string_view text) {
    if (text.empty()) return false;
    std::size_t len = 0;
    char32_t c = utf8_decode_at(text, 0, len);
    if (c < 0x80) {
        char a = static_cast<char>(c);
        return is_ascii_letter(a) || a == '$' || a == '\\' || a == '_';
    }
    return is_unicode_alphabetic(c);
}

class Tokenizer {
public:
    Tokenizer(std::string_view text, char decimal_sep)
        : text_(text), dec_(decimal_sep == ',' ? ',' : '.') {}

    std::variant<std::vector<FormulaToken>, ParseError> run() {
        while (true) {
            skip_whitespace();
            if (pos_ >= text_.size()) {
                push(TokenKind::End, text_.size());
                return std::move(tokens_);
            }
            if (auto error = next_token()) return std::move(*error);
        }
    }

private:
    std::string_view text_;
    char dec_;
    std::size_t pos_ = 0;
    int brace_depth_ = 0;
    std::vector<FormulaToken> tokens_;
    std::size_t word_start_ = 0;  // start of the last Ident's text

    FormulaToken& push(TokenKind kind, std::size_t pos) {
        FormulaToken& t = tokens_.emplace_back();
        t.kind = kind;
        t.pos = pos;
        return t;
    }

    char32_t char_at(std::size_t pos, std::size_t& len) const {
        return utf8_decode_at(text_, pos, len);
    }

    bool last_is(TokenKind kind) const { return !tokens_.empty() && tokens_.back().kind == kind; }

    void skip_whitespace() {
        std::size_t start = pos_;
        while (pos_ < text_.size()) {
            std::size_t len = 0;
            char32_t c = char_at(pos_, len);
            if (!is_unicode_whitespace(c)) break;
            pos_ += len;
        }
        if (pos_ == start || brace_depth_ != 0 || tokens_.empty() || pos_ >= text_.size()) return;
        TokenKind last = tokens_.back().kind;
        // A spill mark ends an operand too: «A1# B1» intersects the spill
        // range with B1, as the printer writes such trees.
        bool after_operand = last == TokenKind::Ident || last == TokenKind::RParen ||
                             last == TokenKind::Bracket || last == TokenKind::Spill ||
                             (last == TokenKind::Number && tokens_.size() >= 2 &&
                              tokens_[tokens_.size() - 2].kind == TokenKind::Colon);
        if (!after_operand) return;
        std::size_t len = 0;
        char32_t next = char_at(pos_, len);
        bool isect = false;
        if (next == '(') isect = last != TokenKind::Ident;
        // "#" too: an error literal may stand where a reference was
        // («A1 #REF!» after the intersected cells were deleted).
        else if (next == '$' || next == '\\' || next == '_' || next == '\'' || next == '#')
            isect = true;
        else isect = (next < 0x80 && is_ascii_letter(static_cast<char>(next))) ||
                     (next >= 0x80 && is_unicode_alphabetic(next));
        if (isect) push(TokenKind::Space, start);
    }

    bool is_word_start(char32_t c) const {
        if (c < 0x80) {
            char a = static_cast<char>(c);
            return is_ascii_letter(a) || a == '$' || a == '\\' || a == '_';
        }
        return is_unicode_alphabetic(c);
    }

    // Inside braces "\\" separates array columns, so it ends a word there:
    // «{TRUE\\FALSE}» is two elements.
    bool is_word_char(char32_t c) const {
        if (c < 0x80) {
            char a = static_cast<char>(c);
            if (a == '\\') return brace_depth_ < 1;
            return is_ascii_letter(a) || is_digit(a) || a == '$' || a == '.' || a == '_';
        }
        return is_unicode_alphabetic(c) || is_unicode_numeric(c);
    }

    std::optional<ParseError> next_token() {
        const std::size_t start = pos_;
        const char c = text_[pos_];
        if (is_digit(c) || (c == dec_ && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]))) {
            auto lexed = lex_number(text_, pos_, dec_);
            if (auto* err = std::get_if<ParseError>(&lexed)) return *err;
            auto& num = std::get<LexedNumber>(lexed);
            push(TokenKind::Number, start).number = num.value;
            pos_ = num.end;
            return std::nullopt;
        }
        switch (c) {
        case '"': {
            std::string literal;
            if (!read_quoted('"', literal)) return error_at("unterminated string", text_.size());
            push(TokenKind::Text, start).text = std::move(literal);
            return std::nullopt;
        }
        case '\'': {
            std::string name;
            if (!read_quoted('\'', name))
                return error_at("unterminated quoted sheet name", text_.size());
            if (pos_ >= text_.size() || text_[pos_] != '!')
                return error_at("expected '!' after the sheet name", pos_);
            ++pos_;
            push(TokenKind::Sheet, start).text = std::move(name);
            return std::nullopt;
        }
        case '#':
            return hash_sign();
        case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%':
            push(TokenKind::Op, start).text = std::string(1, c);
            ++pos_;
            return std::nullopt;
        case '<':
        case '>': {
            std::string op(1, c);
            if (pos_ + 1 < text_.size()) {
                char n = text_[pos_ + 1];
                if (n == '=' || (c == '<' && n == '>')) op.push_back(n);
            }
            push(TokenKind::Op, start).text = op;
            pos_ += op.size();
            return std::nullopt;
        }
        case '(': push(TokenKind::LParen, start); ++pos_; return std::nullopt;
        case ')': push(TokenKind::RParen, start); ++pos_; return std::nullopt;
        case ',': push(TokenKind::Comma, start); ++pos_; return std::nullopt;
        case ';': push(TokenKind::Semicolon, start); ++pos_; return std::nullopt;
        case ':': push(TokenKind::Colon, start); ++pos_; return std::nullopt;
        case '@': push(TokenKind::AtSign, start); ++pos_; return std::nullopt;
        case '{': push(TokenKind::LBrace, start); ++brace_depth_; ++pos_; return std::nullopt;
        case '}': push(TokenKind::RBrace, start); --brace_depth_; ++pos_; return std::nullopt;
        case '[':
            return bracket();
        default:
            break;
        }
        if (c == '\\' && brace_depth_ >= 1) {
            push(TokenKind::Backslash, start);
            ++pos_;
            return std::nullopt;
        }
        std::size_t len = 0;
        char32_t ch = char_at(pos_, len);
        if (is_word_start(ch)) {
            word();
            return std::nullopt;
        }
        std::string shown;
        shown.append(text_.substr(pos_, len));
        return error_at("unexpected character '" + shown + "'", start);
    }

    // Reads a literal quoted with `quote` (pos_ at the opening quote); a doubled
    // quote stands for one. False when the text ends first.
    bool read_quoted(char quote, std::string& out) {
        std::size_t p = pos_ + 1;
        while (p < text_.size()) {
            if (text_[p] == quote) {
                if (p + 1 < text_.size() && text_[p + 1] == quote) {
                    out.push_back(quote);
                    p += 2;
                    continue;
                }
                pos_ = p + 1;
                return true;
            }
            out.push_back(text_[p]);
            ++p;
        }
        return false;
    }

    std::optional<ParseError> hash_sign() {
        const std::size_t start = pos_;
        // A spill mark touches the word before it.
        if (last_is(TokenKind::Ident) && word_end_ == start) {
            push(TokenKind::Spill, start);
            ++pos_;
            return std::nullopt;
        }
        static constexpr std::string_view kErrors[] = {"#DIV/0!", "#N/A", "#NAME?", "#NULL!",
            "#NUM!", "#REF!", "#VALUE!", "#CIRC!", "#SPILL!", "#CALC!"};
        std::string_view rest = text_.substr(pos_);
        for (std::size_t i = 0; i < std::size(kErrors); ++i) {
            if (ascii_starts_with_nocase(rest, kErrors[i])) {
                push(TokenKind::Error, start).error = static_cast<CellError>(i);
                pos_ += kErrors[i].size();
                return std::nullopt;
            }
        }
        return error_at("unknown error literal", start);
    }

    std::optional<ParseError> bracket() {
        const std::size_t open = pos_;
        std::optional<std::string> table;
        std::size_t token_pos = open;
        if (last_is(TokenKind::Ident) && word_end_ == open) {
            table = std::move(tokens_.back().text);
            token_pos = tokens_.back().pos;
            tokens_.pop_back();
        }
        int depth = 0;
        std::size_t p = open;
        std::size_t close = std::string_view::npos;
        while (p < text_.size()) {
            char ch = text_[p];
            if (ch == '\'') {
                p += 2;
                continue;
            }
            if (ch == '[') ++depth;
            else if (ch == ']' && --depth == 0) {
                close = p;
                break;
            }
            ++p;
        }
        if (close == std::string_view::npos) return error_at("missing ']'", open);
        std::string content(text_.substr(open + 1, close - open - 1));
        pos_ = close + 1;
        if (table) {
            FormulaToken& t = push(TokenKind::Bracket, token_pos);
            t.text = std::move(content);
            t.table = std::move(table);
            return std::nullopt;
        }
        // An external book prefix: «[1]Sheet1!A1», «[0]!Name».
        std::size_t w = pos_;
        while (w < text_.size()) {
            std::size_t len = 0;
            char32_t ch = char_at(w, len);
            bool ok = ch < 0x80 ? (is_ascii_letter(static_cast<char>(ch)) ||
                                   is_digit(static_cast<char>(ch)) || ch == '_' || ch == '.')
                                : (is_unicode_alphabetic(ch) || is_unicode_numeric(ch));
            if (!ok) break;
            w += len;
        }
        if (w < text_.size() && text_[w] == '!') {
            std::string word(text_.substr(pos_, w - pos_));
            pos_ = w + 1;
            if (content == "0") {
                if (!word.empty()) push(TokenKind::Sheet, open).text = std::move(word);
            } else {
                push(TokenKind::Sheet, open).text = "[" + content + "]" + word;
            }
            return std::nullopt;
        }
        push(TokenKind::Bracket, open).text = std::move(content);
        return std::nullopt;
    }

    std::size_t word_end_ = std::string_view::npos;  // end of the last Ident's text

    void word() {
        const std::size_t start = pos_;
        std::size_t p = pos_;
        while (p < text_.size()) {
            std::size_t len = 0;
            char32_t ch = char_at(p, len);
            if (!is_word_char(ch)) break;
            p += len;
        }
        std::string_view w = text_.substr(start, p - start);
        pos_ = p;
        w = strip_file_prefixes(w);
        if (pos_ < text_.size() && text_[pos_] == '!') {
            ++pos_;
            push(TokenKind::Sheet, start).text = std::string(w);
            return;
        }
        push(TokenKind::Ident, start).text = std::string(w);
        word_end_ = p;
    }
};

}  // namespace

std::variant<LexedNumber, ParseError> lex_number(std::string_view text, std::size_t pos,
                                                 char decimal_sep) {
    const char dec = decimal_sep == ',' ? ',' : '.';
    const std::size_t start = pos;
    std::string digits;
    std::size_t p = pos;
    while (p < text.size() && is_digit(text[p])) digits.push_back(text[p++]);
    if (p < text.size() && text[p] == dec) {
        if (p + 1 < text.size() && is_digit(text[p + 1])) {
            digits.push_back('.');
            ++p;
            while (p < text.size() && is_digit(text[p])) digits.push_back(text[p++]);
        } else if (dec == '.' && !digits.empty()) {
            ++p;  // "5." is 5
        }
    }
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t q = p + 1;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) exponent.push_back(text[q++]);
        if (q < text.size() && is_digit(text[q])) {
            while (q < text.size() && is_digit(text[q])) exponent.push_back(text[q++]);
            digits += exponent;
            p = q;
        }
    }
    double value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars refuses both ends of the range; strtod in the C locale tells
        // an underflow (rounds to 0) from an overflow (infinity).
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        value = strtod_l(digits.c_str(), nullptr, c_locale);
        ec = std::errc();
        end = digits.data() + digits.size();
    }
    // A number beyond the double range (1E400) is refused: a tree holds finite
    // numbers only, so that every tree prints.
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return ParseError{"invalid number", start};
    return LexedNumber{value, p};
}

std::string_view strip_file_prefixes(std::string_view word) {
    // Every prefix is taken off, in any order and however often it repeats,
    // so what remains never starts with one and prints back as it reads. A
    // prefix stays when what follows it would not read as a word by itself
    // («_xlfn.2» is a name, not the number 2).
    static constexpr std::string_view kPrefixes[] = {"_xlfn.", "_xlws.", "_xlpm.", "_xleta."};
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (std::string_view prefix : kPrefixes) {
            if (word.size() > prefix.size() && ascii_starts_with_nocase(word, prefix) &&
                starts_word(word.substr(prefix.size()))) {
                word.remove_prefix(prefix.size());
                stripped = true;
            }
        }
    }
    return word;
}

std::optional<CellError> error_code_from_text(std::string_view text) {
    static constexpr std::string_view kErrors[] = {"#DIV/0!", "#N/A", "#NAME?", "#NULL!",
        "#NUM!", "#REF!", "#VALUE!", "#CIRC!", "#SPILL!", "#CALC!", "#CONNECT!"};
    for (std::size_t i = 0; i < std::size(kErrors); ++i) {
        if (ascii_eq_nocase(text, kErrors[i]))
            return static_cast<CellError>(i);
    }
    return std::nullopt;
}

std::variant<std::vector<FormulaToken>, ParseError> formula_tokenize(std::string_view text,
                                                                     char decimal_sep) {
    return Tokenizer(text, decimal_sep).run();
}

}  // namespace zorv::sheet
