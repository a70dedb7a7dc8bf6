// The XLSX writer's package: part order, content types and relationships,
// sheet-name repair, 1904 dates, shared strings, the workbook part and the
// worksheet text of value and formula cells.
#include "io/xlsx/write/xlsx_save.h"

#include <limits>

#include <gtest/gtest.h>

#include "io/xlsx/write/cell_values_write.h"
#include "io/xlsx/write/content_types_write.h"
#include "io/xlsx/write/shared_strings_write.h"
#include "io/xlsx/write/workbook_part_write.h"
#include "io/xlsx/write/worksheet_write.h"
#include "io/zip/zip_reader.h"
#include "io/tests/support/sheet_cells.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace zorv::io {
namespace {

using sheet::CellEntry;
using sheet::Value;

using test_support::put;
using test_support::put_formula;

struct Package {
    Bytes bytes;
    ZipArchive archive;
    std::string text(std::string_view name) const {
        auto read = zip_read_text(archive, name);
        return read ? *read : std::string("<missing " + std::string(name) + ">");
    }
};

// Holds the bytes at a stable address: the archive borrows them.
std::unique_ptr<Package> save(const sheet::Workbook& workbook, bool macro = false, bool templ = false) {
    auto package = std::make_unique<Package>();
    auto bytes = write_xlsx(workbook, macro, templ);
    EXPECT_TRUE(bytes.ok());
    package->bytes = std::move(*bytes);
    auto archive = zip_read_archive(package->bytes);
    EXPECT_TRUE(archive.ok());
    package->archive = std::move(*archive);
    return package;
}

std::string worksheet_of(const sheet::Workbook& workbook, std::uint32_t index, SharedStringsTable& strings) {
    return write_xlsx_worksheet(workbook, index, workbook.sheets[index], WorksheetFragments{}, strings);
}

std::string sheet_data(const std::string& xml) {
    const auto begin = xml.find("<sheetData>");
    const auto end = xml.find("</sheetData>");
    return xml.substr(begin + 11, end - begin - 11);
}

TEST(XlsxPackage, OneEmptySheetHasExactlyTheFixedPartsInOrder) {
    const auto package = save(sheet::workbook_new_default());
    std::vector<std::string> names;
    for (const auto& entry : package->archive.entries) names.push_back(entry.name);
    const std::vector<std::string> expected = {
        "[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
        "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/theme/theme1.xml",
        "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(package->text("xl/sharedStrings.xml").find("count=\"0\" uniqueCount=\"0\"></sst>"), std::string::npos);
    for (const auto& name : names) {
        EXPECT_EQ(package->text(name).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", 0), 0u)
            << name;
    }
}

TEST(XlsxPackage, WorkbookRelationshipsReserveTheMetadataId) {
    PackageManifest manifest;
    manifest.sheet_count = 3;
    const std::string rels = workbook_rels_xml(manifest);
    for (const char* id : {"rId1\"", "rId2\"", "rId3\"", "rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                           "rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
                           "rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme"}) {
        EXPECT_NE(rels.find(std::string("Id=\"") + id), std::string::npos) << id;
    }
    EXPECT_EQ(rels.find("rId6"), std::string::npos);
    manifest.metadata_part = true;
    const std::string with_metadata = workbook_rels_xml(manifest);
    EXPECT_GT(with_metadata.find("Id=\"rId6\""), with_metadata.find("Id=\"rId7\""));
}

TEST(XlsxPackage, FlagsChooseTheMainContentType) {
    struct Case { bool macro; bool templ; const char* type; };
    const Case cases[] = {
        {false, false, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
        {false, true, "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"},
        {true, false, "application/vnd.ms-excel.sheet.macroEnabled.main+xml"},
        {true, true, "application/vnd.ms-excel.template.macroEnabled.main+xml"},
    };
    for (const auto& c : cases) {
        const auto package = save(sheet::workbook_new_default(), c.macro, c.templ);
        const std::string types = package->text("[Content_Types].xml");
        EXPECT_NE(types.find(std::string("<Override PartName=\"/xl/workbook.xml\" ContentType=\"") + c.type + "\"/>"),
                  std::string::npos) << c.type;
        EXPECT_EQ(types.find("custom.xml"), std::string::npos);
        EXPECT_EQ(package->text("_rels/.rels").find("rId4"), std::string::npos);
    }
}

TEST(XlsxSheetNames, InvalidAndCaseRepeatedNamesAreRepaired) {
    struct Case { std::vector<std::string> names; std::vector<std::string> written; };
    const std::string forty(40, 'x');
    const std::string long_valid = std::string(26, 'a') + "'bbbb";  // 31 characters
    const std::string long_apostrophe = long_valid + "*";
    const Case cases[] = {
        {{"Data*", "Q1/Q2", "[Budget]"}, {"Data_", "Q1_Q2", "_Budget_"}},
        {{forty, std::string(31, 'y')}, {std::string(31, 'x'), std::string(31, 'y')}},
        {{"'Plan'", "It's"}, {"Plan", "It&apos;s"}},
        {{"One", "   ", "''"}, {"One", "Sheet2", "Sheet3"}},
        {{"A*", "a_"}, {"A_ (2)", "a_"}},
        {{"Summary", "Summary"}, {"Summary", "Summary (2)"}},
        {{"Data", "DATA", "data"}, {"Data", "DATA (2)", "data (3)"}},
        {{"Straße", "STRASSE"}, {"Straße", "STRASSE"}},  // lower-case forms differ
        {{long_valid, long_apostrophe}, {"aaaaaaaaaaaaaaaaaaaaaaaaaa&apos;bbbb", std::string(26, 'a') + " (2)"}},
    };
    for (const auto& c : cases) {
        sheet::Workbook workbook = sheet::workbook_new();
        for (const auto& name : c.names) workbook.sheets.push_back(sheet::sheet_new(name));
        const auto package = save(workbook);
        const std::string part = package->text("xl/workbook.xml");
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            const std::string expected = "<sheet name=\"" + c.written[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\"";
            EXPECT_NE(part.find(expected), std::string::npos) << c.names[i] << " in " << part;
        }
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(workbook.sheets[i].name, c.names[i]);
    }
}

TEST(XlsxSheetNames, RepairCarriesFormulasAlong) {
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("Data"));
    workbook.sheets.push_back(sheet::sheet_new("DATA"));
    put(workbook.sheets[1], 0, 0, Value::number(7));
    put_formula(workbook.sheets[0], 0, 0, "DATA!A1*2", Value::number(14));
    const auto package = save(workbook);
    EXPECT_NE(package->text("xl/worksheets/sheet1.xml").find("<f>&apos;DATA (2)&apos;!A1*2</f><v>14</v>"), std::string::npos)
        << package->text("xl/worksheets/sheet1.xml");
    // The caller's formula still names the old sheet.
    const auto* cell = sheet::sheet_get_cell(workbook.sheets[0], 0, 0);
    EXPECT_EQ(sheet::formula_file_text(*sheet::content_formula(cell->content)->formula->expr), "DATA!A1*2");
}

TEST(XlsxDates, A1904WorkbookWritesShiftedSerialsOnlyForDates) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    workbook.calc_options.date1904 = 1;
    sheet::CellStyle date_style = sheet::cell_style_default();
    date_style.number_format = sheet::make_shared_text("yyyy-mm-dd");
    const std::uint32_t date = sheet::style_intern(workbook.styles, date_style);
    put(workbook.sheets[0], 0, 0, Value::number(45292), date);
    put(workbook.sheets[0], 1, 0, Value::number(45292));
    const auto package = save(workbook);
    const std::string data = sheet_data(package->text("xl/worksheets/sheet1.xml"));
    EXPECT_NE(data.find("<c r=\"A1\" s=\"" + std::to_string(date) + "\"><v>43830</v></c>"), std::string::npos) << data;
    EXPECT_NE(data.find("<c r=\"A2\"><v>45292</v></c>"), std::string::npos) << data;
    EXPECT_NE(package->text("xl/workbook.xml").find("<workbookPr date1904=\"1\"/>"), std::string::npos);
    EXPECT_EQ(sheet::sheet_value_ref(workbook.sheets[0], 0, 0).as_number(), 45292);
}

TEST(XlsxSharedStrings, RegistrationCountsEveryReferenceAndKeepsFirstIndex) {
    SharedStringsTable table;
    const auto a = sheet::make_shared_text("a");
    EXPECT_EQ(shared_string_register(table, a), 0u);
    EXPECT_EQ(shared_string_register(table, sheet::make_shared_text("b")), 1u);
    EXPECT_EQ(shared_string_register(table, sheet::make_shared_text("a")), 0u);  // other buffer, same bytes
    EXPECT_EQ(shared_string_register(table, a), 0u);
    EXPECT_EQ(shared_string_register(table, sheet::make_shared_text("A")), 2u);
    const std::string xml = shared_strings_xml(table);
    EXPECT_NE(xml.find("count=\"5\" uniqueCount=\"3\">"), std::string::npos);
}

TEST(XlsxSharedStrings, SpacePreserveAndEscaping) {
    struct Case { const char* text; const char* written; };
    const Case cases[] = {
        {" lead", "<si><t xml:space=\"preserve\"> lead</t></si>"},
        {"trail ", "<si><t xml:space=\"preserve\">trail </t></si>"},
        {"line\n", "<si><t xml:space=\"preserve\">line&#10;</t></si>"},
        {"a b", "<si><t>a b</t></si>"},
        {"", "<si><t></t></si>"},
        {"a<b & c", "<si><t>a&lt;b &amp; c</t></si>"},
        {"\xE3\x80\x80wide", "<si><t xml:space=\"preserve\">\xE3\x80\x80wide</t></si>"},  // U+3000
    };
    for (const auto& c : cases) {
        SharedStringsTable table;
        shared_string_register(table, sheet::make_shared_text(c.text));
        EXPECT_NE(shared_strings_xml(table).find(c.written), std::string::npos) << c.text;
    }
}

TEST(XlsxCellValues, CachedValueForms) {
    struct Case { Value value; const char* written; };
    const Case cases[] = {
        {Value::number(3), "<v>3</v>"},
        {Value::number(-2.5), "<v>-2.5</v>"},
        {Value::number(1e15), "<v>1000000000000000</v>"},
        {Value::number(0.1), "<v>0.1</v>"},
        {Value::number(-0.0), "<v>0</v>"},
        {Value::number(123456789.123), "<v>123456789.123</v>"},
        {Value::number(1e-7), "<v>0.0000001</v>"},
        {Value::text("a<b"), "<v>a&lt;b</v>"},
        {Value::boolean(true), "<v>1</v>"},
        {Value::boolean(false), "<v>0</v>"},
        {Value::error(sheet::CellError::Spill), "<v>#SPILL!</v>"},
        {Value::error(sheet::CellError::Connect), "<v>#VALUE!</v>"},
        {Value::error(sheet::CellError::Circular), "<v>#VALUE!</v>"},
        {Value::empty(), ""},
    };
    for (const auto& c : cases) {
        std::string out;
        write_cached_value(out, c.value);
        EXPECT_EQ(out, c.written) << c.value;
    }
    const sheet::CellRange ranges[] = {sheet::CellRange::cell(0, 0), {1, 1, 2, 2}};
    EXPECT_EQ(sqref_text(ranges), "A1 B2:C3");
    EXPECT_EQ(sqref_text({}), "");
}

TEST(XlsxWorksheet, EmptySheetFrame) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    SharedStringsTable strings;
    EXPECT_EQ(worksheet_of(workbook, 0, strings),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<sheetViews><sheetView workbookViewId=\"0\" tabSelected=\"1\"/></sheetViews>"
              "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData></sheetData>"
              "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
              "<pageSetup paperSize=\"9\" scale=\"100\" orientation=\"portrait\"/></worksheet>");
}

TEST(XlsxWorksheet, ValueCellsAndRows) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    auto& sheet = workbook.sheets[0];
    sheet::sheet_set_cell(sheet, 1, 1, CellEntry(sheet::NoContent{}, 3));
    put(sheet, 0, 2, Value::text("x"));
    put(sheet, 0, 0, Value::number(42));
    put(sheet, 2, 0, Value::boolean(true));
    put(sheet, 2, 1, Value::error(sheet::CellError::Connect));
    put(sheet, 2, 2, Value::text("x"));
    put(sheet, 3, 3, Value::number(std::numeric_limits<double>::infinity()));
    sheet::axis_set_size(sheet.row_heights, 4, 0.0f);
    sheet::axis_set_size(sheet.row_heights, 5, 44.0f);
    sheet.row_outline[5] = 1;
    SharedStringsTable strings;
    const std::string xml = worksheet_of(workbook, 0, strings);
    EXPECT_NE(xml.find("<dimension ref=\"A1:D4\"/>"), std::string::npos);
    EXPECT_EQ(sheet_data(xml),
              "<row r=\"1\"><c r=\"A1\"><v>42</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"B2\" s=\"3\"/></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"e\"><v>#VALUE!</v></c>"
              "<c r=\"C3\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"4\"><c r=\"D4\" t=\"e\"><v>#NUM!</v></c></row>"
              "<row r=\"5\" hidden=\"1\"></row>"
              "<row r=\"6\" ht=\"30\" customHeight=\"1\" outlineLevel=\"1\"></row>");
    EXPECT_EQ(strings.count, 2u);
    EXPECT_EQ(strings.strings.size(), 1u);
}

TEST(XlsxWorksheet, FormulaCells) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    auto& sheet = workbook.sheets[0];
    put_formula(sheet, 0, 1, "A1+1", Value::number(5));
    put_formula(sheet, 1, 1, "\"a<\"&\"b\"", Value::text("a<b"));
    put_formula(sheet, 2, 1, "1/0", Value::error(sheet::CellError::Div0));
    put_formula(sheet, 3, 1, "TRUE", Value::boolean(true));
    put_formula(sheet, 4, 1, "A1", Value::empty());
    // A shared tree =A1 at offsets (2, 1) reads B3 in its cell.
    auto shared = std::make_shared<sheet::FormulaRecord>(*sheet::formula_from_expr(sheet::parsed_expr(sheet::formula_from_text("A1"))));
    shared->row_offset = 2;
    shared->col_offset = 1;
    sheet::sheet_set_cell(sheet, 5, 1, CellEntry(sheet::FormulaContent{Value::number(0), shared}));
    SharedStringsTable strings;
    const std::string data = sheet_data(worksheet_of(workbook, 0, strings));
    for (const char* expected : {
             "<c r=\"B1\"><f>A1+1</f><v>5</v></c>",
             "<c r=\"B2\" t=\"str\"><f>&quot;a&lt;&quot;&amp;&quot;b&quot;</f><v>a&lt;b</v></c>",
             "<c r=\"B3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>",
             "<c r=\"B4\" t=\"b\"><f>TRUE</f><v>1</v></c>",
             "<c r=\"B5\"><f>A1</f></c>",
             "<c r=\"B6\"><f>B3</f><v>0</v></c>"}) {
        EXPECT_NE(data.find(expected), std::string::npos) << expected << " in " << data;
    }
    EXPECT_EQ(strings.count, 0u);  // formula results are not shared strings
}

TEST(XlsxWorksheet, ArrayFormulasAndSpills) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    auto& sheet = workbook.sheets[0];
    // A dynamic-array anchor at A1 spilling over A1:A3, and a blocked one at C1.
    put_formula(sheet, 0, 0, "SEQUENCE(3)", Value::number(1));
    put_formula(sheet, 0, 2, "SEQUENCE(3)", Value::error(sheet::CellError::Spill));
    sheet::sheet_set_cell(sheet, 1, 0, CellEntry(sheet::SpilledContent{Value::number(2)}));
    workbook.spill_map[sheet::CellPos{0, 0, 0}] = sheet::SpillEntry{{0, 0, 2, 0}, false};
    workbook.spill_map[sheet::CellPos{0, 0, 2}] = sheet::SpillEntry{{0, 2, 2, 2}, true};
    // A foreign function spilling over E1:E2, and a legacy array of 3 rows and 0 columns at G2.
    put_formula(sheet, 0, 4, "ARRAYFORMULA(A1:A2*2)", Value::number(2));
    sheet::sheet_set_cell(sheet, 1, 4, CellEntry(sheet::SpilledContent{Value::text("say \"hi\"")}));
    workbook.spill_map[sheet::CellPos{0, 0, 4}] = sheet::SpillEntry{{0, 4, 1, 4}, false};
    {
        auto parsed = sheet::formula_from_text("A1:A3*2");
        CellEntry entry(sheet::FormulaContent{Value::number(2), sheet::formula_from_expr(std::move(sheet::parsed_expr(parsed)))});
        entry.extra = std::make_unique<sheet::CellExtra>();
        entry.extra->array_extent = sheet::ArrayExtent{3, 0};
        sheet::sheet_set_cell(sheet, 1, 6, std::move(entry));
    }
    EXPECT_EQ(foreign_array_spills(workbook, 0, sheet), (std::vector<sheet::CellRange>{{0, 4, 1, 4}}));
    SharedStringsTable strings;
    const std::string data = sheet_data(worksheet_of(workbook, 0, strings));
    for (const char* expected : {
             "<c r=\"A1\" cm=\"1\"><f t=\"array\" ref=\"A1:A3\">_xlfn.SEQUENCE(3)</f><v>1</v></c>",
             "<c r=\"C1\" t=\"e\" cm=\"1\"><f t=\"array\" ref=\"C1\">_xlfn.SEQUENCE(3)</f><v>#SPILL!</v></c>",
             "<c r=\"A2\"><v>2</v></c>",
             "<c r=\"E1\"><f>IFERROR(__xludf.DUMMYFUNCTION(&quot;",
             "<c r=\"E2\" t=\"str\"><f>IFERROR(__xludf.DUMMYFUNCTION(&quot;&quot;&quot;COMPUTED_VALUE&quot;&quot;&quot;),"
             "&quot;say &quot;&quot;hi&quot;&quot;&quot;)</f><v>say &quot;hi&quot;</v></c>",
             "<c r=\"G2\"><f t=\"array\" ref=\"G2:G4\">A1:A3*2</f><v>2</v></c>"}) {
        EXPECT_NE(data.find(expected), std::string::npos) << expected << " in " << data;
    }
    // The dynamic-array cells need the metadata part and its relationship after the theme's.
    const auto package = save(workbook);
    EXPECT_NE(package->text("xl/metadata.xml").find("<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata>"),
              std::string::npos);
    const std::string rels = package->text("xl/_rels/workbook.xml.rels");
    EXPECT_GT(rels.find("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sheetMetadata\""),
              rels.find("Id=\"rId5\""));
    EXPECT_NE(package->text("[Content_Types].xml").find("/xl/metadata.xml"), std::string::npos);
}

TEST(XlsxWorksheet, InlineRichText) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    const auto rich_cell = [&](std::uint32_t row, std::string text, sheet::RichRuns runs) {
        CellEntry entry(Value::text(text));
        entry.extra = std::make_unique<sheet::CellExtra>();
        entry.extra->rich_runs = std::make_shared<const sheet::RichRuns>(std::move(runs));
        sheet::sheet_set_cell(workbook.sheets[0], row, 0, std::move(entry));
    };
    sheet::RichRun plain;
    plain.len = 2;
    sheet::RichRun red;
    red.color = 0xFF0000;
    red.len = 3;
    rich_cell(0, "a bcd", {plain, red});
    sheet::RichRun short_run = red;
    rich_cell(1, "abcd", {short_run});  // runs cover one byte less: a plain shared string
    SharedStringsTable strings;
    const std::string data = sheet_data(worksheet_of(workbook, 0, strings));
    EXPECT_NE(data.find("<c r=\"A1\" t=\"inlineStr\"><is><r><t xml:space=\"preserve\">a </t></r><r><rPr>"
                        "<color rgb=\"FFFF0000\"/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t>bcd</t></r></is></c>"),
              std::string::npos) << data;
    EXPECT_NE(data.find("<c r=\"A2\" t=\"s\"><v>0</v></c>"), std::string::npos) << data;
}

TEST(XlsxWorksheet, FrozenPanesAndColumns) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    auto& sheet = workbook.sheets[0];
    sheet.frozen_rows = 2;
    sheet.frozen_cols = 1;
    sheet.pane_top_row = 9;
    sheet.pane_left_col = 4;
    sheet::axis_set_size(sheet.col_widths, 0, 88.0f);
    sheet::axis_set_size(sheet.col_widths, 2, 0.0f);
    sheet.col_outline[3] = 2;
    SharedStringsTable strings;
    const std::string xml = worksheet_of(workbook, 0, strings);
    EXPECT_NE(xml.find("<sheetView workbookViewId=\"0\" tabSelected=\"1\" topLeftCell=\"A2\"><pane xSplit=\"1\" "
                       "ySplit=\"1\" topLeftCell=\"B3\" activePane=\"bottomRight\" state=\"frozen\"/></sheetView>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<sheetFormatPr defaultRowHeight=\"15\" outlineLevelCol=\"2\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cols><col min=\"1\" max=\"1\" width=\"8.43\" customWidth=\"1\"/>"
                       "<col min=\"3\" max=\"3\" width=\"0\" hidden=\"1\" customWidth=\"1\"/>"
                       "<col min=\"4\" max=\"4\" width=\"8.43\" outlineLevel=\"2\"/></cols>"),
              std::string::npos) << xml;
}

TEST(XlsxWorksheet, ProtectionWritesLockedAndAllowedActions) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::SheetProtection protection;
    protection.allowances = sheet::AllowSelectUnlockedCells | sheet::AllowFormatCells | sheet::AllowSort;
    protection.hashes = {sheet::LegacyHash{0xCC1A}};
    workbook.sheets[0].protection = protection;
    put(workbook.sheets[0], 0, 0, Value::number(1));
    SharedStringsTable strings;
    const std::string xml = worksheet_of(workbook, 0, strings);
    EXPECT_NE(xml.find("</sheetData><sheetProtection password=\"CC1A\" sheet=\"1\" selectLockedCells=\"1\" "
                       "formatCells=\"0\" sort=\"0\" objects=\"1\" scenarios=\"1\"/><pageMargins"),
              std::string::npos) << xml;
}

TEST(XlsxPackage, CheckBoxStylesBringTheFeaturePropertyBag) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    EXPECT_EQ(save(workbook)->text("[Content_Types].xml").find("featurePropertyBag"), std::string::npos);
    sheet::CellStyle style = sheet::cell_style_default();
    style.checkbox = true;
    sheet::style_intern(workbook.styles, style);
    const auto package = save(workbook);
    EXPECT_NE(package->text("xl/featurePropertyBag/featurePropertyBag.xml").find("<bag type=\"Checkbox\"/>"),
              std::string::npos);
    EXPECT_NE(package->text("[Content_Types].xml").find("application/vnd.ms-excel.featurepropertybag+xml"),
              std::string::npos);
    EXPECT_NE(package->text("xl/_rels/workbook.xml.rels").find("Id=\"rIdFPB\""), std::string::npos);
    EXPECT_NE(package->text("xl/styles.xml").find("<xfpb:xfComplement i=\"0\"/></ext></extLst></xf></cellXfs>"),
              std::string::npos);
}

TEST(XlsxPackage, WorkbookWithoutSheetsIsRefused) {
    const auto bytes = write_xlsx(sheet::workbook_new(), false, false);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message, "the workbook has no sheets");
}

TEST(XlsxWorkbookPart, SheetsNamesAndCalculation) {
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("Hidden"));
    workbook.sheets.push_back(sheet::sheet_new("Bob's & <Co>"));
    workbook.sheets[0].visibility = sheet::SheetVisibility::VeryHidden;
    workbook.sheets[1].auto_filter = sheet::AutoFilter{{0, 0, 9, 2}, {}};
    workbook.calc_options.iterate = 1;
    sheet::DefinedName local;
    local.name = "Rate";
    local.scope = "bob's & <co>";
    local.formula = std::make_shared<const sheet::FormulaExpr>(sheet::parsed_expr(sheet::formula_from_text("0.5")));
    workbook.names.push_back(local);
    sheet::DefinedName list;
    list.name = "Pair";
    list.formula = std::make_shared<const sheet::FormulaExpr>(sheet::parsed_expr(sheet::formula_from_text("($A$1,$B$2)")));
    list.hidden = true;
    workbook.names.push_back(list);
    sheet::DefinedName orphan = local;
    orphan.scope = "Gone";
    workbook.names.push_back(orphan);
    const std::string xml = workbook_part_xml(workbook);
    EXPECT_NE(xml.find("<bookViews><workbookView/></bookViews><sheets>"
                       "<sheet name=\"Hidden\" sheetId=\"1\" state=\"hidden\" r:id=\"rId1\"/>"
                       "<sheet name=\"Bob&apos;s &amp; &lt;Co&gt;\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"1\" hidden=\"1\">"
                       "&apos;Bob&apos;&apos;s &amp; &lt;Co&gt;&apos;!$A$1:$C$10</definedName>"
                       "<definedName name=\"Rate\" localSheetId=\"1\">0.5</definedName>"
                       "<definedName name=\"Pair\" hidden=\"1\">$A$1,$B$2</definedName></definedNames>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\" iterate=\"1\" iterateCount=\"100\" "
                       "iterateDelta=\"0.001\"/></workbook>"),
              std::string::npos) << xml;
    // The selected tab is the first visible sheet.
    SharedStringsTable strings;
    EXPECT_NE(worksheet_of(workbook, 1, strings).find("tabSelected=\"1\""), std::string::npos);
    EXPECT_EQ(worksheet_of(workbook, 0, strings).find("tabSelected"), std::string::npos);
}

TEST(XlsxWorkbookPart, PlainWorkbookGoesFromSheetsToCalcPr) {
    const std::string xml = workbook_part_xml(sheet::workbook_new_default());
    EXPECT_NE(xml.find("</sheets><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace zorv::io
