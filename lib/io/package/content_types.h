// The content types of a package from [Content_Types].xml, and the lookup of a
// part's type: its override, else the default for its extension.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace zorv::io {

struct ContentTypes {
    std::unordered_map<std::string, std::string> overrides;  // ASCII-lower-cased part name, no leading "/"
    std::unordered_map<std::string, std::string> defaults;   // ASCII-lower-cased extension
};

ContentTypes parse_content_types(std::string_view text);

// The override, else the default for the extension, else "application/octet-stream".
std::string content_type_for_part(const ContentTypes& types, std::string_view part_name);

}  // namespace zorv::io
