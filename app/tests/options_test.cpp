// Option parser and wildcard expansion: how arguments become positional
// values and option pairs, and how "*" and "?" in file names expand.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/cli/args.h"
#include "app/cli/glob.h"
#include "app/tests/support/scoped_env.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;

const OptionSpec kSheetJson{{"sheet", "password"}, {"json"}};

std::string describe(const ParsedArgs& parsed) {
    std::string text;
    for (const std::string& p : parsed.positional) text += "[" + p + "]";
    for (const ParsedOption& o : parsed.options) text += " " + o.name + (o.value ? "=" + *o.value : "");
    return text;
}

TEST(OptionParser, SplitsArgumentsAsTyped) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"-5", "--sheet=2", "--", "--json"}, "[-5][--json] sheet=2"},
        {{"--sheet", "--json"}, " sheet=--json"},
        {{"--sheet", "--"}, " sheet=--"},
        {{"--sheet="}, " sheet="},
        {{"--sheet=a=b"}, " sheet=a=b"},
        {{"-s", "Data"}, " sheet=Data"},
        {{"-.5", "-2e3", "-", ""}, "[-.5][-2e3][-][]"},
        {{"-h"}, " help"},
        {{"--help", "x"}, "[x] help"},
        {{"--sheet", "a", "--sheet", "b", "--json"}, " sheet=a sheet=b json"},
    };
    for (const Case& c : cases) {
        Result<ParsedArgs> parsed = parse_cli_options(c.args, kSheetJson);
        ASSERT_TRUE(parsed.ok()) << c.expected << ": " << parsed.message();
        EXPECT_EQ(describe(*parsed), c.expected);
    }
}

TEST(OptionParser, RefusesWithTheMessageOfTheFirstError) {
    struct Case {
        std::vector<std::string> args;
        OptionSpec accepted;
        std::string message;
    };
    const Case cases[] = {
        {{"--json="}, kSheetJson, "option '--json' takes no value"},
        {{"-sData"}, kSheetJson, "unknown option '-sData'"},
        {{"-p"}, {{"sheet"}, {}}, "unknown option '-p'"},
        {{"-x"}, kSheetJson, "unknown option '-x'"},
        {{"-js"}, kSheetJson, "unknown option '-js'"},
        {{"--bogus=1", "--json="}, kSheetJson, "unknown option '--bogus=1'"},
        {{"--Sheet", "x"}, kSheetJson, "unknown option '--Sheet'"},
        {{"--she", "x"}, kSheetJson, "unknown option '--she'"},
        {{"-s"}, kSheetJson, "option '--sheet' needs a value"},
        {{"--password-env"}, kSheetJson, "option '--password-env' needs a value"},
        {{"--password-env", "ZORV_TEST_UNSET_VARIABLE"}, kSheetJson,
         "environment variable 'ZORV_TEST_UNSET_VARIABLE' is not set"},
        {{"--password-env", "PW"}, {{"sheet"}, {}}, "unknown option '--password-env'"},
        {{"--help=1"}, kSheetJson, "option '--help' takes no value"},
    };
    test_support::ScopedEnv unset("ZORV_TEST_UNSET_VARIABLE", std::nullopt);
    for (const Case& c : cases) {
        Result<ParsedArgs> parsed = parse_cli_options(c.args, c.accepted);
        ASSERT_FALSE(parsed.ok()) << c.message;
        EXPECT_EQ(parsed.message(), c.message);
    }
}

TEST(OptionParser, PasswordEnvBecomesThePasswordOption) {
    test_support::ScopedEnv password("ZORV_TEST_PW", "s3cret");
    for (std::vector<std::string> args : {std::vector<std::string>{"--password-env", "ZORV_TEST_PW"},
                                          std::vector<std::string>{"--password-env=ZORV_TEST_PW"}}) {
        Result<ParsedArgs> parsed = parse_cli_options(args, kSheetJson);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(describe(*parsed), " password=s3cret");
    }
    // A command that defines password-env itself gets it as an ordinary option.
    Result<ParsedArgs> own = parse_cli_options({"--password-env", "ZORV_TEST_PW"}, {{"password-env"}, {}});
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(describe(*own), " password-env=ZORV_TEST_PW");
}

TEST(OptionParser, LastOccurrenceCounts) {
    Result<ParsedArgs> parsed = parse_cli_options({"--sheet", "a", "--sheet=b", "--json"}, kSheetJson);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(option_value(*parsed, "sheet"), "b");
    EXPECT_TRUE(has_option(*parsed, "json"));
    EXPECT_EQ(option_value(*parsed, "json"), std::nullopt);
    EXPECT_FALSE(has_option(*parsed, "password"));
}

TEST(Wildcards, MatchWholeNameIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.XLSX", "Book.xlsx", true},   {"*.xlsx", "a.xlsx.bak", false}, {"report?.csv", "report1.csv", true},
        {"report?.csv", "report10.csv", false}, {"*", "", true},          {"?", "", false},
        {"a*b*c", "aXbYbZc", true},      {"a*b*c", "aXbYbZ", false},       {"*ab", "aab", true},
        {"ÄRGER*", "ärger.txt", true},   {"?.txt", "é.txt", true},         {"[a].txt", "a.txt", false},
        {"**x", "yyx", true},            {"x", "X", true},                  {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

class WildcardFolder : public ::testing::Test {
protected:
    void SetUp() override { previous_ = fs::current_path(); }
    void TearDown() override { fs::current_path(previous_); }
    void touch(const fs::path& path) { std::ofstream(dir_ / path) << "x"; }

    test_support::TempDir temp_{"zorv-glob"};
    const fs::path& dir_ = temp_.path();
    fs::path previous_;
};

TEST_F(WildcardFolder, ExpandsToSortedFilesOnly) {
    touch("a.xlsx");
    touch("Book.xlsx");
    fs::create_directory(dir_ / "x.xlsx");
    fs::create_symlink(dir_ / "a.xlsx", dir_ / "link.xlsx");
    fs::current_path(dir_);
    Result<std::vector<std::string>> bare = expand_file_argument("*.XLSX");
    ASSERT_TRUE(bare.ok()) << bare.message();
    EXPECT_EQ(*bare, (std::vector<std::string>{"Book.xlsx", "a.xlsx"}));

    Result<std::vector<std::string>> with_folder = expand_file_argument(dir_.string() + "/*.xlsx");
    ASSERT_TRUE(with_folder.ok());
    EXPECT_EQ(*with_folder, (std::vector<std::string>{(dir_ / "Book.xlsx").string(), (dir_ / "a.xlsx").string()}));
}

TEST_F(WildcardFolder, ArgumentsWithoutExpansion) {
    fs::create_directory(dir_ / "data");
    touch("data/report1.csv");
    touch("data/report10.csv");
    touch("a*b.txt");
    fs::current_path(dir_);
    struct Case {
        std::string argument;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"data/report?.csv", {"data/report1.csv"}},
        {"*/x.csv", {"*/x.csv"}},              // wildcards in the folder part stay
        {"a*b.txt", {"a*b.txt"}},              // a file of that very name exists
        {"missing.csv", {"missing.csv"}},      // no wildcard: as typed, existing or not
        {"data/..", {"data/.."}},
    };
    for (const Case& c : cases) {
        Result<std::vector<std::string>> got = expand_file_argument(c.argument);
        ASSERT_TRUE(got.ok()) << c.argument << ": " << got.message();
        EXPECT_EQ(*got, c.expected) << c.argument;
    }
}

TEST_F(WildcardFolder, ErrorsNameTheArgumentOrFolder) {
    fs::current_path(dir_);
    Result<std::vector<std::string>> none = expand_file_argument("*.ods");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.message(), "no file matches '*.ods'");

    Result<std::vector<std::string>> unlisted = expand_file_argument("nofolder/*.ods");
    ASSERT_FALSE(unlisted.ok());
    EXPECT_EQ(unlisted.message().rfind("nofolder: ", 0), 0u) << unlisted.message();
}

}  // namespace
}  // namespace zorv::app
