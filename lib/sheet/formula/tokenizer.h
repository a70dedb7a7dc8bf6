// Cutting formula text into tokens. Positions are byte offsets into the text
// the tokenizer was given (formula_from_text adds the offset of a leading "=").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

enum class TokenKind : std::uint8_t {
    Number = 0, Text = 1, Ident = 2, Sheet = 3, Error = 4, Op = 5, LParen = 6, RParen = 7,
    Comma = 8, Semicolon = 9, Backslash = 10, LBrace = 11, RBrace = 12, AtSign = 13,
    Spill = 14, Colon = 15, Space = 16, Bracket = 17, End = 18,
};

struct FormulaToken {
    TokenKind kind = TokenKind::End;
    double number = 0;            // Number
    std::string text;             // Text, Ident, Sheet, Op, Bracket content
    std::optional<std::string> table;  // Bracket: the word right before it
    CellError error = CellError::Ref;  // Error
    std::size_t pos = 0;
};

// The tokens of a formula body (no leading "="), ending with End. The decimal
// separator is ',' when `decimal_sep` is ','; any other char stands for '.'.
std::variant<std::vector<FormulaToken>, ParseError> formula_tokenize(std::string_view text,
                                                                     char decimal_sep);

// One number starting at `pos`: the value and the position after it.
struct LexedNumber {
    double value = 0;
    std::size_t end = 0;
};
std::variant<LexedNumber, ParseError> lex_number(std::string_view text, std::size_t pos,
                                                 char decimal_sep);

// A word without the prefixes files put before newer function names and
// parameters ("_xlfn.", "_xlws.", "_xlpm.", "_xleta."), ASCII case ignored.
std::string_view strip_file_prefixes(std::string_view word);

// The error code of an error text ("#n/a" gives Na); nothing for any other text.
std::optional<CellError> error_code_from_text(std::string_view text);

}  // namespace zorv::sheet
