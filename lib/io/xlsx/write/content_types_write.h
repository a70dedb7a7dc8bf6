// [Content_Types].xml, _rels/.rels and xl/_rels/workbook.xml.rels as written:
// fixed texts plus the numbers and texts the package sections hand over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::io {

// What the package holds, as far as these three parts need to know.
struct PackageManifest {
    std::uint32_t sheet_count = 0;
    bool macro_enabled = false;
    bool template_file = false;
    bool custom_properties = false;
    bool metadata_part = false;
    bool feature_property_bag = false;  // some cell style shows a check box
    // Extra texts from other sections, already escaped; appended where they belong.
    std::string macro_overrides;  // right after the main part's
    std::string extra_overrides;
    std::string extra_workbook_rels;
    std::string extra_package_rels;
};

// The main part's content type chosen by the two flags.
std::string_view workbook_content_type(bool macro_enabled, bool template_file);

std::string content_types_xml(const PackageManifest& manifest);
std::string package_rels_xml(const PackageManifest& manifest);
std::string workbook_rels_xml(const PackageManifest& manifest);

}  // namespace zorv::io
