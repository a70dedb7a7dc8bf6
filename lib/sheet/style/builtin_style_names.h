// The built-in cell styles by their number in the spreadsheet file formats
// (the builtinId of a cell style), and the recognition of a style name met in
// a file as one of them, whatever its letter case, blanks or prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::sheet {

// The English name of built-in style `id` (0 "Normal", 3 "Comma", 16
// "Heading 1", 29 "Accent1", 53 "Explanatory Text"); none for numbers
// without a fixed name (1 and 2 are the outline level styles, numbered per level).
std::optional<std::string> builtin_style_name(uint16_t id);

struct StyleNameRef {
    std::string name;
    bool builtin = false;
    uint16_t builtin_id = 0;  // meaningful only when builtin
    bool operator==(const StyleNameRef&) const = default;
};

// Decides whether a style named `name` (with the file's built-in number, if
// it gave one) is a built-in style. A known number wins over the name; else
// the trimmed name, less an "Excel Built-in " prefix, is compared with the
// built-in names ignoring ASCII case. Anything else is a custom style and
// keeps its name exactly as given.
StyleNameRef cell_style_from_name(std::string_view name, std::optional<uint16_t> builtin_id);

}  // namespace zorv::sheet
