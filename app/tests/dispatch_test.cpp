// The command dispatcher through the real executable: command words and
// aliases, help and version texts, usage errors, failures and exit statuses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/cli/command.h"
#include "app/cli/dispatch.h"
#include "app/cli/print.h"
#include "app/cli/usage_texts.h"
#include "app/tests/support/run_process.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutput;
using test_support::run_process;

ProcessOutput zorvalen(const std::vector<std::string>& args, const std::string& input = {}) {
    return run_process(ZORVALEN_EXE, args, input);
}

std::string usage_error_text(const std::string& command, const std::string& message) {
    return "zorvalen " + command + ": " + message + "\nTry 'zorvalen " + command + " --help'.\n";
}

TEST(Dispatch, FirstArgumentDecidesWhetherACommandRuns) {
    EXPECT_FALSE(cli_dispatch({}).handled);
    for (const char* first : {"book.xlsx", "--new-doc", "CAT", "version", "c", "help-me-please"})
        EXPECT_FALSE(cli_dispatch({first}).handled) << first;
}

TEST(Dispatch, CommandTableHasNineteenWordsInOrder) {
    std::string words;
    for (const CommandSpec& row : command_table()) words += row.word + " ";
    EXPECT_EQ(words,
              "convert cat eval get set recalc run-macro merge info sign verify extend inventory inspect policy api "
              "mcp tui help ");
    for (const CommandSpec& row : command_table()) {
        if (row.word == "help") continue;
        EXPECT_EQ(row.usage.rfind("Usage: zorvalen " + row.word, 0), 0u) << row.word;
        EXPECT_EQ(row.usage.back(), '\n') << row.word;
    }
}

TEST(Dispatch, VersionAndMainUsage) {
    for (const char* flag : {"--version", "-V"}) {
        ProcessOutput run = zorvalen({flag, "ignored"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "zorvalen 1.1.0\n");
        EXPECT_EQ(run.err, "");
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"help"}, std::vector<std::string>{"-h"},
                                          std::vector<std::string>{"--help"}, std::vector<std::string>{"help", ""}}) {
        ProcessOutput run = zorvalen(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, main_usage());
    }
    const std::string usage = main_usage();
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 29);
    EXPECT_NE(usage.find("\n  run-macro run a macro of a workbook (.xlsm) and save\n"), std::string::npos);
    EXPECT_NE(usage.find("\n  inventory list office files with macros, links, signatures, passwords\n"),
              std::string::npos);
    EXPECT_NE(usage.find("\nExit status: 0 success, 1 error, 2 wrong usage.\n"), std::string::npos);
}

TEST(Dispatch, OutputThatCannotBeWrittenIsAFailure) {
    // /dev/full refuses every write with ENOSPC, as a full disk would.
    for (const char* args : {"--version", "help"}) {
        ProcessOutput run =
            run_process("/bin/sh", {"-c", std::string("\"$0\" ") + args + " > /dev/full", ZORVALEN_EXE});
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.err, "zorvalen: the output could not be written\n") << args;
    }
}

TEST(Dispatch, HelpOfACommand) {
    ProcessOutput merge = zorvalen({"help", "merge", "extra"});
    EXPECT_EQ(merge.status, 0);
    EXPECT_EQ(merge.out, command_usage_text("merge"));
    EXPECT_NE(merge.out.find("  -q, --quiet         do not list the files written\n"), std::string::npos);

    ProcessOutput cat = zorvalen({"cat", "--help"});
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, command_usage_text("cat"));

    ProcessOutput tui = zorvalen({"--tui", "-h"});
    EXPECT_EQ(tui.status, 0);
    EXPECT_EQ(tui.out,
              "Usage: zorvalen tui [FILE]   (or: zorvalen --tui [FILE])\n\n"
              "Opens a spreadsheet or document in the terminal, or a new workbook.\n"
              "A FILE that does not exist is created on saving (its extension says\n"
              "whether it is a spreadsheet or a document).\n"
              "F1 shows the keys, F10 or Ctrl+P every command.\n");
}

TEST(Dispatch, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string command, message;
    };
    const Case cases[] = {
        {{"help", "help"}, "help", "unknown command 'help'"},
        {{"help", "--tui"}, "help", "unknown command '--tui'"},
        {{"-h", "--help"}, "help", "unknown command '--help'"},
        {{"cat", "--bogus", "--help"}, "cat", "unknown option '--bogus'"},
        {{"--tui", "a", "b"}, "tui", "unexpected argument 'b'"},
        {{"info", "--json=yes"}, "info", "option '--json' takes no value"},
        {{"get", "book.xlsx", "A1", "-s"}, "get", "option '--sheet' needs a value"},
        {{"verify", "-p"}, "verify", "option '--password' needs a value"},
        {{"get"}, "get", "no file given"},
        {{"get", "book.xlsx"}, "get", "no cell given"},
        {{"set", "book.xlsx", "A1"}, "set", "give pairs of CELL VALUE"},
        {{"set", "book.xlsx", "A1", "1", "B1"}, "set", "give pairs of CELL VALUE"},
        {{"eval"}, "eval", "no formula given"},
        {{"eval", "a", "b", "c"}, "eval", "unexpected argument 'c'"},
    };
    for (const Case& c : cases) {
        ProcessOutput run = zorvalen(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage_error_text(c.command, c.message));
    }
}

TEST(Dispatch, CommandsMissingFromThisBuildFailHonestly) {
    for (const char* word : {"convert", "cat", "recalc", "run-macro", "merge", "info", "sign", "verify", "extend",
                             "inventory", "inspect", "policy", "api"}) {
        ProcessOutput run = zorvalen({word, "file.xlsx"});
        EXPECT_EQ(run.status, 1) << word;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "zorvalen: " + std::string(word) + ": not available in this build\n");
    }
}

TEST(Dispatch, SetRefusesAnUnknownOutputExtensionBeforeChangingAnything) {
    const fs::path fixture = fs::path(ZORV_SOURCE_DIR) / "lib/io/tests/fixtures/xlsx/openpyxl_basic.xlsx";
    ASSERT_TRUE(fs::exists(fixture)) << "no workbook fixture at " << fixture;
    test_support::TempDir temp("zorv-dispatch");
    const fs::path& dir = temp.path();
    const fs::path book = dir / "book.xlsx";
    fs::copy_file(fixture, book);
    const fs::path output = dir / "x.zzz";

    ProcessOutput run = zorvalen({"set", book.string(), "A1", "7", "--output", output.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, usage_error_text("set", "unknown format of '" + output.string() + "'"));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(test_support::read_file(book), test_support::read_file(fixture));
}

TEST(Printing, ControlCharactersAreNeutralised) {
    const std::string text = "a\x1b[31mb\rc\td\n\x7f\xc2\x85\x01";
    EXPECT_EQ(neutralize_controls(text, true), "a\xEF\xBF\xBD[31mb\xEF\xBF\xBD" "c\td\n\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // Into a file or a pipe only ESC and the C1 controls are replaced; a CR stays.
    EXPECT_EQ(neutralize_controls(text, false), "a\xEF\xBF\xBD[31mb\rc\td\n\x7f\xEF\xBF\xBD\x01");
    EXPECT_EQ(neutralize_controls("é ü", false), "é ü");
}

TEST(Printing, MessagesOnStandardErrorAreNeutralised) {
    ProcessOutput run = zorvalen({"help", "bad\x1bword"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, usage_error_text("help", "unknown command 'bad\xEF\xBF\xBDword'"));
}

}  // namespace
}  // namespace zorv::app
