// What a workbook read from a file carries beyond the model: the package parts
// and relationships the readers keep for the writers to put back unchanged,
// and the kinds of content a reader skipped, which a save must not silently
// drop. Plain data: the format layers fill and read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv::sheet {

// One relationship kept from the opened package.
struct KeptRelationship {
    std::string type;    // the relationship Type URI as read
    std::string target;  // full part name inside the package, no leading "/"
    std::string id;      // the relationship Id as read
    bool operator==(const KeptRelationship&) const = default;
};

// What a part kept with the macro project or a ribbon customisation belongs to.
enum class MacroPartKind : uint8_t {
    MacroProjectPart = 0,  // related to the macro project (its signature)
    Ribbon = 1,            // a ribbon customisation part of the package root
    RibbonPart = 2,        // reached from a ribbon part (its pictures)
};

// One part kept byte for byte.
struct KeptPackagePart {
    std::string name;          // part name, no leading "/"
    std::string content_type;  // empty for a relationships part
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Parts that travel with the macro project or a ribbon customisation: the
    // type of the relationship that reached them and what they belong to.
    std::string rel_type;
    MacroPartKind kind = MacroPartKind::MacroProjectPart;
};

// An element of the workbook part kept as XML text ("pivotCache", "ext").
struct KeptWorkbookElement {
    std::string kind;
    std::string xml;
};

// The kept package of a workbook: parts by name, and the relationships of the
// package root and of the workbook part that lead to them.
struct KeptPackage {
    std::vector<KeptPackagePart> parts;
    std::vector<KeptRelationship> package_relationships;
    std::vector<KeptRelationship> workbook_relationships;
    std::vector<KeptWorkbookElement> workbook_elements;
    // The macro project (absent when the package had none), whether it is
    // signed, and the parts that go with it and with ribbon customisations.
    std::shared_ptr<const std::vector<uint8_t>> macro_project;
    bool macro_signed = false;
    std::vector<KeptPackagePart> macro_parts;
    // The workbook's code name, by which the macro project's workbook module
    // is tied to it; absent when the file gave none.
    std::optional<std::string> code_name;
};

// Kinds of content a reader met but did not read into the model, in words
// for messages ("data validation", "conditional formats"), each named once.
struct SkippedContent {
    std::vector<std::string> kinds;
};

}  // namespace zorv::sheet
