// The XLSX reader entry and its workbook-level parts, on packages built in the
// test: order of parts, fatal and non-fatal failures, workbook settings,
// sheets, names, shared strings, rich text and the worker plan.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "io/xlsx/common/number_formats.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/read/external_links.h"
#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/read/rich_text_read.h"
#include "io/xlsx/read/shared_strings.h"
#include "io/xlsx/read/workbook_part.h"
#include "io/zip/zip_writer.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/cell_helpers.h"

namespace zorv::io {
namespace {

using Parts = std::map<std::string, std::string>;

constexpr const char* kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";

constexpr const char* kWorkbook =
    R"(<workbook xmlns:r="r"><workbookPr date1904="1" codeName="Book"/><calcPr iterate="1"/>)"
    R"(<sheets><sheet name="One" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId2" state="hidden"/></sheets>)"
    R"(<definedNames><definedName name="Rate">0.5</definedName><definedName name="Local" localSheetId=" 1 ">One!$A$1</definedName>)"
    R"(<definedName name="_xlnm._FilterDatabase" localSheetId="0">One!$A$1:$B$2</definedName></definedNames></workbook>)";

Bytes make_package(const Parts& parts) {
    ZipWriter writer;
    for (const auto& [name, text] : parts) zip_add_entry(writer, name, text, true);
    auto bytes = zip_finish(std::move(writer));
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? std::move(bytes).value() : Bytes{};
}

Parts two_sheet_parts() {
    return {
        {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/workbook.xml", kWorkbook},
        {"xl/sharedStrings.xml",
         R"(<sst><si><t>hello</t></si><si/><si><r><rPr><b/></rPr><t>bo</t></r><r><t>ld</t></r></si></sst>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1.5</v></c><c r="B1" t="s"><v> 0 </v></c>)"
         R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>99</v></c><c r="E1"><f>A1*2</f><v>3</v></c><c r="F1" s="1"><v>0</v></c></row></sheetData></worksheet>)"},
        {"xl/styles.xml", R"(<styleSheet><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet2.xml", R"(<worksheet><sheetData><row r="3"><c r="B3" t="b"><v>1</v></c></row></sheetData></worksheet>)"},
    };
}

const sheet::Value& value_at(const sheet::Workbook& workbook, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
    return sheet::sheet_value_ref(workbook.sheets.at(sheet), row, col);
}

TEST(XlsxRead, ReadsSheetsCellsNamesAndSettings) {
    const Bytes package = make_package(two_sheet_parts());
    auto read = read_xlsx(package);
    ASSERT_TRUE(read.ok()) << read.message();
    const sheet::Workbook& workbook = *read;
    ASSERT_EQ(workbook.sheets.size(), 2u);
    EXPECT_EQ(workbook.sheets[0].name, "One");
    EXPECT_EQ(workbook.sheets[1].visibility, sheet::SheetVisibility::Hidden);
    EXPECT_EQ(value_at(workbook, 0, 0, 0).as_number(), 1.5);
    EXPECT_EQ(value_at(workbook, 0, 0, 1).as_text(), "hello");
    EXPECT_EQ(value_at(workbook, 0, 0, 2).as_text(), "bold");
    EXPECT_TRUE(value_at(workbook, 0, 0, 3).is_empty());  // index beyond the table
    EXPECT_EQ(value_at(workbook, 0, 0, 4).as_number(), 3);
    EXPECT_TRUE(value_at(workbook, 1, 2, 1).as_bool());
    const sheet::CellEntry* rich = sheet::sheet_get_cell(workbook.sheets[0], 0, 2);
    ASSERT_TRUE(rich && rich->extra && rich->extra->rich_runs);
    EXPECT_EQ(rich->extra->rich_runs->size(), 2u);
    EXPECT_EQ(workbook.calc_options.date1904, 1);
    EXPECT_EQ(value_at(workbook, 0, 0, 5).as_number(), 1462);  // a 1904-system date moves to the 1900 system
    EXPECT_EQ(workbook.calc_options.iterate, 1);
    EXPECT_EQ(workbook.calc_options.max_iterations, 100u);
    ASSERT_EQ(workbook.names.size(), 2u);  // the filter database name is rebuilt, not kept
    EXPECT_EQ(workbook.names[0].name, "Rate");
    EXPECT_FALSE(workbook.names[0].scope);
    EXPECT_EQ(workbook.names[1].scope, std::optional<std::string>("Two"));
}

TEST(XlsxRead, FatalFailuresEndTheRead) {
    struct Case {
        const char* what;
        Parts parts;
        std::string expected;
    };
    Parts no_workbook = two_sheet_parts();
    no_workbook.erase("xl/workbook.xml");
    Parts no_rels = two_sheet_parts();
    no_rels.erase("xl/_rels/workbook.xml.rels");
    Parts unknown_id = two_sheet_parts();
    unknown_id["xl/workbook.xml"] = R"(<workbook><sheets><sheet name="A" r:id="rId9"/></sheets></workbook>)";
    const Case cases[] = {
        {"missing workbook part", no_workbook, "missing part 'xl/workbook.xml' in package"},
        {"missing relationships", no_rels, "the workbook has no sheets"},
        {"unknown relationship", unknown_id, "the workbook has no sheets"},
    };
    for (const Case& c : cases) {
        const Bytes package = make_package(c.parts);
        auto read = read_xlsx(package);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.message(), c.expected) << c.what;
    }
}

TEST(XlsxRead, DamagedPartsFailTheOpenAbsentOnesDoNot) {
    Parts parts = two_sheet_parts();
    parts["xl/worksheets/_rels/sheet1.xml.rels"] = "<Relationships/>";
    Bytes stored;
    {
        ZipWriter writer;
        for (const auto& [name, text] : parts) zip_add_entry(writer, name, text, false);
        auto bytes = zip_finish(std::move(writer));
        ASSERT_TRUE(bytes.ok());
        stored = std::move(bytes).value();
    }
    auto pristine = zip_read_archive(stored);
    ASSERT_TRUE(pristine.ok());
    ASSERT_TRUE(read_xlsx(stored).ok());
    // One changed byte in the middle of a part fails its checksum: the open
    // fails naming the part, whichever part it is, instead of reading blanks.
    for (const char* part : {"xl/sharedStrings.xml", "xl/styles.xml", "xl/_rels/workbook.xml.rels",
                             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"}) {
        auto located = zip_locate_entry(*pristine, part);
        ASSERT_TRUE(located.ok()) << part;
        Bytes damaged = stored;
        damaged[static_cast<std::size_t>(located->data.data() - stored.data()) + located->data.size() / 2] ^= 0x01;
        auto read = read_xlsx(damaged);
        ASSERT_FALSE(read.ok()) << part;
        EXPECT_EQ(read.message(), "corrupt part '" + std::string(part) + "' in package (checksum mismatch)");
    }
    // Optional parts that are simply absent still open.
    Parts lean = two_sheet_parts();
    lean.erase("xl/sharedStrings.xml");
    lean.erase("xl/styles.xml");
    auto read = read_xlsx(make_package(lean));
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(value_at(*read, 0, 0, 0).as_number(), 1.5);
}

TEST(XlsxRead, CellTextsNormaliseLineEndsAndDecodeEscapes) {
    Parts parts = two_sheet_parts();
    parts["xl/sharedStrings.xml"] =
        "<sst><si><t>abc\r\ndef</t></si><si><t>a_x000D_b_x0009_c</t></si><si><t>_x005F_x0041_ _x41_ _x0041_</t></si>"
        "<si><r><t>r\r1_x000D_</t></r><r><rPr><b/></rPr><t>_x0042_</t></r></si></sst>";
    parts["xl/worksheets/sheet1.xml"] =
        "<worksheet><sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c>"
        "<c r=\"E1\" t=\"inlineStr\"><is><t>in\r\nline_x000D_</t></is></c>"
        "<c r=\"F1\" t=\"inlineStr\"><is><r><t>x\ry</t></r><r><t>_x0021_</t></r></is></c>"
        "<c r=\"G1\" t=\"str\"><v>s\r\nt</v></c>"
        "<c r=\"H1\" t=\"str\"><v>&amp;\r</v></c>"
        "</row></sheetData></worksheet>";
    auto read = read_xlsx(make_package(parts));
    ASSERT_TRUE(read.ok()) << read.message();
    const char* expected[] = {"abc\ndef", "a\rb\tc", "_x0041_ _x41_ A", "r\n1\rB", "in\nline\r", "x\ny!", "s\nt", "&\n"};
    for (std::uint32_t col = 0; col < std::size(expected); ++col)
        EXPECT_EQ(value_at(*read, 0, 0, col).as_text(), expected[col]) << col;
}

TEST(XlsxRead, IsoDateCellsInA1904Workbook) {
    // The workbook part of these packages counts dates from 1904; style 1 shows dates.
    Parts parts = two_sheet_parts();
    parts["xl/styles.xml"] =
        R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="hh:mm:ss"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
    parts["xl/worksheets/sheet1.xml"] =
        R"(<worksheet><sheetData><row r="1"><c r="A1" s="1" t="d"><v>2024-03-01</v></c>)"
        R"(<c r="B1" t="d"><v>2024-03-01T12:00:00</v></c><c r="C1" s="2" t="d"><v>10:10:10</v></c>)"
        R"(<c r="D1" s="1"><v>0</v></c></row></sheetData></worksheet>)";
    auto read = read_xlsx(make_package(parts));
    ASSERT_TRUE(read.ok()) << read.message();
    const double day = sheet::date_to_serial(2024, 3, 1);
    EXPECT_EQ(value_at(*read, 0, 0, 0).as_number(), day);               // shown as a date: that day
    EXPECT_EQ(value_at(*read, 0, 0, 1).as_number(), day + 0.5 - 1462);  // General: the file's own serial
    EXPECT_EQ(value_at(*read, 0, 0, 2).as_number(), (10 * 3600 + 10 * 60 + 10) / 86400.0);
    EXPECT_EQ(value_at(*read, 0, 0, 3).as_number(), 1462);              // 1904-01-01
}

TEST(XlsxRead, BadBytesGiveErrorsNotCrashes) {
    const Bytes package = make_package(two_sheet_parts());
    const std::string text = "this is not a zip file, only text named .xlsx";
    const Bytes not_zip(text.begin(), text.end());
    EXPECT_FALSE(read_xlsx(not_zip).ok());
    EXPECT_FALSE(read_xlsx(Bytes{}).ok());
    // Every truncation of a real package fails cleanly or reads.
    for (std::size_t keep = 0; keep < package.size(); keep += 7) {
        auto read = read_xlsx(std::span(package.data(), keep));
        if (read.ok()) {
            EXPECT_FALSE(read->sheets.empty());
        }
    }
}

TEST(XlsxRead, MalformedWorksheetKeepsWhatWasReadable) {
    Parts parts = two_sheet_parts();
    parts["xl/worksheets/sheet1.xml"] =
        R"(<worksheet><sheetData><row r="1"><c r="A1"><v>7</v></c><c r="ZZZZ9" t="e"><v>#FOO</v></c><c t="s" r="B1"><v>x</v><<<</row>)";
    parts.erase("xl/worksheets/sheet2.xml");  // a missing part leaves that sheet empty
    const Bytes package = make_package(parts);
    auto read = read_xlsx(package);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(value_at(*read, 0, 0, 0).as_number(), 7);
    EXPECT_EQ(value_at(*read, 0, 0, 1).as_error(), sheet::CellError::Na);  // bad r falls back to the cursor
    EXPECT_TRUE(sheet::sheet_used_extent(read->sheets[1]) == std::nullopt);
}

TEST(XlsxRead, DamagedWorksheetStreams) {
    Parts parts = two_sheet_parts();
    std::string rows;
    for (int r = 1; r <= 2000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + "</v></c></row>";
    parts["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    Bytes package = make_package(parts);
    auto archive = zip_read_archive(package);
    ASSERT_TRUE(archive.ok());
    auto located = zip_locate_entry(*archive, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(located.ok());
    const std::size_t data_at = static_cast<std::size_t>(located->data.data() - package.data());
    const std::size_t data_size = located->data.size();
    for (const std::uint32_t threads : {1u, 4u}) {
        // Damage near the end: the rows before it were handed on, but the part
        // was not read whole, so the result is still an error.
        Bytes late = package;
        for (std::size_t i = data_size - 8; i < data_size; ++i) late[data_at + i] ^= 0x5A;
        auto late_archive = zip_read_archive(late);
        ASSERT_TRUE(late_archive.ok());
        sheet::Sheet sheet = sheet::sheet_new("S");
        const SheetReadResult tail = read_worksheet_part(*late_archive, "xl/worksheets/sheet1.xml", sheet, threads, {});
        EXPECT_TRUE(tail.is_error);
        EXPECT_EQ(sheet::sheet_value_ref(sheet, 0, 0).as_number(), 1);
        // Damage from the start: nothing was handed on, so the read is an error.
        Bytes early = package;
        for (std::size_t i = 0; i < 16; ++i) early[data_at + i] = 0xFF;
        auto early_archive = zip_read_archive(early);
        ASSERT_TRUE(early_archive.ok());
        sheet::Sheet other = sheet::sheet_new("S");
        const SheetReadResult head = read_worksheet_part(*early_archive, "xl/worksheets/sheet1.xml", other, threads, {});
        EXPECT_TRUE(head.is_error);
        EXPECT_EQ(head.text, "could not decompress 'xl/worksheets/sheet1.xml'");
        const SheetReadResult missing = read_worksheet_part(*early_archive, "xl/worksheets/none.xml", other, threads, {});
        EXPECT_EQ(missing.text, "missing part 'xl/worksheets/none.xml' in package");
    }
}

TEST(XlsxWorkbookPart, SheetsAreDedupedAndSettingsRead) {
    const std::map<std::string, std::string> targets = {
        {"rId1", "worksheets/sheet1.xml"}, {"rId2", "worksheets/sheet2.xml"}, {"rId3", "worksheets/sheet1.xml"},
        {"rId4", "worksheets/sheet4.xml"}};
    const std::string text =
        R"(<workbook><fileSharing readOnlyRecommended="1"/><calcPr calcMode="manual" fullPrecision="0" iterateCount="7" iterateDelta="0.5" refMode="R1C1"/>)"
        R"(<workbookProtection lockStructure="true"/><sheets><sheet name="Data" r:id="rId1" state="veryHidden"/>)"
        R"(<sheet name="DATA" r:id="rId2"/><sheet name="Same part" r:id="rId3"/><sheet name="Gone" r:id="rId9"/>)"
        R"(<x:sheet name="Last" r:id="rId4" state="veryHidden"/></sheets>)"
        R"(<customWorkbookViews><customWorkbookView name="v1" guid="g" activeSheetId="2"/><customWorkbookView name="v2" activeSheetId="3"/></customWorkbookViews></workbook>)";
    sheet::Workbook workbook = sheet::workbook_new();
    auto read = read_workbook_part(text, targets, workbook);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->sheets.size(), 2u);
    EXPECT_EQ(read->sheets[0].part, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(read->sheets[1].name, "Last");
    EXPECT_TRUE(read->read_only_recommended);
    EXPECT_EQ(workbook.calc_options.manual, 1);
    EXPECT_EQ(workbook.calc_options.precision_as_displayed, 1);
    EXPECT_EQ(workbook.calc_options.r1c1, 1);
    EXPECT_EQ(workbook.calc_options.max_iterations, 7u);
    EXPECT_EQ(workbook.calc_options.max_change, 0.5);
    ASSERT_TRUE(workbook.structure_protection);
    EXPECT_TRUE(workbook.structure_protection->hashes.empty());
    create_workbook_sheets(workbook, read->sheets);
    EXPECT_EQ(workbook.sheets[0].visibility, sheet::SheetVisibility::Visible);  // all hidden: the first is shown
    EXPECT_EQ(workbook.sheets[1].visibility, sheet::SheetVisibility::Hidden);
    auto views = read_custom_workbook_views(text, read->sheets);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].active_sheet, "Last");
    EXPECT_EQ(views[1].active_sheet, "");
}

TEST(XlsxWorkbookPart, DefinedNamesAreSortedAndInstalled) {
    std::string text = R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets><definedNames>)";
    for (int i = 0; i < 10'001; ++i) text += "<definedName name=\"n" + std::to_string(i) + "\">1</definedName>";
    text += R"(<definedName name="_xlnm.Print_Area" localSheetId="0">S!$A$1:$B$2</definedName>)"
            R"(<definedName name="_xlchart.v1.0">S!$A$1</definedName><definedName name="_xlnm._FilterDatabase">S!A1</definedName>)"
            R"(</definedNames></workbook>)";
    sheet::Workbook workbook = sheet::workbook_new();
    auto read = read_workbook_part(text, {{"rId1", "worksheets/sheet1.xml"}}, workbook);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->names.size(), kMaxDefinedNames);
    ASSERT_EQ(read->print_names.size(), 1u);
    EXPECT_EQ(read->print_names[0].local_sheet, std::optional<std::uint64_t>(0));
    EXPECT_EQ(read->chart_names.size(), 1u);

    create_workbook_sheets(workbook, read->sheets);
    const std::vector<XlsxDefinedName> names = {
        {std::nullopt, "List", "S!$A$1,S!$C$3", "", false},
        {std::nullopt, "Broken", "SUM(1", "a comment", true},
        {std::uint64_t{7}, "Far", "1", "", false},
        {std::uint64_t{0}, "solver_opt", "S!$A$1", "", true},
        {std::nullopt, "Err", "#REF!", "", false},
    };
    install_defined_names(workbook, names);
    ASSERT_EQ(workbook.names.size(), 3u);
    EXPECT_EQ(workbook.names[0].formula->kind(), sheet::ExprKind::Paren);
    EXPECT_EQ(workbook.names[1].formula->kind(), sheet::ExprKind::Name);
    EXPECT_EQ(workbook.names[1].comment, "a comment");
    EXPECT_TRUE(workbook.names[1].hidden);
    EXPECT_EQ(workbook.names[2].formula->kind(), sheet::ExprKind::Error);
}

TEST(XlsxSharedStrings, ItemsStayAlignedAndRunsMerge) {
    const sheet::Theme theme = sheet::theme_preset(0);
    const SharedStringTable table = parse_shared_strings(
        "\xEF\xBB\xBF<sst><si><t>a</t></si><si/><si><r><t>x</t></r><r><t>y</t></r></si>"
        "<si><r><rPr><b/></rPr><t>ab</t></r><r><rPr><b/></rPr><t>cd</t></r><rPh><t>PH</t></rPh></si></sst>",
        theme);
    ASSERT_EQ(table.texts.size(), 4u);
    EXPECT_EQ(*table.texts[1], "");
    EXPECT_EQ(*table.texts[2], "xy");
    EXPECT_FALSE(table.runs[2]);  // runs without properties are plain text
    EXPECT_EQ(*table.texts[3], "abcd");
    ASSERT_TRUE(table.runs[3]);
    ASSERT_EQ(table.runs[3]->size(), 1u);
    EXPECT_EQ((*table.runs[3])[0].len, 4u);
}

TEST(XlsxRichText, PropertiesFollowTheirRules) {
    const std::string text =
        R"(<r><rPr><b val="0"/><i/><u val="none"/><strike val="1"/><sz val=" 11.5 "/><vertAlign val="superscript"/></rPr><t>é</t></r>)"
        R"(<r><t>z</t></r><r><b/><t>q</t></r><r><rPr><sz val="big"/><color rgb="FFFF0000"/></rPr><t>w</t></r></si>)";
    XmlReader reader{text};
    const RichTextRead read = read_rich_text_runs(reader, theme_color_array(sheet::theme_preset(0)));
    ASSERT_TRUE(read.runs);
    const auto& runs = *read.runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].len, 2u);  // lengths count bytes
    EXPECT_EQ(runs[0].bold, std::optional<bool>(false));
    EXPECT_EQ(runs[0].italic, std::optional<bool>(true));
    EXPECT_EQ(runs[0].underline, std::optional<bool>(false));
    EXPECT_EQ(runs[0].strike, std::optional<bool>(true));
    EXPECT_EQ(runs[0].size, std::optional<float>(11.5f));
    EXPECT_EQ(runs[0].vert_align, 1);
    EXPECT_TRUE(sheet::rich_run_is_plain(runs[1]));  // z and q: b outside rPr is ignored
    EXPECT_EQ(runs[1].len, 2u);
    EXPECT_FALSE(runs[2].size);
    EXPECT_EQ(runs[2].color, std::optional<std::uint32_t>(0xFF0000));
    EXPECT_EQ(read.text, "\xC3\xA9zqw");
}

TEST(XlsxExternalLinks, EntriesStayAlignedAndValuesCached) {
    Parts parts = {
        {"xl/externalLinks/externalLink1.xml",
         R"(<externalLink><externalBook r:id="rId1"><sheetNames><sheetName val="S1"/><sheetName val="S2"/></sheetNames>)"
         R"(<definedNames><definedName name="N" refersTo="=S1!A1" sheetId=" 0 "/></definedNames><sheetDataSet>)"
         R"(<sheetData sheetId="1"><row r="1"><cell r="A1" t="e"><v>#REF!</v></cell><cell r="B1" t="b"><v> true </v></cell>)"
         R"(<cell r="C1"><v>1e3</v></cell><cell r="D1" t="e"><v>#FOO</v></cell><cell r="E1"/></row></sheetData>)"
         R"(<sheetData sheetId="300"><row r="1"><cell r="A1"><v>5</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>)"},
        {"xl/externalLinks/_rels/externalLink1.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="x" Target="file:///C:/data/book.xlsx" TargetMode="External"/></Relationships>)"},
    };
    const Bytes package = make_package(parts);
    auto archive = zip_read_archive(package);
    ASSERT_TRUE(archive.ok());
    const std::map<std::string, std::string> targets = {{"rId5", "externalLinks/externalLink1.xml"}};
    const auto ids = external_reference_ids(
        R"(<workbook><externalReferences><externalReference r:id="rId5"/><externalReference r:id="rId6"/></externalReferences></workbook>)");
    ASSERT_EQ(ids.size(), 2u);
    const XlsxExternalLink link = read_external_link(*archive, targets, ids[0]).value();
    EXPECT_EQ(link.book_path, "file:///C:/data/book.xlsx");
    EXPECT_EQ(link.sheet_names.size(), 2u);
    ASSERT_EQ(link.names.size(), 1u);
    EXPECT_EQ(link.names[0].sheet_id, std::optional<std::uint64_t>(0));
    ASSERT_EQ(link.cached.size(), 2u);  // sheetId 300 is beyond the limit and dropped
    const auto& cells = link.cached[1];
    EXPECT_EQ(cells.at({0, 0}).as_error(), sheet::CellError::Ref);
    EXPECT_TRUE(cells.at({0, 1}).as_bool());
    EXPECT_EQ(cells.at({0, 2}).as_number(), 1000);
    EXPECT_EQ(cells.at({0, 3}).as_error(), sheet::CellError::Na);
    EXPECT_FALSE(cells.contains({0, 4}));
    const XlsxExternalLink missing = read_external_link(*archive, targets, ids[1]).value();
    EXPECT_TRUE(missing.sheet_names.empty() && missing.book_path.empty());
}

TEST(XlsxReaderRoutines, EscapesListsAndNodes) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case escapes[] = {
        {"a_x0041_b", "aAb"}, {"_x41_", "_x41_"}, {"_xD800_", "_xD800_"}, {"_x005F_x0041_", "_x0041_"}, {"plain", "plain"},
    };
    for (const Case& c : escapes) EXPECT_EQ(decode_x_escapes(c.text), c.expected) << c.text;
    EXPECT_EQ(parse_number_list("1, 2.5,,x, -3", ','), (std::vector<float>{1, 2.5f, -3}));

    XmlNode marker = xml_node_from_tag("xdr:from", "");
    for (auto [name, text] : {std::pair{"xdr:col", " 3 "}, {"xdr:colOff", "9525"}, {"xdr:row", "x"}, {"xdr:rowOff", "abc"}}) {
        XmlNode child = xml_node_from_tag(name, "");
        child.text = text;
        marker.children.push_back(child);
    }
    const AnchorMarker read = read_anchor_marker(marker);
    EXPECT_EQ(read.col, 3u);
    EXPECT_EQ(read.row, 0u);
    EXPECT_EQ(read.dx, 1.0f);
    EXPECT_EQ(read.dy, 0.0f);
    EXPECT_EQ(child_text(marker.children, "missing"), "0");

    XmlNode root = xml_node_from_tag("root", R"( r:id="rId1")");
    EXPECT_EQ(root.attributes.at(0).first, "id");
    XmlNode alternate = xml_node_from_tag("mc:AlternateContent", "");
    XmlNode choice = xml_node_from_tag("mc:Choice", "");
    choice.children.push_back(xml_node_from_tag("fromChoice", ""));
    XmlNode fallback = xml_node_from_tag("mc:Fallback", "");
    fallback.children.push_back(xml_node_from_tag("fromFallback", ""));
    alternate.children = {choice, fallback};
    root.children = {xml_node_from_tag("before", ""), alternate, xml_node_from_tag("after", "")};
    resolve_alternate_content(root);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[1].name, "fromFallback");
}

TEST(XlsxRead, WorkerPlanFollowsProcessorsAndSheets) {
    struct Case {
        std::uint32_t processors, sheets, workers, pieces;
    };
    const Case cases[] = {{16, 1, 1, 8}, {16, 10, 4, 4}, {64, 2, 2, 8}, {1, 5, 1, 1}, {3, 2, 2, 1}};
    for (const Case& c : cases) {
        const WorkerPlan plan = plan_sheet_workers(c.processors, c.sheets);
        EXPECT_EQ(plan.sheet_workers, c.workers) << c.processors << " " << c.sheets;
        EXPECT_EQ(plan.piece_threads, c.pieces) << c.processors << " " << c.sheets;
    }
}

}  // namespace
}  // namespace zorv::io
