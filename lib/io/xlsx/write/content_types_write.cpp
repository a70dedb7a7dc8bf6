// The content types and the two package-level relationships parts. Sheet k is
// rId{k}; styles, shared strings, metadata and theme follow at N+1..N+4.
#include "io/xlsx/write/content_types_write.h"

namespace zorv::io {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr std::string_view kOfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

void add_relationship(std::string& out, std::string_view id, std::string_view type, std::string_view target) {
    out += "<Relationship Id=\"";
    out += id;
    out += "\" Type=\"";
    out += type;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
}

std::string office_rel(std::string_view name) { return std::string(kOfficeRel) + std::string(name); }

}  // namespace

std::string_view workbook_content_type(bool macro_enabled, bool template_file) {
    if (macro_enabled) {
        return template_file ? "application/vnd.ms-excel.template.macroEnabled.main+xml"
                             : "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    }
    return template_file ? "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"
                         : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
}

std::string content_types_xml(const PackageManifest& manifest) {
    std::string out(kDeclaration);
    out +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
    if (manifest.custom_properties) {
        out += "<Override PartName=\"/docProps/custom.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
    }
    out += "<Override PartName=\"/xl/workbook.xml\" ContentType=\"";
    out += workbook_content_type(manifest.macro_enabled, manifest.template_file);
    out += "\"/>";
    out += manifest.macro_overrides;
    for (std::uint32_t k = 1; k <= manifest.sheet_count; ++k) {
        out += "<Override PartName=\"/xl/worksheets/sheet";
        out += std::to_string(k);
        out += ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    if (manifest.metadata_part) {
        out += "<Override PartName=\"/xl/metadata.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml\"/>";
    }
    if (manifest.feature_property_bag) {
        out += "<Override PartName=\"/xl/featurePropertyBag/featurePropertyBag.xml\" "
               "ContentType=\"application/vnd.ms-excel.featurepropertybag+xml\"/>";
    }
    out += manifest.extra_overrides;
    out += "</Types>";
    return out;
}

std::string package_rels_xml(const PackageManifest& manifest) {
    std::string out(kDeclaration);
    out += kRelsOpen;
    add_relationship(out, "rId1", office_rel("officeDocument"), "xl/workbook.xml");
    add_relationship(out, "rId2",
                     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                     "docProps/core.xml");
    add_relationship(out, "rId3", office_rel("extended-properties"), "docProps/app.xml");
    if (manifest.custom_properties) add_relationship(out, "rId4", office_rel("custom-properties"), "docProps/custom.xml");
    out += manifest.extra_package_rels;
    out += "</Relationships>";
    return out;
}

std::string workbook_rels_xml(const PackageManifest& manifest) {
    const std::uint32_t n = manifest.sheet_count;
    std::string out(kDeclaration);
    out += kRelsOpen;
    const std::string worksheet = office_rel("worksheet");
    for (std::uint32_t k = 1; k <= n; ++k) {
        add_relationship(out, "rId" + std::to_string(k), worksheet, "worksheets/sheet" + std::to_string(k) + ".xml");
    }
    add_relationship(out, "rId" + std::to_string(n + 1), office_rel("styles"), "styles.xml");
    add_relationship(out, "rId" + std::to_string(n + 2), office_rel("sharedStrings"), "sharedStrings.xml");
    add_relationship(out, "rId" + std::to_string(n + 4), office_rel("theme"), "theme/theme1.xml");
    // N + 3 is kept for the metadata part and always follows the theme.
    if (manifest.metadata_part) {
        add_relationship(out, "rId" + std::to_string(n + 3), office_rel("sheetMetadata"), "metadata.xml");
    }
    if (manifest.feature_property_bag) {
        add_relationship(out, "rIdFPB", "http://schemas.microsoft.com/office/2022/11/relationships/FeaturePropertyBag",
                         "featurePropertyBag/featurePropertyBag.xml");
    }
    out += manifest.extra_workbook_rels;
    out += "</Relationships>";
    return out;
}

}  // namespace zorv::io
