// Wildcard expansion of file arguments, done by the program on every system
// because the Windows shell leaves "*" and "?" to the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zorv::app {

struct ListingEntry {
    std::string name;
    bool is_folder = false;
    bool is_link = false;       // a symbolic link or other name standing for another
    bool name_is_valid = true;  // false when the name is not valid UTF-8
};

// One or more paths for a FILE argument: the argument itself unless its file
// name holds a wildcard and nothing exists at the path typed.
Result<std::vector<std::string>> expand_file_argument(std::string_view argument);

// Paths of the listing's entries whose names match the pattern, in listing order.
std::vector<std::string> expand_wildcards(const std::vector<ListingEntry>& listing, std::string_view pattern,
                                          std::string_view folder_part);

// Case-insensitive match with "?" (one character) and "*" (any run), anchored at both ends.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace zorv::app
