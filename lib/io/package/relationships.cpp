// Relationships parts are read with the pull parser by local name, so prefixed
// elements and a byte-order mark do not matter; malformed elements are skipped.
#include "io/package/relationships.h"

#include "io/xml/xml_escape.h"
#include "io/xml/xml_reader.h"

namespace zorv::io {

namespace {

constexpr std::size_t kMaxTargetBytes = 8192;

std::vector<std::string_view> split_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return segments;
}

std::string join_segments(const std::vector<std::string_view>& segments, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < segments.size(); ++i) {
        if (!out.empty()) out.push_back('/');
        out.append(segments[i]);
    }
    return out;
}

// Calls visit(relationship) for each usable Relationship element in document order.
template <typename Visit>
void walk_relationships(std::string_view text, Visit visit) {
    text = xml_without_bom(text);
    XmlReader reader{text};
    for (;;) {
        const XmlEvent ev = xml_next_event(reader);
        if (ev.index() == 4) return;
        const std::optional<XmlStart> opening = xml_element_opening(ev);
        if (!opening) continue;
        const auto [name, attrs] = *opening;
        if (xml_local_name(name) != "Relationship") continue;
        auto id = xml_attr(attrs, "Id");
        auto target = xml_attr(attrs, "Target");
        if (!id || !target || target->size() > kMaxTargetBytes) continue;
        Relationship rel;
        rel.id = std::move(*id);
        rel.target = std::move(*target);
        rel.type = xml_attr(attrs, "Type").value_or("");
        rel.external = xml_attr(attrs, "TargetMode") == std::optional<std::string>("External");
        visit(std::move(rel));
    }
}

}  // namespace

std::map<std::string, Relationship> parse_relationships(std::string_view text) {
    std::map<std::string, Relationship> out;
    walk_relationships(text, [&](Relationship rel) {
        std::string id = rel.id;
        out.insert_or_assign(std::move(id), std::move(rel));
    });
    return out;
}

std::map<std::string, std::string> parse_rels_targets(std::string_view text) {
    std::map<std::string, std::string> out;
    walk_relationships(text, [&](Relationship rel) { out.insert_or_assign(std::move(rel.id), std::move(rel.target)); });
    return out;
}

std::vector<Relationship> parse_rels_list(std::string_view text, std::string_view base_folder) {
    std::vector<Relationship> out;
    walk_relationships(text, [&](Relationship rel) {
        if (!rel.external) rel.target = resolve_part_target(base_folder, rel.target);
        out.push_back(std::move(rel));
    });
    return out;
}

std::string resolve_part_target(std::string_view base_folder, std::string_view target) {
    std::vector<std::string_view> segments;
    if (target.starts_with("/")) target.remove_prefix(1);
    else segments = split_segments(base_folder);
    for (std::string_view segment : split_segments(target)) {
        if (segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    return join_segments(segments);
}

std::string rels_part_name(std::string_view part_name) {
    const std::size_t slash = part_name.rfind('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(part_name) + ".rels";
    return std::string(part_name.substr(0, slash)) + "/_rels/" + std::string(part_name.substr(slash + 1)) + ".rels";
}

std::string_view part_folder(std::string_view part_name) {
    const std::size_t slash = part_name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash);
}

std::vector<Relationship> read_part_rels(const ZipArchive& archive, std::string_view part_name) {
    auto text = zip_read_text(archive, rels_part_name(part_name));
    if (!text.ok()) return {};
    return parse_rels_list(text.value(), part_folder(part_name));
}

std::string relative_part_path(std::string_view source_folder, std::string_view target) {
    const auto source = split_segments(source_folder);
    const auto dest = split_segments(target);
    std::size_t common = 0;
    while (common < source.size() && common < dest.size() && source[common] == dest[common]) ++common;
    std::string out;
    for (std::size_t i = common; i < source.size(); ++i) out.append(out.empty() ? ".." : "/..");
    const std::string rest = join_segments(dest, common);
    if (!rest.empty()) {
        if (!out.empty()) out.push_back('/');
        out.append(rest);
    }
    return out;
}

std::string write_relationship_element(std::string_view id, const KeptRelationship& rel,
                                       std::string_view source_folder) {
    const std::string target = relative_part_path(source_folder, rel.target);
    std::string out = "<Relationship Id=\"";
    out.append(xml_escape(id).str());  // ids can come from a read file: never written raw
    out.append("\" Type=\"");
    out.append(xml_escape(rel.type).str());
    out.append("\" Target=\"");
    out.append(xml_escape(target).str());
    out.append("\"/>");
    return out;
}

}  // namespace zorv::io
