// get, set and eval through the real executable on real XLSX files: printed
// texts, exit statuses, messages, and what set leaves on disk.
#include "app/cli/get_set_eval.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/support/run_process.h"
#include "io/tests/support/temp_dir.h"
#include "sheet/style/cell_style.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutput;
using test_support::run_process;

const std::string kFixtures = ZORV_FIXTURES;

ProcessOutput zorvalen(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return run_process(ZORVALEN_EXE, args, {}, env);
}

using test_support::read_file;

std::string usage_text(const std::string& command, const std::string& message) {
    return "zorvalen " + command + ": " + message + "\nTry 'zorvalen " + command + " --help'.\n";
}

// A private folder with copies of the fixtures, removed afterwards.
class CommandsOnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"book.xlsx", "protected.xlsx", "truncated.xlsx", "notzip.xlsx", "skipped_features.xlsx"})
            fs::copy_file(kFixtures + "/" + name, dir_ / name);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    test_support::TempDir temp_{"zorv-gs"};
    const fs::path& dir_ = temp_.path();
};

TEST_F(CommandsOnFiles, GetPrintsCellsRangesAndNames) {
    const std::string book = path("book.xlsx");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"B3"}, "10\n"},  // Sheet1, the first visible sheet
        {{"C2"}, "50%\n"},
        {{"C2", "--raw"}, "0.5\n"},
        {{"B4", "--formulas"}, "=SUM(B2:B3)\n"},
        {{"B4", "--raw", "--formulas"}, "=SUM(B2:B3)\n"},
        {{"D9"}, "\n"},
        {{"A1", "B2:C3"}, "Name\n2\t50%\n10\t25%\n"},
        {{"A1", "--format", "json"}, "[\n  [\"Name\"]\n]\n"},
        {{"Fruits", "-f", "csv"}, "Pear,2\nFig,10\n"},
        {{"A6:A7", "-f", "csv"}, "\"a,b\"\n'=1+2 as text\n"},
        {{"A3:B4", "-f", "table"}, "  | A     | B \n--+-------+---\n3 | Fig   | 10\n4 | Total | 12\n"},
        {{"A1:B2", "-f", "md"}, "| Name | Qty |\n|---|---|\n| Pear | 2 |\n"},
        {{"Second!A1", "A1", "--sheet", "notes"}, "99\nhidden sheet\n"},
        {{"A1", "-s", "3"}, "99\n"},
        {{"B2:B3", "-f", "json", "--formulas"}, "[\n  [2],\n  [10]\n]\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"get", book};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessOutput run = zorvalen(args);
        EXPECT_EQ(run.status, 0) << c.args.front() << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.front();
        EXPECT_EQ(run.err, "") << c.args.front();
    }
}

TEST_F(CommandsOnFiles, GetErrorsAndUsage) {
    const std::string book = path("book.xlsx");
    ProcessOutput run = zorvalen({"get", book, "A1", "Nope!A1", "C1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Name\n");
    EXPECT_EQ(run.err, "zorvalen: no sheet 'Nope'\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"get"}, 2, usage_text("get", "no file given")},
        {{"get", book}, 2, usage_text("get", "no cell given")},
        {{"get", book, "A1:B2", "-f", "Table"},
         2,
         usage_text("get", "unknown format 'Table' (table, csv, tsv, json, md)")},
        {{"get", book, "A1", "--sheet", "9"}, 1, "zorvalen: no sheet '9' (sheets: Notes, Sheet1, Second)\n"},
        {{"get", book, "Q0"}, 1, "zorvalen: 'Q0' is not a cell, range or name\n"},
        {{"get", book, "A1:XFD1048576"}, 1, ""},  // refused as too large, never an abort
        {{"get", path("missing.xlsx"), "A1"}, 1, ""},
        {{"get", path("truncated.xlsx"), "A1"}, 1, ""},
        {{"get", path("notzip.xlsx"), "A1"}, 1, ""},
    };
    for (const Case& c : cases) {
        run = zorvalen(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << run.err;
        EXPECT_EQ(run.out, "") << c.args.back();
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
        if (c.status == 1) {
            EXPECT_EQ(run.err.rfind("zorvalen: ", 0), 0u) << run.err;
        }
    }
}

TEST_F(CommandsOnFiles, SetSavesRecalculatedWorkbook) {
    const std::string out = path("out.xlsx");
    ProcessOutput run = zorvalen({"set", path("book.xlsx"), "B3", "42", "C3", "0.75", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    run = zorvalen({"get", out, "B3", "B4", "B5", "C3"});
    EXPECT_EQ(run.out, "42\n44\n88\n75%\n");

    // Another program reads the saved file with the new value and the new results.
    if (::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string profile = "-env:UserInstallation=file://" + path("lo-profile");
    const ProcessOutput converted =
        run_process("/bin/sh", {"-c", "soffice '" + profile +
                                          "' --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,"
                                          "false,true,false,false,false,2' --outdir '" +
                                          path("csv") + "' '" + out + "'"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::string expected = "Name,Qty,Share\nPear,2,50%\nFig,42,75%\nTotal,44,\n,88,\n";
    EXPECT_EQ(read_file(path("csv/out-Sheet1.csv")).substr(0, expected.size()), expected);
}

// A workbook holding content the reader does not carry is never saved without
// it: set refuses with exit 1, names what would be lost, and writes nothing.
TEST_F(CommandsOnFiles, SetRefusesToDropSkippedContent) {
    const std::string book = path("skipped_features.xlsx");
    const std::string before = read_file(book);
    const std::string lost =
        "saving would drop the conditional formats and data validation of sheet 'Data', the notes and hyperlinks "
        "of sheet 'Notes', the tables of sheet 'Tables', the drawings and pictures of sheet 'Pictures', the "
        "autofilter criteria of sheet 'Filtered', the column formats and row formats of sheet 'Styled'; "
        "nothing was written\n";
    const std::string out = path("out.xlsx");
    ProcessOutput run = zorvalen({"set", book, "Data!Z99", "1", "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zorvalen: " + out + ": " + lost);
    EXPECT_FALSE(fs::exists(out));
    run = zorvalen({"set", book, "Data!Z99", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: " + book + ": " + lost);
    EXPECT_EQ(read_file(book), before);
    // Reading is not affected.
    run = zorvalen({"get", book, "Data!A2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "20\n");
}

TEST_F(CommandsOnFiles, SetFillsRangesAndWritesOverItsInput) {
    const std::string book = path("book.xlsx");
    ProcessOutput run = zorvalen({"set", book, "E1:F2", "7", "Second!B1", "=A1+1", "G1", "2024-05-31"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = zorvalen({"get", book, "E1:F2", "Second!B1", "G1", "--raw"});
    EXPECT_EQ(run.out, "7\t7\n7\t7\n100\n45443\n");
    // The English conventions hold whatever the environment's language.
    run = zorvalen({"set", book, "H1", "3.5"}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(zorvalen({"get", book, "H1", "--raw"}).out, "3.5\n");
}

TEST_F(CommandsOnFiles, SetFailuresLeaveTheFileAlone) {
    const std::string book = path("book.xlsx");
    const std::string before = read_file(book);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"set"}, 2, usage_text("set", "no file given")},
        {{"set", book, "A1"}, 2, usage_text("set", "give pairs of CELL VALUE")},
        {{"set", book, "A1", "1", "B1"}, 2, usage_text("set", "give pairs of CELL VALUE")},
        {{"set", book, "A1", "1", "-o", path("x.zzz")},
         2,
         usage_text("set", "unknown format of '" + path("x.zzz") + "'")},
        {{"set", book, "A1", "1", "B1", "=SUM("}, 1, "zorvalen: =SUM(: incomplete formula (position 5)\n"},
        {{"set", book, "A1", "1", "Nope!A1", "2"}, 1, "zorvalen: no sheet 'Nope'\n"},
        {{"set", book, "A1", "1", "A1048577", "2"}, 1, "zorvalen: 'A1048577' is not a cell, range or name\n"},
        {{"set", book, "A1:XFD1048576", "2"}, 1, ""},
        {{"set", book, "A1", "1", "-o", path("out.xls")},
         1,
         "zorvalen: " + path("out.xls") + ": can't save as .xls; use --output with another extension\n"},
        {{"set", path("notzip.xlsx"), "A1", "1"}, 1, ""},
    };
    for (const Case& c : cases) {
        const ProcessOutput run = zorvalen(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.size() << run.err;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(read_file(book), before);
    EXPECT_FALSE(fs::exists(path("x.zzz")));
    EXPECT_FALSE(fs::exists(path("out.xls")));
}

TEST_F(CommandsOnFiles, SetRefusesProtectedCells) {
    const std::string file = path("protected.xlsx");
    const std::string before = read_file(file);
    ProcessOutput run = zorvalen({"set", file, "B1", "5", "A1", "6"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: " + file + ": A1 is protected\n");
    EXPECT_EQ(read_file(file), before);
}

// An unlocked cell changes, and the saved file is still protected with the
// same verifiers: its locked cells are refused again.
TEST_F(CommandsOnFiles, SetChangesUnlockedCellsAndKeepsTheProtection) {
    struct Case {
        std::string file;
        std::string unlocked;
        std::string locked;
    };
    const std::string io_fixtures = std::string(ZORV_SOURCE_DIR) + "/lib/io/tests/fixtures/xlsx/";
    for (const char* name : {"protection_legacy.xlsx", "protection_sha512.xlsx"})
        fs::copy_file(io_fixtures + name, path(name));
    const Case cases[] = {
        {path("protected.xlsx"), "B1", "A1"},
        {path("protection_legacy.xlsx"), "Data!B2", "Data!C3"},
        {path("protection_sha512.xlsx"), "Data!B2", "Data!A1"},
        // Inside a protected range without a password.
        {path("protection_sha512.xlsx"), "Data!D3", "Data!E2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.unlocked);
        const std::string out = path("out.xlsx");
        ProcessOutput run = zorvalen({"set", c.file, c.unlocked, "5", "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(zorvalen({"get", out, c.unlocked}).out, "5\n");
        const std::string saved = read_file(out);
        run = zorvalen({"set", out, c.locked, "6"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "zorvalen: " + out + ": " + c.locked + " is protected\n");
        EXPECT_EQ(read_file(out), saved);
        fs::remove(out);
    }
}

TEST(SetCellPairs, ProtectionAndConventionsInMemory) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    workbook.number_locale = sheet::number_locale_comma();
    sheet::CellStyle open_style = sheet::style_table_get(workbook.styles, 0);
    open_style.unlocked = true;
    const std::uint32_t unlocked = sheet::style_intern(workbook.styles, open_style);
    sheet::sheet_set_cell(workbook.sheets[0], 0, 1, sheet::CellEntry(sheet::Value::number(2), unlocked));
    workbook.sheets[0].protection = sheet::SheetProtection{};

    const std::vector<std::string> pairs = {"B1", "3.5", "A1", "6", "C1", "7"};
    const CommandResult result = set_cell_pairs(workbook, 0, "book.xlsx", pairs);
    EXPECT_EQ(result.kind, CommandResult::Kind::Failed);
    EXPECT_EQ(result.message, "book.xlsx: A1 is protected");
    EXPECT_FALSE(workbook.edit_refused);
    EXPECT_FALSE(workbook.enforce_protection);
    EXPECT_EQ(workbook.number_locale, sheet::number_locale_comma());
    // The unlocked cell took the value with the English decimal point.
    EXPECT_EQ(sheet::sheet_value_ref(workbook.sheets[0], 0, 1), sheet::Value::number(3.5));
    EXPECT_TRUE(sheet::sheet_value_ref(workbook.sheets[0], 0, 0).is_empty());
    EXPECT_TRUE(sheet::sheet_value_ref(workbook.sheets[0], 0, 2).is_empty());

    workbook.sheets[0].protection.reset();
    const std::vector<std::string> more = {"A1:B2", "=1+1"};
    EXPECT_EQ(set_cell_pairs(workbook, 0, "book.xlsx", more).kind, CommandResult::Kind::Exit);
    for (std::uint32_t row : {0u, 1u})
        for (std::uint32_t col : {0u, 1u})
            EXPECT_EQ(sheet::sheet_value_ref(workbook.sheets[0], row, col), sheet::Value::number(2));
}

TEST_F(CommandsOnFiles, PasswordsOfEncryptedFiles) {
    const std::string secret = path("secret.xlsx");
    ProcessOutput run = zorvalen({"set", path("book.xlsx"), "A1", "locked", "-o", secret, "-p", "pw"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = zorvalen({"get", secret, "A1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: " + secret + ": the file is protected with a password (use --password)\n");
    run = zorvalen({"get", secret, "A1", "-p", "wrong"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: " + secret + ": the password is not correct\n");
    run = zorvalen({"get", secret, "A1", "--password-env", "ZORV_GS_PW"}, {"ZORV_GS_PW=pw"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "locked\n");
    // set keeps the password when it saves over the file.
    ASSERT_EQ(zorvalen({"set", secret, "A2", "x", "-p", "pw"}).status, 0);
    EXPECT_EQ(zorvalen({"get", secret, "A2"}).status, 1);
    EXPECT_EQ(zorvalen({"get", secret, "A2", "-p", "pw"}).out, "x\n");
}

TEST_F(CommandsOnFiles, EvalComputesFormulas) {
    const std::string book = path("book.xlsx");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"=SUM(1,2)*3"}, "9\n"},
        {{"SUM(1,2)*3"}, "9\n"},
        {{book, "=SUM(Sheet1!B1:B10)"}, "48\n"},
        {{book, "B4/4"}, "3\n"},
        {{book, "A1", "--sheet", "3"}, "99\n"},
        {{"1/0"}, "#DIV/0!\n"},
        {{""}, "#VALUE!\n"},
        {{"="}, "#VALUE!\n"},
        {{"\"=x\""}, "=x\n"},
        {{"{1,\"=x\";3,4}"}, "1\t'=x\n3\t4\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"eval"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessOutput run = zorvalen(args);
        EXPECT_EQ(run.status, 0) << c.args.back() << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
    ProcessOutput run = zorvalen({"eval"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, usage_text("eval", "no formula given"));
    run = zorvalen({"eval", book, "A1", "B1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, usage_text("eval", "unexpected argument 'B1'"));
    run = zorvalen({"eval", "SUM(1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("zorvalen: =SUM(1: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" (position "), std::string::npos);
    run = zorvalen({"eval", "1", "--sheet", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: no sheet '2' (sheets: Sheet1)\n");
}

}  // namespace
}  // namespace zorv::app
