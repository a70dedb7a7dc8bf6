// The package assembly: worksheets first (they fill the shared strings), then
// the parts in their fixed archive order. Every XML part is compressed.
#include "io/xlsx/write/package_write.h"

#include <vector>

#include "io/xlsx/styles_write.h"
#include "io/xlsx/write/content_types_write.h"
#include "io/xlsx/write/doc_props_write.h"
#include "io/xlsx/write/kept_write.h"
#include "io/xlsx/write/shared_strings_write.h"
#include "io/xlsx/write/theme_write.h"
#include "io/xlsx/write/workbook_part_write.h"
#include "io/xlsx/write/worksheet_write.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {

namespace {

// The dynamic-array property that cm="1" on a spilling formula cell points at.
constexpr std::string_view kMetadataXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<metadata xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:xlrd=\"http://schemas.microsoft.com/office/spreadsheetml/2017/richdata\" "
    "xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\">"
    "<metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" copy=\"1\" "
    "pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" "
    "clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/></metadataTypes>"
    "<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\">"
    "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"
    "<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata></metadata>";

// The bag chain that the xfComplement extension of check-box cell formats reaches.
constexpr std::string_view kFeaturePropertyBagXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<FeaturePropertyBags xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag\">"
    "<bag type=\"Checkbox\"/><bag type=\"XFControls\"><bagId k=\"CellControl\">0</bagId></bag>"
    "<bag type=\"XFComplement\"><bagId k=\"XFControls\">1</bagId></bag>"
    "<bag type=\"XFComplements\" extRef=\"XFComplementsMapperExtRef\"><a k=\"MappedFeaturePropertyBags\">"
    "<bagId>2</bagId></a></bag></FeaturePropertyBags>";

bool styles_use_checkbox(const sheet::Workbook& workbook) {
    for (const auto& style : workbook.styles.styles) {
        if (style.checkbox) return true;
    }
    return false;
}

std::string sheet_relationships_xml(std::string_view relationships) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    out += relationships;
    out += "</Relationships>";
    return out;
}

}  // namespace

Result<Bytes> write_xlsx_parts(const sheet::Workbook& workbook, bool macro_enabled, bool template_file) {
    // A package without macros cannot hold the macro project; dropping it
    // quietly would lose the user's code.
    if (workbook.kept.macro_project && !macro_enabled) {
        return make_error(
            "saving would drop the macro project (only a macro-enabled file such as .xlsm can hold it); "
            "nothing was written");
    }
    SharedStringsTable strings;
    std::vector<std::string> sheet_xml;
    sheet_xml.reserve(workbook.sheets.size());
    bool metadata = false;
    const WorksheetFragments no_fragments;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        WorksheetPart part = write_xlsx_worksheet_part(workbook, static_cast<std::uint32_t>(i), workbook.sheets[i],
                                                       no_fragments, strings);
        metadata |= part.uses_dynamic_arrays;
        sheet_xml.push_back(std::move(part.text));
    }

    PackageManifest manifest;
    manifest.sheet_count = static_cast<std::uint32_t>(workbook.sheets.size());
    manifest.macro_enabled = macro_enabled;
    manifest.template_file = template_file;
    manifest.metadata_part = metadata;
    manifest.feature_property_bag = styles_use_checkbox(workbook);
    const auto custom = custom_properties_xml(workbook);
    manifest.custom_properties = custom.has_value();

    ZipWriter zip;
    const KeptWriteTexts kept = write_kept_package(zip, workbook);
    const MacroWriteTexts macros = write_macro_parts(zip, workbook.kept, macro_enabled, kept.written);
    manifest.macro_overrides = macros.overrides;
    manifest.extra_overrides += kept.overrides;
    manifest.extra_workbook_rels += kept.workbook_rels;
    manifest.extra_workbook_rels += macros.workbook_rels;
    manifest.extra_package_rels += kept.package_rels;
    manifest.extra_package_rels += macros.package_rels;
    zip_add_entry(zip, "[Content_Types].xml", content_types_xml(manifest), true);
    zip_add_entry(zip, "_rels/.rels", package_rels_xml(manifest), true);
    zip_add_entry(zip, "docProps/core.xml", core_properties_xml(workbook), true);
    zip_add_entry(zip, "docProps/app.xml", app_properties_xml(workbook), true);
    if (custom) zip_add_entry(zip, "docProps/custom.xml", *custom, true);
    zip_add_entry(zip, "xl/workbook.xml", workbook_part_xml(workbook, kept.workbook_elements), true);
    if (metadata) zip_add_entry(zip, "xl/metadata.xml", kMetadataXml, true);
    if (manifest.feature_property_bag) {
        zip_add_entry(zip, "xl/featurePropertyBag/featurePropertyBag.xml", kFeaturePropertyBagXml, true);
    }
    zip_add_entry(zip, "xl/_rels/workbook.xml.rels", workbook_rels_xml(manifest), true);
    zip_add_entry(zip, "xl/styles.xml", write_xlsx_styles(workbook), true);
    zip_add_entry(zip, "xl/theme/theme1.xml", write_theme_xml(workbook.theme), true);
    zip_add_entry(zip, "xl/sharedStrings.xml", shared_strings_xml(strings), true);
    for (std::size_t i = 0; i < sheet_xml.size(); ++i) {
        zip_add_entry(zip, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml[i], true);
        std::string().swap(sheet_xml[i]);  // keep one copy of each part at a time
        if (!kept.sheet_rels[i].empty()) {
            zip_add_entry(zip, "xl/worksheets/_rels/sheet" + std::to_string(i + 1) + ".xml.rels",
                          sheet_relationships_xml(kept.sheet_rels[i]), true);
        }
    }
    return zip_finish(std::move(zip));
}

}  // namespace zorv::io
