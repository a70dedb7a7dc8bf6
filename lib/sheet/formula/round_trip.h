// The check that a formula means the same after it is printed and read back,
// in every printed form a reader takes in again: what a save and reopen, or
// an edit in the formula bar, does to it. Tests and the fuzzer call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::sheet {

// Reads `text` with `decimal_sep` (',' or '.'); when it parses, prints the tree
// in the plain, spreadsheet-file, display (dot and comma conventions, both
// list separators) and R1C1 forms and reads each print back. Nothing when
// the text does not parse or every print reads back as the same tree;
// otherwise a description of the first form that does not.
std::optional<std::string> formula_round_trip_check(std::string_view text, char decimal_sep);

}  // namespace zorv::sheet
