// External link parts. An entry exists for every externalReference, empty when
// its part cannot be found, so that formula book numbers stay aligned.
#include "io/xlsx/read/external_links.h"

#include <algorithm>

#include "io/package/relationships.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xml/xml_reader.h"
#include "sheet/addr/addr.h"
#include "sheet/formula/tokenizer.h"

namespace zorv::io {

namespace {

sheet::Value cached_value(std::string_view type, const std::string& text) {
    if (type == "b") {
        const std::string_view t = trim_ws(text);
        return sheet::Value::boolean(t == "1" || t == "true");
    }
    if (type == "e")
        return sheet::Value::error(sheet::error_code_from_text(trim_ws(text)).value_or(sheet::CellError::Na));
    if (type == "s" || type == "str" || type == "inlineStr") return sheet::Value::text(std::string_view(text));
    if (auto number = parse_decimal(trim_ws(text))) return sheet::Value::number(*number);
    return sheet::Value::empty();
}

}  // namespace

std::vector<std::string> external_reference_ids(std::string_view workbook_text) {
    workbook_text = xml_without_bom(workbook_text);
    std::vector<std::string> ids;
    XmlReader reader{workbook_text};
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        if (xml_local_name(name) == "externalReference") ids.push_back(relationship_id(attrs));
    }
    return ids;
}

Result<XlsxExternalLink> read_external_link(const ZipArchive& archive,
                                            const std::map<std::string, std::string>& rel_targets, std::string_view id) {
    XlsxExternalLink link;
    auto target = rel_targets.find(std::string(id));
    if (target == rel_targets.end()) return link;
    const std::string part = resolve_part_target("xl", target->second);
    std::map<std::string, std::string> part_rels;
    if (auto rels = ZORV_TRY(zip_read_optional_text(archive, rels_part_name(part)))) part_rels = parse_rels_targets(*rels);
    const auto text = ZORV_TRY(zip_read_optional_text(archive, part));
    if (!text) return link;
    std::string_view body = xml_without_bom(*text);
    XmlReader reader{body};
    std::uint64_t sheet_position = 0;
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const bool is_start = std::holds_alternative<XmlStart>(event);
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const std::string_view local = xml_local_name(name);
        if (local == "externalBook") {
            if (auto rel = part_rels.find(relationship_id(attrs)); rel != part_rels.end()) link.book_path = rel->second;
        } else if (local == "sheetName") {
            link.sheet_names.push_back(xml_attr(attrs, "val").value_or(""));
        } else if (local == "definedName") {
            ExternalName entry;
            if (auto sid = xml_attr(attrs, "sheetId")) entry.sheet_id = parse_unsigned_u64(trim_ws(*sid));
            entry.name = xml_attr(attrs, "name").value_or("");
            entry.refers_to = xml_attr(attrs, "refersTo").value_or("");
            link.names.push_back(std::move(entry));
        } else if (local == "sheetData") {
            sheet_position = 0;
            if (auto sid = xml_attr(attrs, "sheetId")) sheet_position = parse_unsigned_u64(trim_ws(*sid)).value_or(0);
        } else if (local == "cell") {
            auto ref = xml_attr(attrs, "r");
            auto pos = ref ? sheet::parse_cell_ref(*ref) : std::nullopt;
            const std::string type = xml_attr(attrs, "t").value_or("");
            if (!is_start) continue;
            std::optional<std::string> value_text;
            int depth = 1;
            while (depth > 0) {
                XmlEvent inner = xml_next_event(reader);
                if (std::holds_alternative<XmlEof>(inner)) break;
                if (auto* s = std::get_if<XmlStart>(&inner)) {
                    if (xml_local_name(s->name) == "v") value_text = xml_read_text(reader);
                    else ++depth;
                } else if (auto* e = std::get_if<XmlEmpty>(&inner)) {
                    if (xml_local_name(e->name) == "v") value_text = std::string();
                } else if (std::holds_alternative<XmlEnd>(inner)) {
                    --depth;
                }
            }
            if (!pos || !value_text) continue;
            const std::uint64_t limit = std::max<std::uint64_t>(256, link.sheet_names.size());
            if (sheet_position > limit) continue;
            if (link.cached.size() < sheet_position + 1) link.cached.resize(sheet_position + 1);
            link.cached[sheet_position][*pos] = cached_value(type, *value_text);
        }
    }
    if (link.cached.size() < link.sheet_names.size()) link.cached.resize(link.sheet_names.size());
    return link;
}

}  // namespace zorv::io
