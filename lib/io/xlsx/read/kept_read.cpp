// Gathering the kept record of an opened XLSX package. Parts are kept with
// their bytes and content type and everything they reach; the elements of the
// workbook part that point at kept parts are kept as text, with the root's
// prefixed namespace declarations they need to stand alone.
#include "io/xlsx/read/kept_read.h"

#include <algorithm>
#include <memory>
#include <set>

#include "io/package/kept_parts.h"
#include "io/package/relationships.h"
#include "io/text/utf8.h"
#include "io/xml/xml_escape.h"
#include "io/xml/xml_reader.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

constexpr std::string_view kOfficeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kCustomXmlProps =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps";
constexpr std::string_view kCustomXmlPropsType =
    "application/vnd.openxmlformats-officedocument.customXmlProperties+xml";

// The last segment of a relationship type, so transitional and strict types match alike.
std::string_view type_name(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           sheet::ascii_lowered(text.substr(text.size() - suffix.size())) == sheet::ascii_lowered(suffix);
}

std::string bytes_text(const Bytes& bytes) { return utf8_lossy(std::span<const std::uint8_t>(bytes)); }

// A part the package may lack: nothing when absent, the read's error when it
// is present but cannot be read, so a damaged part is never kept as missing.
Result<std::optional<Bytes>> read_present(const ZipArchive& archive, std::string_view name) {
    if (!zip_find_entry(archive, name)) return std::optional<Bytes>();
    return std::optional<Bytes>(ZORV_TRY(zip_read_entry(archive, name)));
}

Result<std::vector<Relationship>> checked_part_rels(const ZipArchive& archive, std::string_view part_name) {
    const std::optional<Bytes> bytes = ZORV_TRY(read_present(archive, rels_part_name(part_name)));
    if (!bytes) return std::vector<Relationship>{};
    return parse_rels_list(xml_without_bom(bytes_text(*bytes)), part_folder(part_name));
}

sheet::KeptPackagePart to_model(KeptPart part) {
    sheet::KeptPackagePart out;
    out.name = std::move(part.name);
    out.content_type = std::move(part.content_type);
    out.bytes = std::move(part.data);
    return out;
}

bool has_part(const std::vector<sheet::KeptPackagePart>& parts, std::string_view name) {
    return std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.name == name; });
}

// One part of the macro project or a ribbon customisation, kept under `name`.
Result<bool> keep_package_part(const ZipArchive& archive, const ContentTypes& types,
                               std::vector<sheet::KeptPackagePart>& parts, std::string_view path,
                               std::string_view rel_type, sheet::MacroPartKind kind, std::string name) {
    if (has_part(parts, name)) return false;
    std::optional<Bytes> bytes = ZORV_TRY(read_present(archive, path));
    if (!bytes) return false;
    sheet::KeptPackagePart part;
    part.name = std::move(name);
    // A relationships part carries its type through the package default.
    if (!path.ends_with(".rels")) part.content_type = content_type_for_part(types, path);
    part.bytes = std::make_shared<const Bytes>(std::move(*bytes));
    part.rel_type = std::string(rel_type);
    part.kind = kind;
    parts.push_back(std::move(part));
    return true;
}

// Foreign custom XML items are renumbered from 2 (1 stays free for an item of
// the system's own) and get a fresh relationships part for their properties.
Status keep_custom_xml_items(const ZipArchive& archive, const ContentTypes& types,
                             const std::vector<Relationship>& book_rels, KeptParts& parts,
                             std::vector<sheet::KeptRelationship>& kept_rels) {
    std::set<std::string> handled;
    for (const Relationship& rel : book_rels) {
        if (rel.external || type_name(rel.type) != "customXml" || !handled.insert(rel.target).second) continue;
        std::optional<Bytes> bytes = ZORV_TRY(read_present(archive, rel.target));
        if (!bytes) continue;
        std::uint32_t n = 2;
        const auto taken = [&](std::uint32_t k) {
            const std::string name = "customXml/item" + std::to_string(k) + ".xml";
            return std::any_of(parts.begin(), parts.end(), [&](const KeptPart& p) { return p.name == name; });
        };
        while (taken(n)) ++n;
        const std::string number = std::to_string(n);
        const std::string item = "customXml/item" + number + ".xml";
        kept_parts_add(parts, KeptPart{item, content_type_for_part(types, rel.target),
                                       std::make_shared<const Bytes>(std::move(*bytes))});
        for (const Relationship& prop : ZORV_TRY(checked_part_rels(archive, rel.target))) {
            if (prop.external || prop.type != kCustomXmlProps) continue;
            std::optional<Bytes> props = ZORV_TRY(read_present(archive, prop.target));
            if (!props) break;
            kept_parts_add(parts, KeptPart{"customXml/itemProps" + number + ".xml", std::string(kCustomXmlPropsType),
                                           std::make_shared<const Bytes>(std::move(*props))});
            const std::string rels =
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                std::string(kCustomXmlProps) + "\" Target=\"itemProps" + number + ".xml\"/></Relationships>";
            kept_parts_add(parts, KeptPart{"customXml/_rels/item" + number + ".xml.rels", "",
                                           std::make_shared<const Bytes>(rels.begin(), rels.end())});
            break;
        }
        kept_rels.push_back(sheet::KeptRelationship{rel.type, item, rel.id});
    }
    return {};
}

bool is_kept_ext_uri(std::string_view uri) {
    static constexpr std::string_view kUris[] = {
        "{FCE2AD5D-F65C-4FA6-A056-5C36A1767C68}", "{876F7934-8845-4945-9796-88D515C7AA90}",
        "{841E416B-1EF1-43b6-AB56-02D37102CBD5}", "{983426D0-5260-488c-9760-48F4B6AC55F4}"};
    if (uri.size() != 38) return false;
    for (std::string_view known : kUris)
        if (sheet::ascii_lowered(known) == sheet::ascii_lowered(uri)) return true;
    return false;
}

// The root's declarations the element does not carry itself.
using Declarations = std::vector<std::pair<std::string, std::string>>;  // attribute name, ` name="value"`

std::string missing_declarations(std::string_view attrs, const Declarations& decls) {
    std::string out;
    for (const auto& [name, text] : decls) {
        std::string_view cursor = attrs;
        bool carried = false;
        while (auto attr = xml_next_attribute(cursor))
            if (attr->first == name) carried = true;
        if (!carried) out += text;
    }
    return out;
}

std::vector<sheet::KeptWorkbookElement> kept_workbook_elements(std::string_view text) {
    text = xml_without_bom(text);
    std::vector<sheet::KeptWorkbookElement> out;
    Declarations decls;
    XmlReader reader{text};
    bool in_ext_list = false;
    for (;;) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        if (const auto* end = std::get_if<XmlEnd>(&event)) {
            if (xml_local_name(end->name) == "extLst") in_ext_list = false;
            continue;
        }
        const bool is_start = std::holds_alternative<XmlStart>(event);
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view local = xml_local_name(opening->name);
        if (local == "workbook" && decls.empty()) {
            std::string_view cursor = opening->attrs;
            while (auto attr = xml_next_owned_attribute(cursor)) {
                if (!attr->first.starts_with("xmlns:")) continue;
                const std::string value(xml_escape(attr->second).str());
                decls.emplace_back(attr->first, " " + attr->first + "=\"" + value + "\"");
            }
        } else if (local == "extLst" && is_start) {
            in_ext_list = true;
        } else if (local == "pivotCache" && !in_ext_list) {
            if (is_start) xml_skip_element(reader);
            out.push_back({"pivotCache", "<" + std::string(opening->name) + std::string(opening->attrs) +
                                             missing_declarations(opening->attrs, decls) + "/>"});
        } else if (local == "ext" && in_ext_list) {
            if (!is_start) continue;
            const std::string_view body = xml_skip_element(reader);
            const auto uri = xml_attr(opening->attrs, "uri");
            if (!uri || !is_kept_ext_uri(*uri)) continue;
            out.push_back({"ext", "<" + std::string(opening->name) + std::string(opening->attrs) +
                                      missing_declarations(opening->attrs, decls) + ">" + std::string(body)});
        }
    }
    return out;
}

// Package-root relationships the writer produces itself, or that could not
// stay true after a change (a package signature signs the old bytes).
bool package_relationship_is_written(std::string_view type) {
    static constexpr std::string_view kWritten[] = {"officeDocument", "core-properties", "extended-properties",
                                                    "custom-properties", "extensibility", "origin"};
    const std::string_view name = type_name(type);
    return std::find(std::begin(kWritten), std::end(kWritten), name) != std::end(kWritten);
}

}  // namespace

bool is_kept_relationship(std::string_view type, std::string_view target) {
    const std::string office(kOfficeRels);
    return type == office + "pivotTable" || type == office + "pivotCacheDefinition" || type == office + "connections" ||
           type.ends_with("/powerPivotData") ||
           target.starts_with("xl/model/");
}

bool workbook_relationship_is_kept(std::string_view type, std::string_view target) {
    if (is_kept_relationship(type, target)) return true;
    // Parts the writer produces from the model, the caches it rebuilds, sheets
    // (they live in the sheet list), custom XML items (renumbered apart), the
    // macro project (kept apart), and parts of content the model does not
    // carry yet (their loss is refused on save).
    static constexpr std::string_view kNotKept[] = {
        "worksheet", "chartsheet", "dialogsheet", "xlMacrosheet", "xlIntlMacrosheet", "styles", "sharedStrings",
        "theme", "calcChain", "externalLink", "sheetMetadata", "vbaProject", "customXml", "person",
        "FeaturePropertyBag", "rdRichValue", "rdRichValueStructure", "rdRichValueTypes", "richValueRel",
        "rdRichValueWebImage", "rdSupportingPropertyBag", "rdSupportingPropertyBagStructure", "rdArray",
        "volatileDependencies", "slicerCache", "timelineCache"};
    const std::string_view name = type_name(type);
    for (std::string_view not_kept : kNotKept)
        if (sheet::ascii_lowered(name) == sheet::ascii_lowered(not_kept)) return false;
    return !type.empty();
}

Status read_package_macros_ui(const ZipArchive& archive, const ContentTypes& types, std::string_view main_folder,
                              std::string_view main_rels_text, sheet::KeptPackage& kept) {
    for (const Relationship& rel : parse_rels_list(main_rels_text, main_folder)) {
        if (rel.external || !ends_with_ascii_nocase(rel.type, "/relationships/vbaProject")) continue;
        std::optional<Bytes> bytes = ZORV_TRY(read_present(archive, rel.target));
        if (!bytes) break;
        kept.macro_project = std::make_shared<const Bytes>(std::move(*bytes));
        const std::string prefix = std::string(main_folder) + "/";
        for (const Relationship& related : ZORV_TRY(checked_part_rels(archive, rel.target))) {
            if (related.external) continue;
            std::string name = related.target;
            if (name.starts_with(prefix)) name.erase(0, prefix.size());
            if (related.type.find("vbaProjectSignature") != std::string::npos) kept.macro_signed = true;
            ZORV_TRY(keep_package_part(archive, types, kept.macro_parts, related.target, related.type,
                                       sheet::MacroPartKind::MacroProjectPart, std::move(name)));
        }
        break;
    }
    for (const Relationship& rel : ZORV_TRY(checked_part_rels(archive, ""))) {
        if (rel.external || !rel.type.ends_with("/ui/extensibility")) continue;
        if (!ZORV_TRY(keep_package_part(archive, types, kept.macro_parts, rel.target, rel.type,
                                          sheet::MacroPartKind::Ribbon, rel.target))) continue;
        // The ribbon's own relationships part goes with it, or the pictures
        // it shows would be unreachable.
        const std::string rels_name = rels_part_name(rel.target);
        if (!zip_find_entry(archive, rels_name)) continue;
        ZORV_TRY(keep_package_part(archive, types, kept.macro_parts, rels_name, "", sheet::MacroPartKind::RibbonPart,
                                   rels_name));
        for (const Relationship& related : ZORV_TRY(checked_part_rels(archive, rel.target)))
            if (!related.external)
                ZORV_TRY(keep_package_part(archive, types, kept.macro_parts, related.target, "",
                                           sheet::MacroPartKind::RibbonPart, related.target));
    }
    return {};
}

Status read_workbook_extras(const ZipArchive& archive, std::string_view workbook_text,
                            const std::vector<std::string>& sheet_parts, sheet::Workbook& workbook) {
    ContentTypes types;
    if (auto bytes = ZORV_TRY(read_present(archive, "[Content_Types].xml")))
        types = parse_content_types(xml_without_bom(bytes_text(*bytes)));

    sheet::KeptPackage kept;
    std::string main_rels;
    if (auto bytes = ZORV_TRY(read_present(archive, "xl/_rels/workbook.xml.rels"))) main_rels = bytes_text(*bytes);
    ZORV_TRY_STATUS(read_package_macros_ui(archive, types, "xl", main_rels, kept));

    KeptParts parts;
    const std::vector<Relationship> book_rels = parse_rels_list(xml_without_bom(main_rels), "xl");
    ZORV_TRY_STATUS(keep_custom_xml_items(archive, types, book_rels, parts, kept.workbook_relationships));

    std::string damaged;
    const auto keep = [&](const std::string& target) -> Result<bool> {
        const bool kept_now = keep_part(archive, types, target, parts, &damaged);
        if (!damaged.empty()) return make_error(damaged);
        return kept_now;
    };
    // Sheets first, so that the pivot table parts come before the caches
    // they reach; the writer marks what it writes in the same order.
    for (std::size_t i = 0; i < sheet_parts.size() && i < workbook.sheets.size(); ++i) {
        auto& sheet_rels = workbook.sheets[i].kept_relationships;
        sheet_rels.clear();
        for (const Relationship& rel : ZORV_TRY(checked_part_rels(archive, sheet_parts[i]))) {
            const std::string_view name = type_name(rel.type);
            if (rel.external || (name != "pivotTable" && name != "queryTable" && name != "printerSettings")) continue;
            if (ZORV_TRY(keep(rel.target)))
                sheet_rels.push_back(sheet::KeptRelationship{rel.type, rel.target, rel.id});
        }
    }
    for (const Relationship& rel : book_rels) {
        if (rel.external || !workbook_relationship_is_kept(rel.type, rel.target)) continue;
        if (ZORV_TRY(keep(rel.target)))
            kept.workbook_relationships.push_back(sheet::KeptRelationship{rel.type, rel.target, rel.id});
    }
    for (const Relationship& rel : ZORV_TRY(checked_part_rels(archive, ""))) {
        if (rel.external || package_relationship_is_written(rel.type)) continue;
        if (ZORV_TRY(keep(rel.target)))
            kept.package_relationships.push_back(sheet::KeptRelationship{rel.type, rel.target, rel.id});
    }
    kept.workbook_elements = kept_workbook_elements(workbook_text);
    for (KeptPart& part : parts) kept.parts.push_back(to_model(std::move(part)));

    static constexpr std::pair<std::string_view, std::string_view> kSheetKinds[] = {
        {"chartsheet", "chart sheets"}, {"dialogsheet", "dialog sheets"}, {"xlMacrosheet", "macro sheets"},
        {"xlIntlMacrosheet", "macro sheets"}};
    for (const Relationship& rel : book_rels)
        for (const auto& [type, kind] : kSheetKinds)
            if (type_name(rel.type) == type &&
                std::find(workbook.skipped.kinds.begin(), workbook.skipped.kinds.end(), kind) ==
                    workbook.skipped.kinds.end())
                workbook.skipped.kinds.emplace_back(kind);
    workbook.kept = std::move(kept);
    return {};
}

}  // namespace zorv::io
