// Built-in cell style names, numbered as the files number them.
#include "sheet/style/builtin_style_names.h"

#include <array>

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

// Empty where the number has no fixed name.
constexpr std::array<std::string_view, 54> kBuiltinNames = {
    "Normal",        "",              "",              "Comma",         "Currency",      "Percent",
    "Comma [0]",     "Currency [0]",  "Hyperlink",     "Followed Hyperlink", "Note",     "Warning Text",
    "Emphasis 1",    "Emphasis 2",    "Emphasis 3",    "Title",         "Heading 1",     "Heading 2",
    "Heading 3",     "Heading 4",     "Input",         "Output",        "Calculation",   "Check Cell",
    "Linked Cell",   "Total",         "Good",          "Bad",           "Neutral",       "Accent1",
    "20% - Accent1", "40% - Accent1", "60% - Accent1", "Accent2",       "20% - Accent2", "40% - Accent2",
    "60% - Accent2", "Accent3",       "20% - Accent3", "40% - Accent3", "60% - Accent3", "Accent4",
    "20% - Accent4", "40% - Accent4", "60% - Accent4", "Accent5",       "20% - Accent5", "40% - Accent5",
    "60% - Accent5", "Accent6",       "20% - Accent6", "40% - Accent6", "60% - Accent6", "Explanatory Text",
};

constexpr std::string_view kFilePrefix = "Excel Built-in ";

}  // namespace

std::optional<std::string> builtin_style_name(uint16_t id) {
    if (id >= kBuiltinNames.size() || kBuiltinNames[id].empty()) return std::nullopt;
    return std::string(kBuiltinNames[id]);
}

StyleNameRef cell_style_from_name(std::string_view name, std::optional<uint16_t> builtin_id) {
    std::string_view key = trim_white_space(name);
    if (key.size() >= kFilePrefix.size() && key.substr(0, kFilePrefix.size()) == kFilePrefix) {
        key.remove_prefix(kFilePrefix.size());
    }
    if (builtin_id) {
        if (auto known = builtin_style_name(*builtin_id)) return StyleNameRef{std::move(*known), true, *builtin_id};
    }
    // "Explanatory Text" (53) is compared last, after the numbers below it.
    for (uint16_t id = 0; id < kBuiltinNames.size(); ++id) {
        if (!kBuiltinNames[id].empty() && ascii_eq_nocase(key, kBuiltinNames[id])) {
            return StyleNameRef{std::string(kBuiltinNames[id]), true, id};
        }
    }
    return StyleNameRef{std::string(name), false, 0};
}

}  // namespace zorv::sheet
