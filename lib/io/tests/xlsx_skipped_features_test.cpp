// Content the XLSX reader does not carry is recorded per sheet and for the
// workbook, and a save refuses rather than drop it; the sheet settings the
// model does carry (page setup, margins, headers, breaks, print names, view,
// outline flags) survive a save, as our reader and openpyxl read them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "io/save.h"
#include "io/tests/support/temp_dir.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/read/sheet_feature_scan.h"
#include "io/xlsx/read/sheet_settings_read.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::vector<std::string> sorted(std::vector<std::string> kinds) {
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

const sheet::Sheet& sheet_named(const sheet::Workbook& workbook, const std::string& name) {
    for (const auto& sheet : workbook.sheets)
        if (sheet.name == name) return sheet;
    ADD_FAILURE() << "no sheet " << name;
    return workbook.sheets.front();
}

// Each sheet of the fixtures from both programs, and the kinds it must report.
TEST(XlsxSkippedFeatures, FilesFromOtherProgramsReportWhatTheReaderSkips) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Data", {"conditional formats", "data validation"}},
        {"Notes", {"hyperlinks", "notes"}},
        {"Tables", {"tables"}},
        {"Pictures", {"drawings and pictures"}},
        {"Filtered", {"autofilter criteria"}},
        {"Styled", {"column formats", "row formats"}},
    };
    for (const char* name : {"openpyxl_skipped.xlsx", "libreoffice_skipped.xlsx"}) {
        SCOPED_TRACE(name);
        auto read = read_xlsx(fixture_bytes(name));
        ASSERT_TRUE(read.ok()) << read.message();
        for (const auto& [sheet, kinds] : expected) {
            SCOPED_TRACE(sheet);
            EXPECT_EQ(sorted(sheet_named(*read, sheet).skipped.kinds), sorted(kinds));
        }
        EXPECT_TRUE(read->skipped.kinds.empty());
    }
    for (const char* name : {"openpyxl_carried.xlsx", "libreoffice_carried.xlsx", "openpyxl_basic.xlsx",
                             "libreoffice_basic.xlsx"}) {
        SCOPED_TRACE(name);
        auto read = read_xlsx(fixture_bytes(name));
        ASSERT_TRUE(read.ok()) << read.message();
        for (const auto& sheet : read->sheets) EXPECT_TRUE(sheet.skipped.kinds.empty()) << sheet.name;
        EXPECT_TRUE(read->skipped.kinds.empty());
        EXPECT_EQ(skipped_content_refusal(*read), std::nullopt);
    }
}

TEST(XlsxSkippedFeatures, SaveRefusesAndWritesNothing) {
    auto read = read_xlsx(fixture_bytes("openpyxl_skipped.xlsx"));
    ASSERT_TRUE(read.ok()) << read.message();
    test_support::TempDir dir{"zorv-skip"};
    const std::string expected =
        "saving would drop the conditional formats and data validation of sheet 'Data', the notes and hyperlinks "
        "of sheet 'Notes', the tables of sheet 'Tables', the drawings and pictures of sheet 'Pictures', the "
        "autofilter criteria of sheet 'Filtered', the column formats and row formats of sheet 'Styled'; "
        "nothing was written";
    for (FileFormat format : {FileFormat::Xlsx, FileFormat::Ods, FileFormat::FlatOds}) {
        const fs::path out = dir.path() / "out.file";
        const Status saved = save_workbook_file(*read, out, format, std::nullopt);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.message(), expected);
        EXPECT_FALSE(fs::exists(out));
    }
    // An existing file stays as it was.
    const fs::path existing = dir.path() / "existing.xlsx";
    { std::ofstream(existing) << "old"; }
    EXPECT_FALSE(save_workbook_file(*read, existing, FileFormat::Xlsx, "pw").ok());
    EXPECT_EQ(test_support::read_file(existing.string()), "old");
    // Text formats keep cell values only, by the user's choice.
    EXPECT_FALSE(format_keeps_whole_workbook(FileFormat::Csv));
    EXPECT_FALSE(format_keeps_whole_workbook(FileFormat::Tsv));
    EXPECT_TRUE(format_keeps_whole_workbook(FileFormat::Xlsx));
    EXPECT_TRUE(format_keeps_whole_workbook(FileFormat::Ods));
}

TEST(XlsxSkippedFeatures, RefusalNamesEachKindSheetAndWorkbook) {
    struct Case {
        std::vector<std::vector<std::string>> sheets;  // kinds per sheet A, B, C
        std::vector<std::string> workbook;
        std::string text;  // empty: no refusal
    };
    const std::vector<Case> cases = {
        {{{}, {}}, {}, ""},
        {{{"notes"}}, {}, "saving would drop the notes of sheet 'A'; nothing was written"},
        {{{"data validation", "conditional formats"}},
         {},
         "saving would drop the data validation and conditional formats of sheet 'A'; nothing was written"},
        {{{"tables", "hyperlinks", "slicers"}},
         {},
         "saving would drop the tables, hyperlinks and slicers of sheet 'A'; nothing was written"},
        {{{"notes"}, {}, {"tables"}},
         {"custom views"},
         "saving would drop the notes of sheet 'A', the tables of sheet 'C', the custom views of the workbook; "
         "nothing was written"},
        {{{}}, {"external links"}, "saving would drop the external links of the workbook; nothing was written"},
    };
    for (const auto& c : cases) {
        sheet::Workbook workbook = sheet::workbook_new();
        for (std::size_t i = 0; i < c.sheets.size(); ++i) {
            workbook.sheets.push_back(sheet::sheet_new(std::string(1, static_cast<char>('A' + i))));
            workbook.sheets.back().skipped.kinds = c.sheets[i];
        }
        workbook.skipped.kinds = c.workbook;
        const auto refusal = skipped_content_refusal(workbook);
        if (c.text.empty()) EXPECT_EQ(refusal, std::nullopt);
        else EXPECT_EQ(refusal.value_or(""), c.text);
    }
}

const std::string kHead =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><sheetData>";

TEST(XlsxSkippedFeatures, WorksheetScanByElement) {
    const std::string comments = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
    const std::string threaded = "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
    struct Case {
        std::string tail;  // after the sheetData start tag
        std::vector<std::string> rel_types;
        std::vector<std::string> kinds;
    };
    const std::vector<Case> cases = {
        // Empty lists hold nothing; carried elements are not reported.
        {"</sheetData><hyperlinks/><tableParts count=\"0\"/><dataValidations count=\"0\"></dataValidations>"
         "<mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells><pageMargins left=\"1\"/><autoFilter ref=\"A1:B4\"/>"
         "<sheetProtection sheet=\"1\"/><phoneticPr fontId=\"1\"/></worksheet>",
         {},
         {}},
        {"</sheetData><conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>1"
         "</formula></cfRule></conditionalFormatting><dataValidations count=\"1\"><dataValidation sqref=\"A1\"/>"
         "</dataValidations><hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/></hyperlinks></worksheet>",
         {},
         {"conditional formats", "data validation", "hyperlinks"}},
        {"</sheetData><legacyDrawing r:id=\"rId2\"/></worksheet>", {comments}, {"notes"}},
        {"</sheetData><legacyDrawing r:id=\"rId2\"/></worksheet>", {}, {"legacy VML drawings"}},
        {"</sheetData></worksheet>", {threaded, comments}, {"notes", "threaded comments"}},
        {"</sheetData><drawing r:id=\"rId1\"/><picture r:id=\"rId3\"/><legacyDrawingHF r:id=\"rId4\"/></worksheet>",
         {},
         {"background picture", "drawings and pictures", "header and footer pictures"}},
        {"</sheetData><mc:AlternateContent><mc:Choice Requires=\"x14\"><controls><mc:AlternateContent>"
         "<mc:Choice Requires=\"x14\"><control shapeId=\"1025\" r:id=\"rId5\"/></mc:Choice></mc:AlternateContent>"
         "</controls></mc:Choice><mc:Fallback><oleObjects><oleObject progId=\"x\" shapeId=\"1026\"/></oleObjects>"
         "</mc:Fallback></mc:AlternateContent></worksheet>",
         {},
         {"OLE objects", "form controls"}},
        {"</sheetData><extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups>"
         "<x14:sparklineGroup/></x14:sparklineGroups></ext><ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\">"
         "<x14:slicerList><x14:slicer r:id=\"rId9\"/></x14:slicerList></ext><ext uri=\"{X}\"><x15:fancy/></ext>"
         "<ext uri=\"{Y}\"><x14:protectedRanges><x14:protectedRange sqref=\"A1\"/></x14:protectedRanges></ext>"
         "</extLst></worksheet>",
         {},
         {"'fancy' element", "slicers", "sparklines"}},
        {"</sheetData><scenarios><scenario name=\"s\"/></scenarios><cellWatches><cellWatch r=\"A1\"/></cellWatches>"
         "<ignoredErrors><ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/></ignoredErrors>"
         "<customSheetViews><customSheetView guid=\"{1}\"/></customSheetViews><sortState ref=\"A1:A4\"/>"
         "<somethingNew/></worksheet>",
         {},
         {"'somethingNew' element", "cell watches", "custom views", "ignored errors", "scenarios", "sort state"}},
        {"</sheetData><autoFilter ref=\"A1:B4\"><filterColumn colId=\"0\"><filters><filter val=\"x\"/></filters>"
         "</filterColumn></autoFilter></worksheet>",
         {},
         {"autofilter criteria"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        std::vector<Relationship> rels;
        for (const auto& type : c.rel_types)
            rels.push_back(Relationship{"rId" + std::to_string(rels.size() + 1), type, "x", false});
        sheet::SkippedContent skipped;
        scan_worksheet_skipped(kHead + c.tail, rels, skipped);
        EXPECT_EQ(sorted(skipped.kinds), sorted(c.kinds));
    }
    // What the head of the sheet says that the model does not keep.
    sheet::SkippedContent skipped;
    scan_worksheet_skipped(
        "<worksheet><sheetPr><tabColor theme=\"4\"/></sheetPr><sheetViews><sheetView workbookViewId=\"0\"/>"
        "<sheetView workbookViewId=\"1\"/></sheetViews><cols><col min=\"1\" max=\"1\" style=\"3\"/>"
        "<col min=\"2\" max=\"2\" style=\"0\"/></cols><sheetData></sheetData></worksheet>",
        {}, skipped);
    EXPECT_EQ(sorted(skipped.kinds), sorted({"column formats", "tab colour", "views of other windows"}));
}

TEST(XlsxSkippedFeatures, WorkbookScanByElement) {
    const std::string text =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fileVersion appName=\"xl\"/><fileSharing reservationPassword=\"CC3D\"/><workbookPr/><bookViews>"
        "<workbookView/></bookViews><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
        "<externalReferences><externalReference r:id=\"rId2\"/></externalReferences><definedNames>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">A!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">A!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm.Criteria\" localSheetId=\"0\">A!$D$1:$D$2</definedName>"
        "<definedName name=\"Total\">A!$A$1</definedName></definedNames><calcPr calcId=\"1\"/>"
        "<customWorkbookViews><customWorkbookView name=\"v\"/></customWorkbookViews><smartTagTypes/>"
        "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId3\"/></pivotCaches><brandNew/>"
        "<extLst><ext uri=\"{x}\"/></extLst></workbook>";
    sheet::SkippedContent skipped;
    scan_workbook_skipped(text, skipped);
    EXPECT_EQ(sorted(skipped.kinds),
              sorted({"write-reservation password", "external links", "built-in name _xlnm.Criteria", "custom views",
                      "smart tags", "'brandNew' element"}));
}

TEST(XlsxSkippedFeatures, PrintNamesReadIntoThePageSetup) {
    struct Case {
        std::string name;
        std::string formula;
        bool ok;
        std::vector<sheet::CellRange> area;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> rows;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> cols;
    };
    const std::vector<Case> cases = {
        {"_xlnm.Print_Area", "'My ''Data'''!$A$1:$C$10", true, {{0, 0, 9, 2}}, {}, {}},
        {"_xlnm.Print_Area", "Data!$B$3:$A$1,Data!$E:$F,Data!$4:$5", true,
         {{0, 0, 2, 1}, {0, 4, sheet::kLastRow, 5}, {3, 0, 4, sheet::kLastCol}}, {}, {}},
        {"_xlnm.Print_Titles", "Data!$A:$B,Data!$1:$2", true, {}, std::pair{0u, 1u}, std::pair{0u, 1u}},
        {"_xlnm.Print_Titles", "'Data'!1:3", true, {}, std::pair{0u, 2u}, {}},
        {"_xlnm.Print_Titles", "Data!$A$1:$XFD$2", true, {}, std::pair{0u, 1u}, {}},
        {"_xlnm.Print_Area", "#REF!", false, {}, {}, {}},
        {"_xlnm.Print_Area", "Data!$A$1:$3", false, {}, {}, {}},
        {"_xlnm.Print_Titles", "Data!$B$2:$C$3", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        sheet::PageSetup setup;
        EXPECT_EQ(apply_print_name(setup, c.name, c.formula), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(setup.print_area, c.area);
        EXPECT_EQ(setup.title_rows, c.rows);
        EXPECT_EQ(setup.title_cols, c.cols);
    }
}

// A small package with the given workbook part and two empty sheets.
std::vector<std::uint8_t> package_with_workbook(const std::string& workbook_xml) {
    ZipWriter zip;
    zip_add_entry(zip, "[Content_Types].xml",
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
                  true);
    zip_add_entry(zip, "_rels/.rels",
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
                  true);
    zip_add_entry(zip, "xl/workbook.xml", workbook_xml, true);
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 1; i <= 2; ++i) {
        rels += "<Relationship Id=\"rId" + std::to_string(i) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
        zip_add_entry(zip, "xl/worksheets/sheet" + std::to_string(i) + ".xml",
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData/></worksheet>",
                      true);
    }
    zip_add_entry(zip, "xl/_rels/workbook.xml.rels", rels + "</Relationships>", true);
    auto bytes = zip_finish(std::move(zip));
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

// Print names find their sheet by scope, else by the sheet their text names;
// one that cannot be placed is reported, never dropped.
TEST(XlsxSkippedFeatures, PrintNamesFindTheirSheet) {
    const std::string head =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Bob's\" sheetId=\"2\" r:id=\"rId2\"/>"
        "</sheets><definedNames>";
    auto read = read_xlsx(package_with_workbook(
        head +
        "<definedName name=\"_xlnm.Print_Area\">'Bob''s'!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">First!$3:$3</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">OFFSET(First!A1,0,0)</definedName>"
        "<definedName name=\"_xlnm.Print_Area\">Nowhere!$A$1</definedName>"
        "</definedNames></workbook>"));
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->sheets[1].page_setup.print_area, (std::vector<sheet::CellRange>{{0, 0, 1, 1}}));
    EXPECT_EQ(read->sheets[0].page_setup.title_rows, (std::pair{2u, 2u}));
    EXPECT_EQ(read->sheets[0].skipped.kinds, std::vector<std::string>{"print area"});
    EXPECT_EQ(read->skipped.kinds, std::vector<std::string>{"print area"});
    EXPECT_TRUE(read->sheets[1].skipped.kinds.empty());
}

// What openpyxl and LibreOffice wrote is read, and comes back the same after a save.
TEST(XlsxSkippedFeatures, CarriedSettingsSurviveASave) {
    for (const char* name : {"openpyxl_carried.xlsx", "libreoffice_carried.xlsx"}) {
        SCOPED_TRACE(name);
        const bool lo = std::string(name).starts_with("libreoffice");
        auto read = read_xlsx(fixture_bytes(name));
        ASSERT_TRUE(read.ok()) << read.message();
        const sheet::Sheet& sheet = read->sheets.at(0);
        const sheet::PageSetup& setup = sheet.page_setup;
        ASSERT_TRUE(setup.margins);
        EXPECT_EQ(*setup.margins, (sheet::PageMargins{0.25, 0.5, 1.0, 1.25, 0.2, 0.4}));
        ASSERT_TRUE(setup.page);
        EXPECT_EQ(setup.page->orientation, "landscape");
        EXPECT_EQ(setup.page->paper_size, 9u);
        EXPECT_EQ(setup.page->fit_to_width, 1u);
        EXPECT_EQ(setup.page->fit_to_height, 0u);
        EXPECT_TRUE(setup.fit_to_page);
        ASSERT_TRUE(setup.print_options);
        EXPECT_TRUE(setup.print_options->grid_lines);
        EXPECT_TRUE(setup.print_options->horizontal_centered);
        ASSERT_TRUE(setup.header_footer);
        EXPECT_EQ(setup.header_footer->odd_header, "&CReport &D");
        EXPECT_EQ(setup.header_footer->odd_footer, "&RPage &P of &N");
        ASSERT_EQ(setup.row_breaks.size(), 1u);
        EXPECT_EQ(setup.row_breaks[0].id, 10u);
        EXPECT_TRUE(setup.row_breaks[0].manual);
        EXPECT_EQ(setup.print_area, (std::vector<sheet::CellRange>{{0, 0, 29, 1}}));
        EXPECT_EQ(setup.title_rows, (std::pair{0u, 1u}));
        EXPECT_EQ(sheet.merged, (std::vector<sheet::CellRange>{{0, 2, 1, 3}}));
        EXPECT_EQ(sheet.tab_color, 0x336699u);
        ASSERT_TRUE(sheet.auto_filter);
        EXPECT_EQ(sheet.auto_filter->range, (sheet::CellRange{1, 0, 29, 1}));
        EXPECT_GT(sheet.col_widths.sizes.count(1), 0u);
        if (!lo) {  // LibreOffice drops these three on its own save
            EXPECT_EQ(sheet.frozen_rows, 2u);
            EXPECT_EQ(sheet.view_settings.zoom_scale, 85u);
            EXPECT_FALSE(sheet.view_settings.show_grid_lines);
            EXPECT_FALSE(sheet.outline_format.summary_below);
        }

        auto bytes = write_xlsx(*read, false, false);
        ASSERT_TRUE(bytes.ok()) << bytes.message();
        auto again = read_xlsx(*bytes);
        ASSERT_TRUE(again.ok()) << again.message();
        const sheet::Sheet& back = again->sheets.at(0);
        EXPECT_EQ(back.page_setup, sheet.page_setup);
        EXPECT_EQ(back.view_settings, sheet.view_settings);
        EXPECT_EQ(back.outline_format, sheet.outline_format);
        EXPECT_EQ(back.merged, sheet.merged);
        EXPECT_EQ(back.frozen_rows, sheet.frozen_rows);
        EXPECT_EQ(back.tab_color, sheet.tab_color);
        EXPECT_EQ(back.col_widths.sizes, sheet.col_widths.sizes);
        EXPECT_EQ(back.row_heights.sizes, sheet.row_heights.sizes);
        EXPECT_TRUE(back.skipped.kinds.empty());
    }
}

// Every carried setting, set by hand, comes back from our writer through our reader.
TEST(XlsxSkippedFeatures, EverySettingRoundTrips) {
    sheet::Workbook workbook = sheet::workbook_new();
    workbook.sheets.push_back(sheet::sheet_new("Data"));
    workbook.sheets.push_back(sheet::sheet_new("Split"));
    sheet::Sheet& data = workbook.sheets[0];
    sheet::PageSetup& setup = data.page_setup;
    setup.margins = sheet::PageMargins{0.1, 0.2, 0.3, 0.4, 0.05, 0.125};
    setup.print_options = sheet::PrintOptions{true, true, true, true, false};
    sheet::PageSetupOptions page;
    page.paper_width = "210mm";
    page.paper_height = "297mm";
    page.scale = 55;
    page.first_page_number = 3;
    page.fit_to_width = 2;
    page.fit_to_height = 0;
    page.page_order = "overThenDown";
    page.orientation = "portrait";
    page.use_printer_defaults = false;
    page.black_and_white = true;
    page.draft = true;
    page.cell_comments = "atEnd";
    page.use_first_page_number = true;
    page.errors = "NA";
    page.horizontal_dpi = 600;
    page.vertical_dpi = 600;
    page.copies = 2;
    setup.page = page;
    sheet::HeaderFooter hf;
    hf.different_odd_even = true;
    hf.different_first = true;
    hf.scale_with_doc = false;
    hf.align_with_margins = false;
    hf.odd_header = "&L&\"Arial,Bold\"&12Left <a> & \"b\"&RRight";
    hf.odd_footer = "&P";
    hf.even_header = "even";
    hf.even_footer = "&Ceven foot";
    hf.first_header = "first";
    hf.first_footer = "&Rfirst foot";
    setup.header_footer = hf;
    setup.row_breaks = {{4, 0, 16383, true, false}, {20, 0, 16383, true, true}};
    setup.col_breaks = {{3, 0, 1048575, true, false}};
    setup.fit_to_page = true;
    setup.auto_page_breaks = false;
    setup.print_area = {{0, 0, 9, 3}, {0, 5, sheet::kLastRow, 6}};
    setup.title_rows = std::pair{0u, 0u};
    setup.title_cols = std::pair{0u, 1u};
    data.frozen_rows = 1;
    data.frozen_cols = 1;
    sheet::SheetViewSettings& view = data.view_settings;
    view.view_mode = 2;
    view.show_formulas = true;
    view.show_grid_lines = false;
    view.show_row_col_headers = false;
    view.show_zeros = false;
    view.right_to_left = true;
    view.show_ruler = false;
    view.show_outline_symbols = false;
    view.default_grid_color = false;
    view.show_white_space = false;
    view.color_id = 10;
    view.zoom_scale = 150;
    view.zoom_scale_normal = 120;
    view.zoom_scale_sheet_layout = 90;
    view.zoom_scale_page_layout = 80;
    view.selections = {{"topRight", std::pair{0u, 3u}, 0, {{0, 3, 0, 3}}},
                       {"bottomLeft", std::pair{4u, 0u}, 0, {{4, 0, 4, 0}}},
                       {"bottomRight", std::pair{5u, 5u}, 1, {{2, 2, 3, 3}, {5, 5, 5, 5}}}};
    data.outline_format = sheet::SheetOutlineFormat{false, false, true, false, true, true, true, true};
    sheet::Sheet& split = workbook.sheets[1];
    split.view_settings.split = sheet::SplitPane{2400, 0, std::pair{0u, 4u}, "topRight"};
    // A selection in a pane the split does not have is left out.
    split.view_settings.selections = {{"topRight", std::pair{0u, 5u}, 0, {{0, 5, 0, 5}}},
                                      {"bottomLeft", std::pair{9u, 0u}, 0, {{9, 0, 9, 0}}}};

    auto bytes = write_xlsx(workbook, false, false);
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    auto read = read_xlsx(*bytes);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->sheets[0].page_setup, data.page_setup);
    EXPECT_EQ(read->sheets[0].view_settings, data.view_settings);
    EXPECT_EQ(read->sheets[0].outline_format, data.outline_format);
    EXPECT_EQ(read->sheets[0].frozen_rows, 1u);
    EXPECT_EQ(read->sheets[0].frozen_cols, 1u);
    sheet::SheetViewSettings expected_split = split.view_settings;
    expected_split.selections.pop_back();
    EXPECT_EQ(read->sheets[1].view_settings, expected_split);
    for (const auto& sheet : read->sheets) EXPECT_TRUE(sheet.skipped.kinds.empty()) << sheet.name;
}

// openpyxl reads our saved file with the settings the source file had.
TEST(XlsxSkippedFeatures, OpenpyxlReadsTheCarriedSettingsBack) {
    auto read = read_xlsx(fixture_bytes("openpyxl_carried.xlsx"));
    ASSERT_TRUE(read.ok()) << read.message();
    test_support::TempDir dir{"zorv-carry"};
    const fs::path out = dir.path() / "out.xlsx";
    ASSERT_TRUE(save_workbook_file(*read, out, FileFormat::Xlsx, std::nullopt).ok());
    const fs::path script = dir.path() / "check.py";
    std::ofstream(script) << "import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
                             "m = ws.page_margins\n"
                             "print(m.left, m.right, m.top, m.bottom, m.header, m.footer)\n"
                             "s = ws.page_setup\n"
                             "print(s.orientation, s.paperSize, s.fitToWidth, s.fitToHeight,"
                             " ws.sheet_properties.pageSetUpPr.fitToPage)\n"
                             "print(ws.print_options.gridLines, ws.print_options.horizontalCentered)\n"
                             "print(ws.oddHeader.center.text, '|', ws.oddFooter.right.text)\n"
                             "print([b.id for b in ws.row_breaks.brk], ws.print_title_rows, ws.print_area)\n"
                             "print(ws.freeze_panes, ws.column_dimensions['B'].width, ws.merged_cells.ranges)\n"
                             "print(ws.sheet_view.zoomScale, ws.sheet_view.showGridLines,"
                             " ws.sheet_properties.tabColor.rgb, ws.sheet_properties.outlinePr.summaryBelow,"
                             " ws.auto_filter.ref)\n";
    const fs::path printed = dir.path() / "printed.txt";
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + out.string() + "' > '" + printed.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test_support::read_file(printed.string());
    EXPECT_EQ(test_support::read_file(printed.string()),
              "0.25 0.5 1.0 1.25 0.2 0.4\n"
              "landscape 9 1 0 True\n"
              "True True\n"
              "Report &D | Page &P of &N\n"
              "[10] $1:$2 ['$A$1:$B$30']\n"
              "A3 25.0 [<MergedCellRange C1:D2>]\n"
              "85 False FF336699 False A2:B30\n");
}

}  // namespace
}  // namespace zorv::io
