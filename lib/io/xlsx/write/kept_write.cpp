// Every write starts an empty set of marked parts: a sheet's kept
// relationship marks its target and, through the kept relationships parts,
// everything that target reaches; a workbook relationship of a pivot cache
// is written only when a pivot table marked its target, so a cache never
// outlives every table that used it. Marked parts are written byte for byte,
// so relationships among kept parts keep the ids they had.
#include "io/xlsx/write/kept_write.h"

#include <algorithm>
#include <set>

#include "io/package/kept_parts.h"
#include "io/package/relationships.h"
#include "io/xml/xml_escape.h"

namespace zorv::io {

namespace {

constexpr std::string_view kOfficeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kRelsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::size_t kMaxRelationshipPrefixes = 16;
constexpr std::string_view kRelationshipsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string_view type_name(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// Pivot tables and query tables belong to one sheet: a second sheet that
// refers to the same part (a copied sheet) does not get it.
bool claimed_once_per_workbook(std::string_view type) {
    return type_name(type) == "pivotTable" || type_name(type) == "queryTable";
}

bool written_by_slicer_keeping(std::string_view type) {
    return type == "http://schemas.microsoft.com/office/2011/relationships/timeline" ||
           type == "http://schemas.microsoft.com/office/2007/relationships/slicer";
}

std::string relationship_xml(std::string_view id, const sheet::KeptRelationship& rel, std::string_view folder) {
    return write_relationship_element(id, KeptRelationship{rel.type, rel.target, rel.id}, folder);
}

std::string override_xml(std::string_view part_name, std::string_view content_type) {
    return "<Override PartName=\"/" + std::string(xml_escape(part_name).str()) + "\" ContentType=\"" +
           std::string(xml_escape(content_type).str()) + "\"/>";
}

// The new id of each kept relationship of a sheet, by position; empty where it
// is not written. `claimed` spans the workbook for pivot and query tables.
std::vector<std::string> sheet_new_ids(const sheet::Sheet& sheet, std::set<std::string>* claimed) {
    std::vector<std::string> ids(sheet.kept_relationships.size());
    std::set<std::string> own;
    for (std::size_t i = 0; i < sheet.kept_relationships.size(); ++i) {
        const sheet::KeptRelationship& rel = sheet.kept_relationships[i];
        if (written_by_slicer_keeping(rel.type) || !own.insert(rel.target).second) continue;
        if (claimed && claimed_once_per_workbook(rel.type) && !claimed->insert(rel.target).second) continue;
        ids[i] = "rIdKS" + std::to_string(i + 1);
    }
    return ids;
}

std::string joined_relinked(const std::vector<sheet::KeptWorkbookElement>& elements, std::string_view kind,
                            const std::map<std::string, std::string>& id_map) {
    std::string joined;
    for (const auto& element : elements) {
        if (element.kind != kind) continue;
        if (auto relinked = remap_kept_relationship_ids(element.xml, id_map)) joined += *relinked;
    }
    return joined;
}

}  // namespace

std::optional<std::string> remap_kept_relationship_ids(std::string_view fragment,
                                                       const std::map<std::string, std::string>& id_map) {
    std::vector<std::string> prefixes{"r"};
    const std::string declared = "=\"" + std::string(kRelsNamespace) + "\"";
    // One forward walk over the declarations keeps this linear in the fragment.
    std::size_t last_xmlns = std::string_view::npos;
    std::size_t next_xmlns = fragment.find("xmlns:");
    for (std::size_t at = fragment.find(declared); at != std::string_view::npos;
         at = fragment.find(declared, at + 1)) {
        while (next_xmlns < at) {
            last_xmlns = next_xmlns;
            next_xmlns = fragment.find("xmlns:", next_xmlns + 1);
        }
        if (last_xmlns == std::string_view::npos) continue;
        std::string_view prefix = fragment.substr(last_xmlns + 6, at - last_xmlns - 6);
        while (!prefix.empty() && (prefix.front() == ' ' || prefix.front() == '\t' || prefix.front() == '\n' ||
                                   prefix.front() == '\r'))
            prefix.remove_prefix(1);
        while (!prefix.empty() && (prefix.back() == ' ' || prefix.back() == '\t' || prefix.back() == '\n' ||
                                   prefix.back() == '\r'))
            prefix.remove_suffix(1);
        if (std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end()) continue;
        // Real fragments bind one or two prefixes; a flood of them is not a
        // fragment worth the quadratic rewrite.
        if (prefixes.size() >= kMaxRelationshipPrefixes) return std::nullopt;
        prefixes.emplace_back(prefix);
    }
    std::string copy(fragment);
    for (const std::string& prefix : prefixes) {
        const std::string pattern = " " + prefix + ":id=\"";
        for (std::size_t at = copy.find(pattern); at != std::string::npos;) {
            const std::size_t start = at + pattern.size();
            const std::size_t close = copy.find('"', start);
            if (close == std::string::npos || id_map.empty()) return std::nullopt;
            const auto found = id_map.find(copy.substr(start, close - start));
            if (found == id_map.end()) return std::nullopt;
            copy.replace(start, close - start, found->second);
            at = copy.find(pattern, start + found->second.size());
        }
    }
    return copy;
}

std::optional<std::string> kept_sheet_relationship_new_id(const sheet::Sheet& sheet, std::string_view id_as_read) {
    const std::vector<std::string> ids = sheet_new_ids(sheet, nullptr);
    for (std::size_t i = 0; i < sheet.kept_relationships.size(); ++i) {
        const sheet::KeptRelationship& rel = sheet.kept_relationships[i];
        if (rel.id != id_as_read) continue;
        if (!ids[i].empty()) return ids[i];
        // A repeated target is written once: the first relationship stands for it.
        for (std::size_t j = 0; j < i; ++j)
            if (sheet.kept_relationships[j].target == rel.target && !ids[j].empty()) return ids[j];
        return std::nullopt;
    }
    return std::nullopt;
}

KeptWriteTexts write_kept_package(ZipWriter& zip, const sheet::Workbook& workbook) {
    const sheet::KeptPackage& kept = workbook.kept;
    KeptWriteTexts out;
    out.sheet_rels.resize(workbook.sheets.size());
    KeptParts parts;
    parts.reserve(kept.parts.size());
    for (const auto& part : kept.parts) parts.push_back(KeptPart{part.name, part.content_type, part.bytes});
    KeptPartTracker tracker;
    tracker.parts = &parts;

    std::set<std::string> claimed;
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const sheet::Sheet& sheet = workbook.sheets[s];
        const std::vector<std::string> ids = sheet_new_ids(sheet, &claimed);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i].empty() || !kept_parts_mark(tracker, sheet.kept_relationships[i].target)) continue;
            out.sheet_rels[s] += relationship_xml(ids[i], sheet.kept_relationships[i], "xl/worksheets");
        }
    }

    std::map<std::string, std::string> id_map;
    std::string custom_xml_rels;
    for (std::size_t i = 0; i < kept.workbook_relationships.size(); ++i) {
        const sheet::KeptRelationship& rel = kept.workbook_relationships[i];
        const std::string id = "rIdK" + std::to_string(i + 1);
        const std::string_view name = type_name(rel.type);
        if (written_by_slicer_keeping(rel.type) || name == "slicerCache" || name == "timelineCache") continue;
        if (name == "customXml") {
            if (!kept_parts_mark(tracker, rel.target)) continue;
            custom_xml_rels += relationship_xml(id, rel, "xl");
        } else if (rel.type == std::string(kOfficeRels) + "pivotTable" ||
                   rel.type == std::string(kOfficeRels) + "pivotCacheDefinition") {
            if (!tracker.marked.count(rel.target)) continue;
            out.workbook_rels += relationship_xml(id, rel, "xl");
        } else {
            if (!kept_parts_mark(tracker, rel.target)) continue;
            out.workbook_rels += relationship_xml(id, rel, "xl");
        }
        id_map.emplace(rel.id, id);
    }
    out.workbook_rels += custom_xml_rels;

    for (std::size_t i = 0; i < kept.package_relationships.size(); ++i) {
        const sheet::KeptRelationship& rel = kept.package_relationships[i];
        if (!kept_parts_mark(tracker, rel.target)) continue;
        out.package_rels += relationship_xml("rIdKP" + std::to_string(i + 1), rel, "");
    }

    const std::string caches = joined_relinked(kept.workbook_elements, "pivotCache", id_map);
    if (!caches.empty()) out.workbook_elements += "<pivotCaches>" + caches + "</pivotCaches>";
    const std::string ext = joined_relinked(kept.workbook_elements, "ext", id_map);
    if (!ext.empty()) out.workbook_elements += "<extLst>" + ext + "</extLst>";

    for (const auto& part : kept.parts) {
        if (!tracker.marked.count(part.name)) continue;
        static const Bytes kEmpty;
        const Bytes& bytes = part.bytes ? *part.bytes : kEmpty;
        if (!out.written.insert(part.name).second) continue;
        zip_add_entry(zip, part.name, std::span<const std::uint8_t>(bytes), true);
        if (!part.content_type.empty()) out.overrides += override_xml(part.name, part.content_type);
    }
    return out;
}

MacroWriteTexts write_macro_parts(ZipWriter& zip, const sheet::KeptPackage& kept, bool macro_enabled,
                                  const std::set<std::string>& written) {
    MacroWriteTexts out;
    const bool with_project = macro_enabled && kept.macro_project;
    if (with_project) {
        zip_add_entry(zip, "xl/vbaProject.bin", std::span<const std::uint8_t>(*kept.macro_project), true);
        out.overrides += override_xml("xl/vbaProject.bin", "application/vnd.ms-office.vbaProject");
        out.workbook_rels +=
            "<Relationship Id=\"rIdVBA\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
            "Target=\"vbaProject.bin\"/>";
    }
    std::string project_rels;
    static const Bytes kEmpty;
    for (std::size_t i = 0; i < kept.macro_parts.size(); ++i) {
        const sheet::KeptPackagePart& part = kept.macro_parts[i];
        const Bytes& bytes = part.bytes ? *part.bytes : kEmpty;
        std::string name = part.name;
        if (part.kind == sheet::MacroPartKind::MacroProjectPart) {
            if (!with_project) continue;
            name = "xl/" + part.name;
            project_rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" +
                            std::string(xml_escape(part.rel_type).str()) + "\" Target=\"" +
                            std::string(xml_escape(part.name).str()) + "\"/>";
        } else if (part.kind == sheet::MacroPartKind::Ribbon) {
            out.package_rels += "<Relationship Id=\"rIdUI" + std::to_string(i + 1) + "\" Type=\"" +
                                std::string(xml_escape(part.rel_type).str()) + "\" Target=\"" +
                                std::string(xml_escape(part.name).str()) + "\"/>";
        }
        if (written.count(name)) continue;
        zip_add_entry(zip, name, std::span<const std::uint8_t>(bytes), true);
        if (!name.ends_with(".rels") && !part.content_type.empty())
            out.overrides += override_xml(name, part.content_type);
    }
    if (!project_rels.empty()) {
        const std::string rels = std::string(kDeclaration) + std::string(kRelationshipsOpen) + project_rels +
                                 "</Relationships>";
        zip_add_entry(zip, "xl/_rels/vbaProject.bin.rels", rels, true);
    }
    return out;
}

}  // namespace zorv::io
