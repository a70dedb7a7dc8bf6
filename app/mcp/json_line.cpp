// JSON lines: the nesting limit is checked before parsing so a hostile line of
// brackets cannot exhaust the stack or memory; fault texts name line and column.
#include "app/mcp/json_line.h"

#include <cstdio>

namespace zorv::app {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxNesting = 128;

// The 1-based byte column where nesting first goes deeper than allowed, or 0.
std::size_t too_deep_column(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return 0;
}

std::string fault_text(const json::parse_error& error) {
    std::string what = error.what();
    unsigned long line = 1, column = error.byte;
    std::string description = what;
    std::size_t at = what.find("parse error at line ");
    if (at != std::string::npos) {
        unsigned long l = 0, c = 0;
        if (std::sscanf(what.c_str() + at, "parse error at line %lu, column %lu", &l, &c) == 2) {
            line = l;
            column = c;
        }
        std::size_t colon = what.find(": ", at);
        if (colon != std::string::npos) description = what.substr(colon + 2);
    }
    return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

Result<json> parse_json_line(std::string_view text) {
    if (std::size_t column = too_deep_column(text); column != 0)
        return make_error("nesting deeper than 128 levels at line 1 column " + std::to_string(column));
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        return make_error(fault_text(error));
    } catch (const std::exception& error) {
        return make_error(std::string(error.what()) + " at line 1 column 1");
    }
}

std::string compact_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace zorv::app
