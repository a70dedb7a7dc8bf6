// Keeping unknown parts for round trips. The walk over relationships visits each
// part once, so cycles end; parts the system writes itself are never kept, since
// writing both copies would give a package with two versions of one part.
#include "io/package/kept_parts.h"

#include "io/package/relationships.h"
#include "io/text/lower_case.h"
#include "io/text/utf8.h"

namespace zorv::io {

namespace {

bool written_by_system(std::string_view name) {
    while (name.starts_with("/")) name.remove_prefix(1);
    const std::string lower = unicode_lowered(name);
    static constexpr std::string_view kExact[] = {
        "_rels/.rels",       "[content_types].xml", "docprops/app.xml",    "docprops/core.xml",
        "docprops/custom.xml", "xl/workbook.xml",   "xl/styles.xml",       "xl/sharedstrings.xml",
        "word/document.xml", "word/styles.xml",     "word/settings.xml",   "word/numbering.xml",
        "word/fonttable.xml", "xl/metadata.xml"};
    static constexpr std::string_view kPrefixes[] = {"word/_rels/document", "xl/_rels/workbook", "xl/worksheets/",
                                                     "word/theme/",         "xl/theme/",         "customui/",
                                                     "xl/featurepropertybag/"};
    for (std::string_view exact : kExact)
        if (lower == exact) return true;
    for (std::string_view prefix : kPrefixes)
        if (lower.starts_with(prefix)) return true;
    return lower.find("vbaproject") != std::string::npos || lower.find("vbadata") != std::string::npos;
}

bool is_kept(const KeptParts& parts, std::string_view name) {
    for (const KeptPart& part : parts)
        if (part.name == name) return true;
    return false;
}

// Depth-first in document order with an explicit stack, so a long chain of
// relationships in a hostile package cannot exhaust the call stack.
bool keep_walk(const ZipArchive& archive, const ContentTypes& types, std::string_view first, KeptParts& parts,
               std::string* damaged) {
    std::unordered_set<std::string> kept_names;
    for (const KeptPart& part : parts) kept_names.insert(part.name);
    const auto add = [&](KeptPart part) {
        if (kept_names.insert(part.name).second) parts.push_back(std::move(part));
    };
    std::set<std::string> visited;
    std::vector<std::string> stack{std::string(first)};
    bool first_result = false;
    bool is_first = true;
    while (!stack.empty()) {
        const std::string requested = std::move(stack.back());
        stack.pop_back();
        const bool this_is_first = is_first;
        is_first = false;
        bool result = true;
        const ZipEntry* entry = nullptr;
        if (kept_names.count(requested)) {
            result = true;
        } else if (written_by_system(requested) || !(entry = zip_find_entry(archive, requested))) {
            result = false;
        } else if (visited.insert(entry->name).second) {
            const std::string stored = entry->name;
            auto data = zip_read_entry(archive, stored);
            if (!data.ok()) {
                result = false;
                if (damaged) {
                    *damaged = data.error().message;
                    return false;
                }
            } else {
                add(KeptPart{stored, content_type_for_part(types, requested),
                             std::make_shared<const Bytes>(std::move(data).value())});
                const std::string rels_name = rels_part_name(stored);
                auto rels = zip_read_entry(archive, rels_name);
                if (!rels.ok() && damaged && zip_find_entry(archive, rels_name)) {
                    *damaged = rels.error().message;
                    return false;
                }
                if (rels.ok()) {
                    add(KeptPart{rels_name, "", std::make_shared<const Bytes>(std::move(rels).value())});
                    const std::vector<Relationship> targets = read_part_rels(archive, requested);
                    for (auto rel = targets.rbegin(); rel != targets.rend(); ++rel)
                        if (!rel->external) stack.push_back(rel->target);
                }
            }
        }
        if (this_is_first) first_result = result;
    }
    return first_result;
}

}  // namespace

void kept_parts_add(KeptParts& parts, KeptPart part) {
    if (is_kept(parts, part.name)) return;
    parts.push_back(std::move(part));
}

bool keep_part(const ZipArchive& archive, const ContentTypes& types, std::string_view part_name, KeptParts& parts,
               std::string* damaged) {
    return keep_walk(archive, types, part_name, parts, damaged);
}

bool kept_parts_mark(KeptPartTracker& tracker, std::string_view name) {
    if (!tracker.parts) return false;
    if (tracker.index.empty())
        for (std::size_t i = 0; i < tracker.parts->size(); ++i) tracker.index.emplace((*tracker.parts)[i].name, i);
    const auto kept = [&](const std::string& n) -> const KeptPart* {
        auto found = tracker.index.find(n);
        return found == tracker.index.end() ? nullptr : &(*tracker.parts)[found->second];
    };
    if (!kept(std::string(name))) return false;
    std::vector<std::string> stack{std::string(name)};
    while (!stack.empty()) {
        const std::string current = std::move(stack.back());
        stack.pop_back();
        if (!kept(current) || !tracker.marked.insert(current).second) continue;
        const std::string rels_name = rels_part_name(current);
        const KeptPart* rels = kept(rels_name);
        if (!rels) continue;
        tracker.marked.insert(rels_name);
        const std::string text = rels->data ? utf8_lossy(std::span<const std::uint8_t>(*rels->data)) : std::string();
        const std::vector<Relationship> targets = parse_rels_list(text, part_folder(current));
        for (auto rel = targets.rbegin(); rel != targets.rend(); ++rel)
            if (!rel->external) stack.push_back(rel->target);
    }
    return true;
}

}  // namespace zorv::io
