// Option parser: one pass over the arguments, long options with an optional
// "=value", the ten one-letter short forms, and "--" ending the options.
#include "app/cli/args.h"

#include <algorithm>
#include <cstdlib>

#include "io/text/utf8.h"

namespace zorv::app {

namespace {

// The one-letter short forms, the same for every command.
std::optional<std::string_view> short_form_name(char letter) {
    switch (letter) {
        case 'd': return "out";
        case 'f': return "format";
        case 'h': return "help";
        case 'o': return "output";
        case 'p': return "password";
        case 'q': return "quiet";
        case 'r': return "range";
        case 's': return "sheet";
        case 't': return "to";
        case 'w': return "width";
        default: return std::nullopt;
    }
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Result<ParsedArgs> parse_cli_options(const std::vector<std::string>& args, const OptionSpec& accepted) {
    ParsedArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Negative numbers (-5, -.5, -2e3) are values, not options.
        if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.') {
            parsed.positional.push_back(arg);
            continue;
        }

        std::string name;
        std::optional<std::string> inline_value;
        bool is_short = false;
        if (arg[1] == '-') {
            std::string_view rest = std::string_view(arg).substr(2);
            std::size_t eq = rest.find('=');
            if (eq == std::string_view::npos) {
                name = rest;
            } else {
                name = rest.substr(0, eq);
                inline_value = std::string(rest.substr(eq + 1));
            }
        } else {
            std::optional<std::string_view> long_name;
            if (arg.size() == 2) long_name = short_form_name(arg[1]);
            if (!long_name) return make_error("unknown option '" + arg + "'");
            name = *long_name;
            is_short = true;
        }

        // Consumes the value of a valued option: inline, else the next argument.
        auto take_value = [&](std::string_view shown_name) -> Result<std::string> {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size())
                return make_error("option '--" + std::string(shown_name) + "' needs a value");
            return args[++i];
        };

        if (name == "help") {
            if (inline_value) return make_error("option '--help' takes no value");
            parsed.options.push_back({"help", std::nullopt});
            continue;
        }
        if (name == "password-env" && !is_short && contains(accepted.valued, "password") &&
            !contains(accepted.valued, "password-env")) {
            std::string variable = ZORV_TRY(take_value("password-env"));
            const char* value = std::getenv(variable.c_str());
            if (value == nullptr || !io::utf8_valid(value))
                return make_error("environment variable '" + variable + "' is not set");
            parsed.options.push_back({"password", std::string(value)});
            continue;
        }
        if (contains(accepted.valued, name)) {
            std::string value = ZORV_TRY(take_value(name));
            parsed.options.push_back({name, std::move(value)});
            continue;
        }
        if (contains(accepted.flags, name)) {
            if (inline_value) return make_error("option '--" + name + "' takes no value");
            parsed.options.push_back({name, std::nullopt});
            continue;
        }
        return make_error("unknown option '" + arg + "'");
    }
    return parsed;
}

bool has_option(const ParsedArgs& args, std::string_view name) {
    return std::any_of(args.options.begin(), args.options.end(),
                       [&](const ParsedOption& option) { return option.name == name; });
}

std::optional<std::string> option_value(const ParsedArgs& args, std::string_view name) {
    for (auto it = args.options.rbegin(); it != args.options.rend(); ++it)
        if (it->name == name) return it->value;
    return std::nullopt;
}

}  // namespace zorv::app
