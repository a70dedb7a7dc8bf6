// Shared file routines of the commands: sheet choice, cell arguments, output
// targets, same-file refusal, file-name rules, and opening real files.
#include "app/cli/command_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "io/tests/support/temp_dir.h"
#include "sheet/access/typed_input.h"
#include "sheet/formula/parser.h"
#include "sheet/workbook/names.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = ZORV_FIXTURES;

sheet::Workbook three_sheets() {
    sheet::Workbook workbook = sheet::workbook_new();
    for (const char* name : {"Data", "Sales", "Costs"}) workbook.sheets.push_back(sheet::sheet_new(name));
    workbook.sheets[0].visibility = sheet::SheetVisibility::Hidden;
    return workbook;
}

ParsedArgs options(std::vector<ParsedOption> list) { return ParsedArgs{{}, std::move(list)}; }

TEST(CommandFiles, ChooseSheetByVisibilityNameOrNumber) {
    const sheet::Workbook workbook = three_sheets();
    struct Case {
        std::optional<std::string> text;
        std::uint32_t sheet;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, 1}, {"sales", 1}, {"1", 0}, {"+3", 2}, {"COSTS", 2}}) {
        Result<std::uint32_t> chosen = choose_sheet(workbook, c.text);
        ASSERT_TRUE(chosen.ok()) << c.text.value_or("(none)");
        EXPECT_EQ(*chosen, c.sheet) << c.text.value_or("(none)");
    }
    for (const char* bad : {"0", "-1", "4", " 2", "+", ""}) {
        Result<std::uint32_t> chosen = choose_sheet(workbook, std::string(bad));
        ASSERT_FALSE(chosen.ok()) << bad;
        EXPECT_EQ(chosen.message(), "no sheet '" + std::string(bad) + "' (sheets: Data, Sales, Costs)");
    }
    // A name wins over a number.
    sheet::Workbook digits = three_sheets();
    digits.sheets[2].name = "1";
    EXPECT_EQ(*choose_sheet(digits, std::string("1")), 2u);
    // Every sheet hidden: the first one.
    digits.sheets[1].visibility = digits.sheets[2].visibility = sheet::SheetVisibility::VeryHidden;
    EXPECT_EQ(*choose_sheet(digits, std::nullopt), 0u);
}

TEST(CommandFiles, RangeArgumentsResolveCellsColumnsRowsAndNames) {
    sheet::Workbook workbook = three_sheets();
    workbook.sheets.push_back(sheet::sheet_new("It's"));
    ASSERT_TRUE(sheet::enter_cell_inputs(workbook, 1, std::vector<sheet::CellInput>{{4, 2, "x"}, {1, 0, "y"}}).ok());
    ASSERT_TRUE(sheet::workbook_put_name(
                    workbook, sheet::defined_name_new("Totals", std::nullopt,
                                                      sheet::parsed_expr(sheet::formula_from_text("Costs!$B$2:$C$3"))))
                    .ok());
    struct Case {
        std::string text;
        std::uint32_t sheet;
        sheet::CellRange range;
    };
    const std::vector<Case> cases = {
        {"B3", 1, {2, 1, 2, 1}},
        {"$b$2:a1", 1, {0, 0, 1, 1}},
        {"costs!D4", 2, {3, 3, 3, 3}},
        {"'It''s'!A1", 3, {0, 0, 0, 0}},
        {"B:a", 1, {0, 0, 4, 1}},   // whole columns down to the last used row (5)
        {"3:+2", 1, {1, 0, 2, 2}},  // whole rows across to the last used column (C)
        {"Data!A:A", 0, {0, 0, 0, 0}},
        {"Totals", 2, {1, 1, 2, 2}},
        {"XFD1048576", 1, {1048575, 16383, 1048575, 16383}},
    };
    for (const Case& c : cases) {
        Result<SheetRange> resolved = resolve_range_argument(workbook, 1, c.text);
        ASSERT_TRUE(resolved.ok()) << c.text << ": " << resolved.message();
        EXPECT_EQ(resolved->sheet, c.sheet) << c.text;
        EXPECT_EQ(resolved->range, c.range) << c.text;
    }
    struct Bad {
        std::string text;
        std::string message;
    };
    const std::vector<Bad> bad = {
        {"Nope!A1", "no sheet 'Nope'"},
        {"'a''b'!A1", "no sheet 'a'b'"},
        {"A1048577", "'A1048577' is not a cell, range or name"},
        {"XFE1", "'XFE1' is not a cell, range or name"},
        {"0:3", "'0:3' is not a cell, range or name"},
        {"1:1048577", "'1:1048577' is not a cell, range or name"},
        {"Unknown", "'Unknown' is not a cell, range or name"},
    };
    for (const Bad& b : bad) {
        Result<SheetRange> resolved = resolve_range_argument(workbook, 1, b.text);
        ASSERT_FALSE(resolved.ok()) << b.text;
        EXPECT_EQ(resolved.message(), b.message);
    }
}

TEST(CommandFiles, OutputTargetAndSaveFormats) {
    Result<OutputTarget> same = output_target("in.xls", io::FileFormat::Xls, options({}));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same->path, "in.xls");
    EXPECT_EQ(same->format, io::FileFormat::Xls);
    Result<OutputTarget> other =
        output_target("in.xls", io::FileFormat::Xls, options({{"output", "a.x"}, {"output", "b.XLSX"}}));
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->path, "b.XLSX");
    EXPECT_EQ(other->format, io::FileFormat::Xlsx);
    Result<OutputTarget> unknown = output_target("in.xlsx", io::FileFormat::Xlsx, options({{"output", "x.zzz"}}));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.message(), "unknown format of 'x.zzz'");

    test_support::TempDir temp("zorv-gs-save");
    const fs::path& dir = temp.path();
    const sheet::Workbook workbook = sheet::workbook_new_default();
    for (auto [format, ext] : {std::pair{io::FileFormat::Xls, "xls"}, std::pair{io::FileFormat::Xlsb, "xlsb"},
                               std::pair{io::FileFormat::Docx, "docx"}}) {
        const std::string path = (dir / (std::string("in.") + ext)).string();
        Status saved = save_workbook_for_command(workbook, path, format, options({}));
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.message(), path + ": can't save as ." + ext + "; use --output with another extension");
        EXPECT_FALSE(fs::exists(path));
    }
    // A password encrypts xlsx (an OLE compound file) and never a text format.
    const std::string xlsx = (dir / "out.xlsx").string();
    ASSERT_TRUE(save_workbook_for_command(workbook, xlsx, io::FileFormat::Xlsx, options({{"password", "pw"}})).ok());
    std::string head(4, '\0');
    std::ifstream(xlsx, std::ios::binary).read(head.data(), 4);
    EXPECT_EQ(head, "\xD0\xCF\x11\xE0");
    const std::string csv = (dir / "out.csv").string();
    if (save_workbook_for_command(workbook, csv, io::FileFormat::Csv, options({})).ok()) {
        ASSERT_TRUE(save_workbook_for_command(workbook, csv, io::FileFormat::Csv, options({{"password", "pw"}})).ok());
        std::string first(1, '\0');
        std::ifstream(csv, std::ios::binary).read(first.data(), 1);
        EXPECT_NE(first, "\xD0");
    }
}

TEST(CommandFiles, SameFileIsRefused) {
    test_support::TempDir temp("zorv-gs-same");
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "a.xlsx") << "x";
    fs::create_symlink(dir / "a.xlsx", dir / "link.xlsx");
    const std::string a = (dir / "a.xlsx").string();
    EXPECT_FALSE(check_not_same_file(a, (dir / "link.xlsx").string()).ok());
    EXPECT_FALSE(check_not_same_file(a, (dir / "sub" / ".." / "a.xlsx").string()).ok());
    const Status written = check_not_same_file("x/./new.csv", "x/new.csv/");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.message(), "x/./new.csv: the output would replace the input; use --out DIR");
    EXPECT_TRUE(check_not_same_file(a, (dir / "b.xlsx").string()).ok());
}

TEST(CommandFiles, FileNameRules) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{{"report.final.docx", "report.final"},
                                           {".profile", ".profile"},
                                           {"dir/", "dir"},
                                           {"dir/./", "dir"},
                                           {".", "out"},
                                           {"a/..", "out"},
                                           {"/", "out"},
                                           {"x/book.xlsx", "book"},
                                           {"a\xFF.txt", "a\xEF\xBF\xBD"}})
        EXPECT_EQ(file_stem_or_out(c.in), c.out) << c.in;
    for (const Case& c : std::vector<Case>{{"  Q1: plan?  ", "Q1_ plan_"},
                                           {"...", ""},
                                           {"con", "_con"},
                                           {"LPT1.txt", "_LPT1.txt"},
                                           {"COM\xC2\xB9", "_COM\xC2\xB9"},
                                           {"a/b\\c", "a_b_c"},
                                           {"x\x01y", "x_y"},
                                           {"..name..", "name"},
                                           {"\xE3\x80\x80 x \xE3\x80\x80", "x"}})
        EXPECT_EQ(safe_file_stem(c.in), c.out) << c.in;
    const std::vector<std::string> fields = {"Name", "City"};
    const std::vector<std::string> values = {"Ana"};
    for (const Case& c : std::vector<Case>{{"{name}-{n}", "Ana-07"},
                                           {"{{x}}", "{x}"},
                                           {"{Other}", "{Other}"},
                                           {"{n", "{n"},
                                           {"{CITY}x", "x"},
                                           {"a}b", "a}b"},
                                           {"{N}", "{N}"}})
        EXPECT_EQ(expand_name_pattern(c.in, 7, 2, fields, values), c.out) << c.in;
    EXPECT_EQ(expand_name_pattern("{n}", 12345, 2, {}, {}), "12345");
    EXPECT_EQ(format_extension(io::FileFormat::FlatOds), "fods");
    EXPECT_EQ(format_extension(io::FileFormat::MailMessage), "eml");
    EXPECT_EQ(single_file_argument({}).message(), "no file given");
    EXPECT_EQ(single_file_argument({"a", "b", "c"}).message(), "unexpected argument 'b'");
    EXPECT_EQ(*single_file_argument({"a"}), "a");
}

TEST(CommandFiles, OpeningRealFiles) {
    Result<OpenedWorkbook> book = open_workbook_for_command(kFixtures + "/book.xlsx", options({}));
    ASSERT_TRUE(book.ok()) << book.message();
    EXPECT_EQ(book->format, io::FileFormat::Xlsx);
    EXPECT_EQ(book->workbook.sheets.size(), 3u);
    for (const char* name : {"truncated.xlsx", "notzip.xlsx", "missing.xlsx"}) {
        const std::string path = kFixtures + "/" + name;
        Result<OpenedWorkbook> opened = open_workbook_for_command(path, options({}));
        ASSERT_FALSE(opened.ok()) << name;
        EXPECT_EQ(opened.message().rfind(path + ": ", 0), 0u) << opened.message();
        EXPECT_EQ(opened.message().find("(use --password)"), std::string::npos);
    }
}

}  // namespace
}  // namespace zorv::app
