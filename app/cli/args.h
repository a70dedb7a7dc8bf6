// Option parser shared by every command: splits the arguments after the
// command word into positional arguments and (name, value) option pairs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zorv::app {

struct OptionSpec {
    std::vector<std::string> valued;  // long names of options that take a value
    std::vector<std::string> flags;   // long names of options without a value
};

struct ParsedOption {
    std::string name;  // always the long name, also when the short form was typed
    std::optional<std::string> value;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<ParsedOption> options;  // in the order typed, repeats included
};

// Gives the parsed arguments or the message of the first error.
Result<ParsedArgs> parse_cli_options(const std::vector<std::string>& args, const OptionSpec& accepted);

bool has_option(const ParsedArgs& args, std::string_view name);
// The value of the last occurrence of the option; none when absent or valueless.
std::optional<std::string> option_value(const ParsedArgs& args, std::string_view name);

}  // namespace zorv::app
