// Array formulas and cached results across XLSX files written by other
// programs: legacy arrays fill their stored block, dynamic arrays spill over
// their cached range, results of functions not built yet stay as the file
// cached them, and a save and reload keeps all of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/zip/zip_reader.h"
#include "io/zip/zip_writer.h"
#include "sheet/access/typed_input.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {
namespace {

using sheet::Value;

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

sheet::CellPos pos(const char* ref) {
    const auto at = sheet::parse_cell_ref(ref);
    EXPECT_TRUE(at.has_value()) << ref;
    return at ? sheet::CellPos{0, at->first, at->second} : sheet::CellPos{};
}

const sheet::CellEntry* cell_at(const sheet::Workbook& workbook, const char* ref) {
    const sheet::CellPos at = pos(ref);
    return sheet::sheet_get_cell(workbook.sheets[0], at.row, at.col);
}

Value value_at(const sheet::Workbook& workbook, const char* ref) {
    const sheet::CellEntry* entry = cell_at(workbook, ref);
    return entry ? sheet::cell_entry_value(*entry) : Value{};
}

bool is_spilled(const sheet::Workbook& workbook, const char* ref) {
    const sheet::CellEntry* entry = cell_at(workbook, ref);
    return entry && sheet::content_kind(entry->content) == sheet::CellContentKind::Spilled;
}

std::vector<std::uint8_t> save(const sheet::Workbook& workbook) {
    auto bytes = write_xlsx(workbook, false, false);
    EXPECT_TRUE(bytes.ok()) << bytes.error().message;
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

std::string part_text(const std::vector<std::uint8_t>& bytes, const std::string& part) {
    auto archive = zip_read_archive(bytes);
    if (!archive.ok()) return "";
    auto text = zip_read_text(*archive, part);
    return text.ok() ? *text : "";
}

sheet::Workbook open(const std::vector<std::uint8_t>& bytes) {
    auto read = read_xlsx(bytes);
    EXPECT_TRUE(read.ok()) << read.error().message;
    return read.ok() ? std::move(*read) : sheet::workbook_new_default();
}

struct Expected {
    const char* ref;
    Value value;
};

void expect_values(const sheet::Workbook& workbook, const std::vector<Expected>& cases) {
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.ref);
        const Value got = value_at(workbook, c.ref);
        if (c.value.is_number() && got.is_number()) {
            EXPECT_DOUBLE_EQ(got.as_number(), c.value.as_number());
        } else {
            EXPECT_EQ(got, c.value);
        }
    }
}

// What LibreOffice cached in array_results.xlsx (see the fixture README).
const std::vector<Expected>& libreoffice_values() {
    static const std::vector<Expected> cases = {
        {"C1", Value::number(70)},     {"D1", Value::number(1)},    {"D2", Value::number(2)},
        {"D3", Value::number(3)},      {"D4", Value::number(4)},    {"D5", Value::number(5)},
        {"E1", Value::number(5)},      {"F1", Value::number(8)},    {"E2", Value::number(8)},
        {"F2", Value::number(13)},     {"G1", Value::number(0.33)}, {"G2", Value::number(33)},
        {"G3", Value::number(3)},      {"G4", Value::text("1.00")}, {"G5", Value::number(4)},
        {"H1", Value::number(0.3)},    {"H2", Value::number(0.7)},  {"H3", Value::number(1)},
        {"I1", Value::number(1)},      {"J1", Value{}},
    };
    return cases;
}

TEST(XlsxArrayResults, LegacyArraysAndFunctionsNotBuiltShowWhatLibreOfficeCached) {
    sheet::Workbook workbook = open(fixture("array_results.xlsx"));
    expect_values(workbook, libreoffice_values());
    for (const char* ref : {"D2", "D5", "E2", "F1", "F2", "H2", "H3"}) EXPECT_TRUE(is_spilled(workbook, ref)) << ref;
    const sheet::CellEntry* d1 = cell_at(workbook, "D1");
    ASSERT_TRUE(d1 && d1->extra && d1->extra->array_extent);
    EXPECT_EQ(*d1->extra->array_extent, (sheet::ArrayExtent{5, 1}));
    // The plain formula ={1;2;3} of I1 shows its first element and spills nothing.
    EXPECT_FALSE(workbook.spill_map.contains(pos("I1")));

    // New formulas compute from the kept results; one typed here that needs a
    // function not built yet shows #CALC!.
    ASSERT_TRUE(sheet::enter_cell_input(workbook, 0, 0, 10, "=G3+G1+H2").ok());
    ASSERT_TRUE(sheet::enter_cell_input(workbook, 0, 1, 10, "=BESSELJ(2.5,0)").ok());
    EXPECT_DOUBLE_EQ(value_at(workbook, "K1").as_number(), 4.03);
    EXPECT_EQ(value_at(workbook, "K2"), Value::error(sheet::CellError::Calc));
    expect_values(workbook, libreoffice_values());

    const std::vector<std::uint8_t> saved = save(workbook);
    const std::string xml = part_text(saved, "xl/worksheets/sheet1.xml");
    for (const char* text : {"<f t=\"array\" ref=\"D1:D5\">A1:A5</f>", "<f t=\"array\" ref=\"E1:F2\">",
                             "<f t=\"array\" ref=\"H1:H3\">", "<f>ROUND(A1/3,2)</f><v>0.33</v>",
                             "<c r=\"D2\"><v>2</v></c>"}) {
        EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
    }
    EXPECT_EQ(xml.find("CALC"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("SPILL"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("cm="), std::string::npos) << xml;

    const sheet::Workbook reloaded = open(saved);
    expect_values(reloaded, libreoffice_values());
    EXPECT_DOUBLE_EQ(value_at(reloaded, "K1").as_number(), 4.03);
    EXPECT_EQ(value_at(reloaded, "K2"), Value::error(sheet::CellError::Calc));
    for (const char* ref : {"D2", "E2", "H3"}) EXPECT_TRUE(is_spilled(reloaded, ref)) << ref;
}

TEST(XlsxArrayResults, DynamicArraysSpillOverTheirCachedRange) {
    const std::vector<Expected> cached = {
        {"B1", Value::number(1)},  {"B2", Value::number(2)},  {"B3", Value::number(3)},  {"C1", Value::number(30)},
        {"C2", Value::number(10)}, {"C3", Value::number(20)}, {"D1", Value::number(102)}, {"B4", Value{}},
    };
    sheet::Workbook workbook = open(fixture("dynamic_arrays.xlsx"));
    expect_values(workbook, cached);
    for (const char* ref : {"B2", "B3", "C2", "C3"}) EXPECT_TRUE(is_spilled(workbook, ref)) << ref;
    ASSERT_TRUE(workbook.spill_map.contains(pos("B1")));
    EXPECT_EQ(workbook.spill_map.at(pos("B1")).area, (sheet::CellRange{0, 1, 2, 1}));
    EXPECT_FALSE(workbook.spill_map.at(pos("B1")).blocked);

    const std::vector<std::uint8_t> saved = save(workbook);
    const std::string xml = part_text(saved, "xl/worksheets/sheet1.xml");
    for (const char* text : {"<c r=\"B1\" cm=\"1\"><f t=\"array\" ref=\"B1:B3\">_xlfn._xlws.SORT(A1:A3)</f><v>1</v>",
                             "<c r=\"C1\" cm=\"1\"><f t=\"array\" ref=\"C1:C3\">", "<c r=\"B2\"><v>2</v></c>"}) {
        EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
    }
    EXPECT_NE(part_text(saved, "xl/metadata.xml").find("XLDAPR"), std::string::npos);

    // Saved and opened twice, the spilled cells stay spill results, never constants.
    const sheet::Workbook once = open(saved);
    const sheet::Workbook twice = open(save(once));
    for (const sheet::Workbook* book : {&once, &twice}) {
        expect_values(*book, cached);
        for (const char* ref : {"B2", "B3", "C2", "C3"}) EXPECT_TRUE(is_spilled(*book, ref)) << ref;
    }
}

TEST(XlsxArrayResults, TypedDynamicArrayComesBackSpilled) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    ASSERT_TRUE(sheet::enter_cell_input(workbook, 0, 0, 0, "={1;2;3}").ok());
    ASSERT_TRUE(sheet::enter_cell_input(workbook, 0, 0, 1, "=SUM(A1:A3)").ok());
    const sheet::Workbook once = open(save(workbook));
    const sheet::Workbook twice = open(save(once));
    for (const sheet::Workbook* book : {&once, &twice}) {
        expect_values(*book, {{"A1", Value::number(1)}, {"A2", Value::number(2)}, {"A3", Value::number(3)},
                              {"B1", Value::number(6)}});
        EXPECT_TRUE(is_spilled(*book, "A2"));
        EXPECT_TRUE(is_spilled(*book, "A3"));
    }
}

// A package of ours whose first worksheet is replaced by `sheet_data`.
std::vector<std::uint8_t> with_sheet_data(const std::string& sheet_data) {
    const std::vector<std::uint8_t> base = save(sheet::workbook_new_default());
    auto archive = zip_read_archive(base);
    EXPECT_TRUE(archive.ok());
    ZipWriter writer;
    for (const ZipEntry& entry : archive->entries) {
        if (entry.name == "xl/worksheets/sheet1.xml") {
            zip_add_entry(writer, entry.name,
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheetData>" + sheet_data + "</sheetData></worksheet>",
                          true);
        } else {
            auto data = zip_read_entry(*archive, entry.name);
            EXPECT_TRUE(data.ok());
            zip_add_entry(writer, entry.name, *data, true);
        }
    }
    auto bytes = zip_finish(std::move(writer));
    EXPECT_TRUE(bytes.ok());
    return *bytes;
}

TEST(XlsxArrayResults, RangesThatDoNotHoldTheirAnchorsResultsAreLeftAsRead) {
    struct Case {
        const char* name;
        std::string rows;
        std::vector<Expected> values;
        std::vector<const char*> spilled;
    };
    const std::vector<Case> cases = {
        {"cached range of constants spills",
         R"(<row r="1"><c r="A1" cm="1"><f t="array" ref="A1:A3">{1;2;3}</f><v>1</v></c></row>)"
         R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>)",
         {{"A1", Value::number(1)}, {"A2", Value::number(2)}, {"A3", Value::number(3)}},
         {"A2", "A3"}},
        {"a formula inside the range blocks",
         R"(<row r="1"><c r="A1" cm="1"><f t="array" ref="A1:A3">{1;2;3}</f><v>1</v></c></row>)"
         R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="3"><c r="A3"><f>7</f><v>7</v></c></row>)",
         {{"A1", Value::error(sheet::CellError::Spill)}, {"A2", Value::number(2)}, {"A3", Value::number(7)}},
         {}},
        {"a range starting away from its cell claims nothing",
         R"(<row r="1"><c r="A1"><v>5</v></c></row>)"
         R"(<row r="2"><c r="A2" cm="1"><f t="array" ref="A1:A3">{1;2}</f><v>1</v></c></row>)"
         R"(<row r="3"><c r="A3"><v>3</v></c></row>)",
         {{"A1", Value::number(5)}, {"A2", Value::error(sheet::CellError::Spill)}, {"A3", Value::number(3)}},
         {}},
        {"overlapping ranges: the second meets the first's cells",
         R"(<row r="1"><c r="A1" cm="1"><f t="array" ref="A1:B2">{1,2;3,4}</f><v>1</v></c>)"
         R"(<c r="B1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c>)"
         R"(<c r="B2" cm="1"><f t="array" ref="B2:B3">{4;5}</f><v>4</v></c></row>)"
         R"(<row r="3"><c r="B3"><v>5</v></c></row>)",
         {{"A1", Value::error(sheet::CellError::Spill)}, {"B2", Value::number(4)}, {"B3", Value::number(5)}},
         {"B3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::Workbook workbook = open(with_sheet_data(c.rows));
        expect_values(workbook, c.values);
        for (const char* ref : c.spilled) EXPECT_TRUE(is_spilled(workbook, ref)) << ref;
    }
}

TEST(XlsxArrayResults, ExportedArrayResultsOfFunctionsNotBuiltAreKept) {
    // Another program's export: its own functions wrapped for compatibility,
    // the other cells of their results as COMPUTED_VALUE cells.
    const std::string rows =
        R"x(<row r="1"><c r="A1"><v>1</v></c>)x"
        R"x(<c r="B1"><f>IFERROR(__xludf.DUMMYFUNCTION("ARRAYFORMULA(A1:A2*2)"),2)</f><v>2</v></c>)x"
        R"x(<c r="C1" t="str"><f>IFERROR(__xludf.DUMMYFUNCTION("SPLIT(""a,b"","","")"),"a")</f><v>a</v></c>)x"
        R"x(<c r="D1" t="str"><f>IFERROR(__xludf.DUMMYFUNCTION("""COMPUTED_VALUE"""),"b")</f><v>b</v></c></row>)x"
        R"x(<row r="2"><c r="A2"><v>2</v></c>)x"
        R"x(<c r="B2"><f>IFERROR(__xludf.DUMMYFUNCTION("""COMPUTED_VALUE"""),4)</f><v>4</v></c></row>)x";
    const std::vector<Expected> cached = {{"B1", Value::number(2)}, {"B2", Value::number(4)},
                                          {"C1", Value::text("a")},  {"D1", Value::text("b")}};
    const sheet::Workbook workbook = open(with_sheet_data(rows));
    expect_values(workbook, cached);
    const std::vector<std::uint8_t> saved = save(workbook);
    const std::string xml = part_text(saved, "xl/worksheets/sheet1.xml");
    for (const char* ref : {"B2", "D1"}) {
        const std::string text = std::string("<c r=\"") + ref;
        const auto at = xml.find(text);
        ASSERT_NE(at, std::string::npos) << ref << "\n" << xml;
        EXPECT_NE(xml.find("COMPUTED_VALUE", at), std::string::npos) << ref << "\n" << xml;
    }
    expect_values(open(saved), cached);
}

}  // namespace
}  // namespace zorv::io
