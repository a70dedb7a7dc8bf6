// Answers about a formula while it is being typed: the partial name to complete,
// the call and argument under the cursor, and where its cell references are.
// The text usually does not parse yet, so these scan it with simple rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/function_names.h"

namespace zorv::sheet {

// One cell reference found in formula text.
struct RefSpan {
    std::optional<std::string> sheet;  // as written, without the quotes of a quoted name
    std::size_t start = 0;             // byte offset of the sheet name (or its quote) or the cell
    std::size_t end = 0;               // byte offset just after the reference
    CellRange range;                   // first never greater than last

    bool operator==(const RefSpan&) const = default;
};

// The function whose argument list is open at the end of the text, and the
// 0-based argument being typed in it.
struct ActiveCall {
    std::optional<FunctionId> func;
    std::size_t arg_index = 0;

    bool operator==(const ActiveCall&) const = default;
};

// The partial name at the end of "=..." text, for the completion list; nothing
// inside an open text literal or when the word does not start with a letter.
std::optional<std::string_view> formula_trailing_word(std::string_view text);

// The functions whose canonical name, or one of whose other names, starts with
// the trailing word of the text (letter case ignored): those found by their
// canonical name first, each group in the order of canonical names; empty
// when there is no trailing word.
std::vector<FunctionId> formula_function_completions(std::string_view text);

// The innermost known function still open at the end of "=..." text. `separator`
// and ";" both count as argument separators; names the table does not know
// are passed over.
ActiveCall formula_active_call(std::string_view text, char separator);

// The A1 cell and range references of "=..." text, in text order. Whole
// columns and rows are not read.
std::vector<RefSpan> formula_reference_spans(std::string_view text);

// Reads text[start, position) as a cell and, when ":" and a second cell follow,
// the rectangle of both, moving `position` past the second cell.
std::optional<CellRange> range_text_at(std::string_view text, std::size_t start,
                                       std::size_t& position);

// True when the text would be read as a cell reference: an A1 address, or one
// of R, C, Rn, Cn, RC, RnC, RCn, RnCn in any letter case.
bool name_looks_like_reference(std::string_view text);

}  // namespace zorv::sheet
