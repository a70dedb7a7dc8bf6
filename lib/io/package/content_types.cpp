// [Content_Types].xml: Override entries by part name and Default entries by
// extension, both compared in ASCII lower case.
#include "io/package/content_types.h"

#include "io/xml/xml_reader.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

std::string_view without_leading_slashes(std::string_view name) {
    while (name.starts_with("/")) name.remove_prefix(1);
    return name;
}

}  // namespace

ContentTypes parse_content_types(std::string_view text) {
    ContentTypes types;
    text = xml_without_bom(text);
    XmlReader reader{text};
    for (;;) {
        const XmlEvent ev = xml_next_event(reader);
        if (ev.index() == 4) break;
        const std::optional<XmlStart> opening = xml_element_opening(ev);
        if (!opening) continue;
        const auto [name, attrs] = *opening;
        const std::string_view local = xml_local_name(name);
        auto content_type = xml_attr(attrs, "ContentType");
        if (!content_type) continue;
        if (local == "Override") {
            if (auto part = xml_attr(attrs, "PartName"))
                types.overrides.emplace(sheet::ascii_lowered(without_leading_slashes(*part)), std::move(*content_type));
        } else if (local == "Default") {
            if (auto extension = xml_attr(attrs, "Extension"))
                types.defaults.emplace(sheet::ascii_lowered(*extension), std::move(*content_type));
        }
    }
    return types;
}

std::string content_type_for_part(const ContentTypes& types, std::string_view part_name) {
    const std::string lower = sheet::ascii_lowered(without_leading_slashes(part_name));
    if (auto found = types.overrides.find(lower); found != types.overrides.end()) return found->second;
    const std::size_t dot = lower.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lower.substr(dot + 1);
    if (auto found = types.defaults.find(extension); found != types.defaults.end()) return found->second;
    return "application/octet-stream";
}

}  // namespace zorv::io
