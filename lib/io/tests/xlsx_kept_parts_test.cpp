// Parts of an opened package that the model does not hold (macro project and
// signature, ribbon, custom properties, connections, custom XML, data model,
// pivot tables, printer settings, thumbnail) and its document properties
// come back in the saved package, read from files made by LibreOffice and
// openpyxl, checked by reading the saved package and with openpyxl.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "io/package/relationships.h"
#include "io/save.h"
#include "io/tests/support/temp_dir.h"
#include "io/xlsx/read/doc_props_read.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/write/doc_props_write.h"
#include "io/xlsx/write/kept_write.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string entry_text(const ZipArchive& archive, std::string_view name) {
    auto text = zip_read_text(archive, name);
    return text.ok() ? std::move(text).value() : std::string("<missing " + std::string(name) + ">");
}

Bytes entry_bytes(const ZipArchive& archive, std::string_view name) {
    auto bytes = zip_read_entry(archive, name);
    return bytes.ok() ? std::move(bytes).value() : Bytes{};
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

sheet::Workbook read_fixture(const std::string& name) {
    auto workbook = read_xlsx(fixture(name));
    EXPECT_TRUE(workbook.ok()) << name;
    return workbook.ok() ? std::move(workbook).value() : sheet::workbook_new_default();
}

// The new id of the workbook relationship that leads to `target`, from a written relationships part.
std::string id_of_target(std::string_view rels_text, std::string_view target) {
    for (const auto& [id, rel] : parse_relationships(rels_text))
        if (rel.target == target) return id;
    return "<none>";
}

TEST(XlsxKeptParts, ReadsTheMacroProjectKeptPartsAndProperties) {
    const sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    const sheet::KeptPackage& kept = workbook.kept;
    ASSERT_TRUE(kept.macro_project);
    EXPECT_EQ(*kept.macro_project, entry_bytes(*zip_read_archive(fixture("kept_parts.xlsm")), "xl/vbaProject.bin"));
    EXPECT_TRUE(kept.macro_signed);
    std::map<std::string, int> macro_parts;
    for (const auto& part : kept.macro_parts) macro_parts[part.name] = static_cast<int>(part.kind);
    EXPECT_EQ(macro_parts, (std::map<std::string, int>{{"vbaProjectSignature.bin", 0},
                                                         {"customUI/customUI.xml", 1},
                                                         {"customUI/_rels/customUI.xml.rels", 2},
                                                         {"customUI/images/icon.png", 2}}));

    ASSERT_EQ(workbook.sheets.size(), 2u);
    ASSERT_EQ(workbook.sheets[0].kept_relationships.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].kept_relationships[0].target, "xl/printerSettings/printerSettings1.bin");
    ASSERT_EQ(workbook.sheets[1].kept_relationships.size(), 1u);
    EXPECT_EQ(workbook.sheets[1].kept_relationships[0].target, "xl/pivotTables/pivotTable1.xml");

    std::vector<std::string> book_targets;
    for (const auto& rel : kept.workbook_relationships) book_targets.push_back(rel.target);
    EXPECT_EQ(book_targets, (std::vector<std::string>{"customXml/item2.xml", "xl/pivotCache/pivotCacheDefinition1.xml",
                                                      "xl/connections.xml", "xl/model/item.data"}));
    ASSERT_EQ(kept.package_relationships.size(), 1u);
    EXPECT_EQ(kept.package_relationships[0].target, "docProps/thumbnail.jpeg");
    ASSERT_EQ(kept.workbook_elements.size(), 2u);
    EXPECT_EQ(kept.workbook_elements[0].xml,
              "<pivotCache cacheId=\"1\" r:id=\"rId5\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships\"/>");
    EXPECT_EQ(kept.workbook_elements[1].kind, "ext");

    const auto& texts = workbook.properties.texts;
    EXPECT_EQ(texts[0], "Quarterly figures");
    EXPECT_EQ(texts[1], "Sales");
    EXPECT_EQ(texts[2], "Ada Lovelace");
    EXPECT_EQ(texts[3], "east, west");
    EXPECT_EQ(texts[4], "Kept through saves");
    EXPECT_EQ(texts[5], "2019-03-04T05:06:07Z");
    EXPECT_EQ(texts[6], "Analytical Engines Ltd");
    EXPECT_EQ(texts[7], "Charles Babbage");
    EXPECT_EQ(texts[8], "Reports");
    const std::vector<sheet::CustomProperty> custom = {
        {"Project", 0, " Zorvalen "}, {"Count", 1, "12"},   {"Ratio", 1, "2.5"},
        {"Big", 1, "3000000000"},    {"Approved", 2, "true"}, {"Due", 3, "2024-05-01T00:00:00Z"}};
    EXPECT_EQ(workbook.properties.custom, custom);
}

TEST(XlsxKeptParts, SavedPackageHoldsEveryKeptPartByteForByte) {
    const Bytes source_bytes = fixture("kept_parts.xlsm");
    const ZipArchive source = *zip_read_archive(source_bytes);
    const sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    auto saved_bytes = write_xlsx(workbook, true, false);
    ASSERT_TRUE(saved_bytes.ok()) << saved_bytes.error().message;
    const ZipArchive saved = *zip_read_archive(*saved_bytes);

    // (name in the source, name in the saved package)
    const std::pair<std::string_view, std::string_view> same_bytes[] = {
        {"xl/vbaProject.bin", "xl/vbaProject.bin"},
        {"xl/vbaProjectSignature.bin", "xl/vbaProjectSignature.bin"},
        {"customUI/customUI.xml", "customUI/customUI.xml"},
        {"customUI/_rels/customUI.xml.rels", "customUI/_rels/customUI.xml.rels"},
        {"customUI/images/icon.png", "customUI/images/icon.png"},
        {"xl/connections.xml", "xl/connections.xml"},
        {"customXml/item1.xml", "customXml/item2.xml"},
        {"customXml/itemProps1.xml", "customXml/itemProps2.xml"},
        {"xl/model/item.data", "xl/model/item.data"},
        {"xl/printerSettings/printerSettings1.bin", "xl/printerSettings/printerSettings1.bin"},
        {"xl/pivotTables/pivotTable1.xml", "xl/pivotTables/pivotTable1.xml"},
        {"xl/pivotTables/_rels/pivotTable1.xml.rels", "xl/pivotTables/_rels/pivotTable1.xml.rels"},
        {"xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheDefinition1.xml"},
        {"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels", "xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"},
        {"xl/pivotCache/pivotCacheRecords1.xml", "xl/pivotCache/pivotCacheRecords1.xml"},
        {"docProps/thumbnail.jpeg", "docProps/thumbnail.jpeg"},
    };
    for (const auto& [from, to] : same_bytes) {
        const Bytes original = entry_bytes(source, from);
        ASSERT_FALSE(original.empty()) << from;
        EXPECT_EQ(entry_bytes(saved, to), original) << to;
    }

    const std::string types = entry_text(saved, "[Content_Types].xml");
    const std::string_view overrides[] = {
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/>)",
        R"(<Override PartName="/xl/vbaProject.bin" ContentType="application/vnd.ms-office.vbaProject"/>)",
        R"(<Override PartName="/xl/vbaProjectSignature.bin" ContentType="application/vnd.ms-office.vbaProjectSignature"/>)",
        R"(<Override PartName="/customUI/images/icon.png" ContentType="image/png"/>)",
        R"(<Override PartName="/xl/connections.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml"/>)",
        R"(<Override PartName="/customXml/itemProps2.xml" ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>)",
        R"(<Override PartName="/xl/printerSettings/printerSettings1.bin" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"/>)",
        R"(<Override PartName="/xl/pivotCache/pivotCacheRecords1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml"/>)",
        R"(<Override PartName="/docProps/thumbnail.jpeg" ContentType="image/jpeg"/>)",
        R"(<Override PartName="/docProps/custom.xml" ContentType="application/vnd.openxmlformats-officedocument.custom-properties+xml"/>)",
    };
    for (std::string_view override_text : overrides) EXPECT_TRUE(contains(types, override_text)) << override_text;

    const std::string book_rels = entry_text(saved, "xl/_rels/workbook.xml.rels");
    const std::string cache_id = id_of_target(book_rels, "pivotCache/pivotCacheDefinition1.xml");
    EXPECT_EQ(cache_id, "rIdK2");
    EXPECT_EQ(id_of_target(book_rels, "../customXml/item2.xml"), "rIdK1");
    EXPECT_EQ(id_of_target(book_rels, "connections.xml"), "rIdK3");
    EXPECT_EQ(id_of_target(book_rels, "model/item.data"), "rIdK4");
    EXPECT_EQ(id_of_target(book_rels, "vbaProject.bin"), "rIdVBA");

    const std::string book = entry_text(saved, "xl/workbook.xml");
    EXPECT_TRUE(contains(book, "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"" + cache_id + "\"")) << book;
    EXPECT_TRUE(contains(book, "<extLst><ext uri=\"{FCE2AD5D-F65C-4FA6-A056-5C36A1767C68}\"")) << book;
    EXPECT_TRUE(contains(book, "<workbookPr codeName=\"ThisWorkbook\"/>")) << book;

    EXPECT_TRUE(contains(entry_text(saved, "xl/worksheets/_rels/sheet1.xml.rels"),
                         R"(<Relationship Id="rIdKS1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/printerSettings" Target="../printerSettings/printerSettings1.bin"/>)"));
    EXPECT_TRUE(contains(entry_text(saved, "xl/worksheets/_rels/sheet2.xml.rels"),
                         R"(Id="rIdKS1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotTable" Target="../pivotTables/pivotTable1.xml"/>)"));
    EXPECT_TRUE(contains(entry_text(saved, "xl/_rels/vbaProject.bin.rels"), R"(Target="vbaProjectSignature.bin"/>)"));
    const std::string package_rels = entry_text(saved, "_rels/.rels");
    EXPECT_TRUE(contains(package_rels, R"(Id="rIdKP1" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" Target="docProps/thumbnail.jpeg"/>)"));
    EXPECT_TRUE(contains(package_rels, R"(Type="http://schemas.microsoft.com/office/2006/relationships/ui/extensibility" Target="customUI/customUI.xml"/>)"));
    EXPECT_TRUE(contains(package_rels, R"(Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties")"));

    // A second round trip keeps the same record.
    auto reread = read_xlsx(*saved_bytes);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread->properties, workbook.properties);
    ASSERT_TRUE(reread->kept.macro_project);
    EXPECT_EQ(*reread->kept.macro_project, *workbook.kept.macro_project);
    EXPECT_EQ(reread->kept.parts.size(), workbook.kept.parts.size());
    EXPECT_EQ(reread->sheets[1].kept_relationships.size(), 1u);
}

TEST(XlsxKeptParts, CorePropertiesAreKeptAndOnlyTheModificationTimeChanges) {
    for (const char* name : {"kept_parts.xlsm", "openpyxl_props.xlsx"}) {
        const sheet::Workbook workbook = read_fixture(name);
        const Bytes source_bytes = fixture(name);
        const ZipArchive source = *zip_read_archive(source_bytes);
        auto saved_bytes = write_xlsx(workbook, std::string_view(name).ends_with(".xlsm"), false);
        ASSERT_TRUE(saved_bytes.ok()) << name;
        const ZipArchive saved = *zip_read_archive(*saved_bytes);
        const std::string core = entry_text(saved, "docProps/core.xml");
        const std::string source_core = entry_text(source, "docProps/core.xml");
        for (std::string_view kept : {"<dc:creator>Ada Lovelace</dc:creator>",
                                      "<cp:lastModifiedBy>Grace Hopper</cp:lastModifiedBy>"})
            EXPECT_TRUE(contains(core, kept)) << name << ": " << core;
        const std::size_t created = source_core.find("W3CDTF\">") + 8;
        EXPECT_TRUE(contains(core, "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
                                       source_core.substr(created, 20) + "</dcterms:created>"))
            << name << ": " << core;
        auto reread = read_xlsx(*saved_bytes);
        ASSERT_TRUE(reread.ok());
        EXPECT_EQ(reread->properties, workbook.properties) << name;
    }
}

TEST(XlsxKeptParts, CustomPropertiesGoBackValueForValue) {
    auto saved_bytes = write_xlsx(read_fixture("kept_parts.xlsm"), true, false);
    ASSERT_TRUE(saved_bytes.ok());
    const std::string custom = entry_text(*zip_read_archive(*saved_bytes), "docProps/custom.xml");
    for (std::string_view value :
         {R"(pid="2" name="Project"><vt:lpwstr> Zorvalen </vt:lpwstr>)", R"(name="Count"><vt:i4>12</vt:i4>)",
          R"(name="Ratio"><vt:r8>2.5</vt:r8>)", R"(name="Big"><vt:r8>3000000000</vt:r8>)",
          R"(name="Approved"><vt:bool>true</vt:bool>)",
          R"(pid="7" name="Due"><vt:filetime>2024-05-01T00:00:00Z</vt:filetime>)"})
        EXPECT_TRUE(contains(custom, value)) << value << "\n" << custom;
}

TEST(XlsxKeptParts, AMacroProjectIsNeverDroppedSilently) {
    const sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    test_support::TempDir dir("zorv-kept");
    const fs::path plain = dir / "book.xlsx";
    const Status refused = save_workbook_file(workbook, plain, FileFormat::Xlsx, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(contains(refused.error().message, "the macro project")) << refused.error().message;
    EXPECT_FALSE(fs::exists(plain));

    for (const char* name : {"book.xlsm", "book.data"}) {
        const fs::path path = dir / name;
        ASSERT_TRUE(save_workbook_file(workbook, path, FileFormat::Xlsx, std::nullopt).ok()) << name;
        const Bytes bytes = test_support::read_file_bytes(path);
        const ZipArchive saved = *zip_read_archive(bytes);
        EXPECT_TRUE(contains(entry_text(saved, "[Content_Types].xml"),
                             "ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\""))
            << name;
        EXPECT_EQ(entry_bytes(saved, "xl/vbaProject.bin"), *workbook.kept.macro_project) << name;
    }
}

TEST(XlsxKeptParts, APivotCacheGoesWithTheLastPivotTableThatUsesIt) {
    sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    workbook.sheets[1].kept_relationships.clear();
    auto saved_bytes = write_xlsx(workbook, true, false);
    ASSERT_TRUE(saved_bytes.ok());
    const ZipArchive saved = *zip_read_archive(*saved_bytes);
    EXPECT_FALSE(zip_find_entry(saved, "xl/pivotTables/pivotTable1.xml"));
    EXPECT_FALSE(zip_find_entry(saved, "xl/pivotCache/pivotCacheDefinition1.xml"));
    EXPECT_FALSE(contains(entry_text(saved, "xl/workbook.xml"), "pivotCache"));
    EXPECT_FALSE(contains(entry_text(saved, "xl/_rels/workbook.xml.rels"), "pivotCache"));
    EXPECT_FALSE(zip_find_entry(saved, "xl/worksheets/_rels/sheet2.xml.rels"));
    // The connections part does not depend on a pivot table.
    EXPECT_TRUE(zip_find_entry(saved, "xl/connections.xml"));
}

TEST(XlsxKeptParts, PageSetupCanFindItsPrinterSettings) {
    sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    EXPECT_EQ(kept_sheet_relationship_new_id(workbook.sheets[0], "rId1"), std::optional<std::string>("rIdKS1"));
    EXPECT_EQ(kept_sheet_relationship_new_id(workbook.sheets[0], "rId7"), std::nullopt);
    // A repeated target is written once; its second id stands for the first.
    auto& rels = workbook.sheets[0].kept_relationships;
    rels.push_back(sheet::KeptRelationship{rels[0].type, rels[0].target, "rId2"});
    EXPECT_EQ(kept_sheet_relationship_new_id(workbook.sheets[0], "rId2"), std::optional<std::string>("rIdKS1"));
}

TEST(XlsxKeptParts, SavedPageSetupPointsAtTheKeptPrinterSettings) {
    sheet::Workbook workbook = read_fixture("kept_parts.xlsm");
    ASSERT_TRUE(workbook.sheets[0].page_setup.page.has_value());
    workbook.sheets[0].page_setup.page->printer_settings_id = "rId1";  // as a file that links them reads
    auto saved_bytes = write_xlsx(workbook, true, false);
    ASSERT_TRUE(saved_bytes.ok()) << saved_bytes.error().message;
    const ZipArchive saved = *zip_read_archive(*saved_bytes);
    EXPECT_TRUE(contains(entry_text(saved, "xl/worksheets/sheet1.xml"), "r:id=\"rIdKS1\""));
    const auto rels = parse_relationships(entry_text(saved, "xl/worksheets/_rels/sheet1.xml.rels"));
    ASSERT_TRUE(rels.count("rIdKS1"));
    EXPECT_EQ(rels.at("rIdKS1").target, "../printerSettings/printerSettings1.bin");

    // An id that leads nowhere written is left out rather than left dangling.
    workbook.sheets[0].page_setup.page->printer_settings_id = "rId9";
    auto again = write_xlsx(workbook, true, false);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(contains(entry_text(*zip_read_archive(*again), "xl/worksheets/sheet1.xml"), "r:id=\"rId9\""));
}

TEST(XlsxKeptParts, RelationshipIdsOfKeptFragmentsAreRewritten) {
    const std::map<std::string, std::string> map = {{"rId5", "rIdK2"}, {"rId6", "rIdK3"}};
    struct Case {
        std::string_view fragment;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {R"(<pivotCache cacheId="1" r:id="rId5"/>)", R"(<pivotCache cacheId="1" r:id="rIdK2"/>)"},
        {R"(<pivotCache cacheId="1" r:id="rId9"/>)", std::nullopt},
        {R"(<ext uri="u"><a x="1"/></ext>)", R"(<ext uri="u"><a x="1"/></ext>)"},
        {R"(<ext xmlns:q="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><a q:id="rId6" r:id="rId5"/></ext>)",
         R"(<ext xmlns:q="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><a q:id="rIdK3" r:id="rIdK2"/></ext>)"},
        {R"(<ext xmlns:q="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><a q:id="rId7"/></ext>)",
         std::nullopt},
        {R"(<pivotCache r:id="rId5)", std::nullopt},
        {"<pivotCache\tr:id=\"rId9\"/>", "<pivotCache\tr:id=\"rId9\"/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(remap_kept_relationship_ids(c.fragment, map), c.expected) << c.fragment;
    EXPECT_EQ(remap_kept_relationship_ids(R"(<a r:id="rId5"/>)", {}), std::nullopt);
}

TEST(XlsxKeptParts, OpenpyxlReadsTheSavedPackage) {
    test_support::TempDir dir("zorv-kept-openpyxl");
    const fs::path path = dir / "saved.xlsm";
    ASSERT_TRUE(save_workbook_file(read_fixture("kept_parts.xlsm"), path, FileFormat::Xlsx, std::nullopt).ok());
    const fs::path out = dir / "report.txt";
    const std::string script =
        "import openpyxl, sys\n"
        "wb = openpyxl.load_workbook(sys.argv[1], keep_vba=True)\n"
        "p = wb.properties\n"
        "names = wb.vba_archive.namelist() if wb.vba_archive else []\n"
        "print(p.creator, '|', p.title, '|', p.created.isoformat(), '|', len(wb['Pivot']._pivots), '|',\n"
        "      'xl/vbaProject.bin' in names, file=open(sys.argv[2], 'w'))\n";
    const fs::path script_path = dir / "check.py";
    std::ofstream(script_path) << script;
    const std::string command = "timeout 120 /usr/bin/python3 '" + script_path.string() + "' '" + path.string() +
                                "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test_support::read_file(out), "Ada Lovelace | Quarterly figures | 2019-03-04T05:06:07 | 1 | True\n");
}

}  // namespace
}  // namespace zorv::io

namespace zorv::io {
namespace {

// One custom property read from its value element, then written back.
TEST(XlsxKeptParts, CustomPropertyValueKinds) {
    struct Case {
        std::string_view element;
        std::uint8_t type;
        std::string_view value;
        std::string_view written;
    };
    const Case cases[] = {
        {"<vt:i4> 12 </vt:i4>", 1, "12", "<vt:i4>12</vt:i4>"},
        {"<vt:i4>abc</vt:i4>", 0, "abc", "<vt:lpwstr>abc</vt:lpwstr>"},
        {"<vt:bool>TRUE</vt:bool>", 2, "false", "<vt:bool>false</vt:bool>"},
        {"<vt:bool>1</vt:bool>", 2, "true", "<vt:bool>true</vt:bool>"},
        {"<vt:filetime>2024-05-01</vt:filetime>", 3, "2024-05-01", "<vt:filetime>2024-05-01T00:00:00Z</vt:filetime>"},
        {"<vt:lpwstr>a &amp; b</vt:lpwstr><vt:i4>3</vt:i4>", 0, "a & b", "<vt:lpwstr>a &amp; b</vt:lpwstr>"},
    };
    for (const Case& c : cases) {
        ZipWriter zip;
        zip_add_entry(zip, "docProps/custom.xml",
                      "<Properties xmlns:vt=\"v\"><property fmtid=\"f\" pid=\"9\" name=\"P\">" + std::string(c.element) +
                          "</property></Properties>",
                      true);
        const Bytes bytes = *zip_finish(std::move(zip));
        const sheet::DocProperties props = *read_ooxml_properties(*zip_read_archive(bytes));
        ASSERT_EQ(props.custom.size(), 1u) << c.element;
        EXPECT_EQ(props.custom[0], (sheet::CustomProperty{"P", c.type, std::string(c.value)})) << c.element;
        sheet::Workbook workbook = sheet::workbook_new_default();
        workbook.properties = props;
        EXPECT_TRUE(contains(*custom_properties_xml(workbook), "pid=\"2\" name=\"P\">" + std::string(c.written) +
                                                                  "</property>"))
            << c.element;
    }
}

// A kept part that the package holds but that cannot be read fails the open:
// reading on would save a file without it.
TEST(XlsxKeptParts, ADamagedKeptPartFailsTheOpen) {
    for (const char* name : {"xl/vbaProject.bin", "xl/vbaProjectSignature.bin", "docProps/custom.xml",
                             "docProps/core.xml", "xl/connections.xml", "xl/pivotCache/pivotCacheRecords1.xml",
                             "customXml/itemProps1.xml", "customUI/images/icon.png",
                             "xl/worksheets/_rels/sheet1.xml.rels"}) {
        Bytes bytes = fixture("kept_parts.xlsm");
        const ZipArchive archive = *zip_read_archive(bytes);
        const ZipEntry* entry = zip_find_entry(archive, name);
        ASSERT_TRUE(entry) << name;
        const std::size_t header = entry->local_header_offset;
        const std::size_t data = header + 30 + (bytes[header + 26] | bytes[header + 27] << 8) +
                                 (bytes[header + 28] | bytes[header + 29] << 8);
        Bytes damaged = bytes;
        damaged[data + entry->compressed_size / 2] ^= 0x5A;
        auto read = read_xlsx(damaged);
        EXPECT_FALSE(read.ok()) << name;
    }
}

TEST(XlsxKeptParts, AWorkbookWithoutCorePropertiesGetsTheSaveTimeAsCreated) {
    const sheet::Workbook workbook = sheet::workbook_new_default();
    const std::string core = core_properties_xml(workbook);
    const std::size_t created = core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">");
    const std::size_t modified = core.find("<dcterms:modified xsi:type=\"dcterms:W3CDTF\">");
    ASSERT_NE(created, std::string::npos);
    ASSERT_NE(modified, std::string::npos);
    EXPECT_EQ(core.substr(created + 43, 20), core.substr(modified + 44, 20));
    EXPECT_FALSE(contains(core, "dc:creator"));
}

}  // namespace
}  // namespace zorv::io
