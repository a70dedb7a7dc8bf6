// Shared strings (one entry per si, empty si included so indexes stay aligned,
// at most five million) and the persons of threaded comments.
#include "io/xlsx/read/shared_strings.h"

#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/read/rich_text_read.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

namespace {

constexpr std::string_view kPersonRelType = "/office/2017/10/relationships/person";

}  // namespace

SharedStringTable parse_shared_strings(std::string_view text, const sheet::Theme& theme) {
    SharedStringTable table;
    const auto colors = theme_color_array(theme);
    XmlReader reader{xml_without_bom(text)};
    while (table.texts.size() < kMaxSharedStrings) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (auto* start = std::get_if<XmlStart>(&event)) {
            if (xml_local_name(start->name) != "si") continue;
            RichTextRead item = read_rich_text_runs(reader, colors);
            table.texts.push_back(item.text.empty() ? sheet::empty_shared_text()
                                                    : sheet::make_shared_text(std::move(item.text)));
            table.runs.push_back(item.runs ? std::make_shared<const sheet::RichRuns>(std::move(*item.runs))
                                           : nullptr);
        } else if (auto* empty = std::get_if<XmlEmpty>(&event)) {
            if (xml_local_name(empty->name) != "si") continue;
            table.texts.push_back(sheet::empty_shared_text());
            table.runs.push_back(nullptr);
        }
    }
    return table;
}

Result<SharedStringTable> read_shared_strings(const ZipArchive& archive, const sheet::Theme& theme) {
    const auto text = ZORV_TRY(zip_read_optional_text(archive, "xl/sharedStrings.xml"));
    if (!text) return SharedStringTable{};
    return parse_shared_strings(*text, theme);
}

Result<PersonMap> read_persons(const ZipArchive& archive, const std::map<std::string, Relationship>& workbook_relationships) {
    PersonMap persons;
    const Relationship* found = nullptr;
    for (const auto& [id, rel] : workbook_relationships)
        if (rel.type.ends_with(kPersonRelType)) { found = &rel; break; }
    if (!found) return persons;
    const auto text = ZORV_TRY(zip_read_optional_text(archive, resolve_part_target("xl", found->target)));
    if (!text) return persons;
    XmlReader reader{xml_without_bom(*text)};
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        if (xml_local_name(name) != "person") continue;
        auto id = xml_attr(attrs, "id");
        if (!id) continue;
        for (char& c : *id)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        std::string display = xml_attr(attrs, "displayName").value_or("");
        // Cut to 255 Unicode scalar values, not bytes.
        std::size_t chars = 0, pos = 0;
        while (pos < display.size() && chars < 255) {
            ++pos;
            while (pos < display.size() && (static_cast<unsigned char>(display[pos]) & 0xC0) == 0x80) ++pos;
            ++chars;
        }
        display.resize(pos);
        persons[*id] = std::move(display);
    }
    return persons;
}

}  // namespace zorv::io
