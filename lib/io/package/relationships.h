// OOXML package relationships: reading relationships parts, resolving targets
// against a part's folder, and writing relationship elements with relative targets.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io/zip/zip_reader.h"

namespace zorv::io {

struct Relationship {
    std::string id;
    std::string type;    // empty when absent
    std::string target;  // decoded; in the list form resolved to a part name unless external
    bool external = false;  // TargetMode is exactly "External"
};

// A package-level relationship kept for writing back.
struct KeptRelationship {
    std::string type;
    std::string target;  // part name
    std::string id;
};

std::map<std::string, Relationship> parse_relationships(std::string_view text);
std::map<std::string, std::string> parse_rels_targets(std::string_view text);
// Document order, duplicate ids kept, internal targets resolved against base_folder.
std::vector<Relationship> parse_rels_list(std::string_view text, std::string_view base_folder);

// Part name of a target seen from base_folder; never climbs above the package root.
std::string resolve_part_target(std::string_view base_folder, std::string_view target);

// The relationships part name of a part ("_rels/.rels" for the package root "").
std::string rels_part_name(std::string_view part_name);

// The folder of a part name: the text before its last "/" (empty at the root).
std::string_view part_folder(std::string_view part_name);

// The part's relationships, resolved; empty when it has none or they cannot be read.
std::vector<Relationship> read_part_rels(const ZipArchive& archive, std::string_view part_name);

std::string relative_part_path(std::string_view source_folder, std::string_view target);

std::string write_relationship_element(std::string_view id, const KeptRelationship& rel,
                                       std::string_view source_folder);

}  // namespace zorv::io
