// JSON output is read by programs: numbers must read back as the very same
// double, and the formulas mode must print formulas, through the library
// readers and through the real executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cell_readers.h"
#include "app/tests/support/run_process.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

using test_support::ProcessOutput;
using test_support::run_process;

const std::string kFixtures = ZORV_FIXTURES;

ProcessOutput zorvalen(const std::vector<std::string>& args) { return run_process(ZORVALEN_EXE, args, {}, {}); }

TEST(JsonOutput, NumbersAreTheShortestTextThatReadsBack) {
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.12345679, "123456789.12345679"},
        {1e20, "1e+20"},
        {-2.5e-7, "-2.5e-07"},
        {42, "42"},
    };
    for (const Case& c : cases) {
        const std::string text = value_json(sheet::Value::number(c.number));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.number) << text;
    }
    EXPECT_EQ(value_json(sheet::Value::text("a\"b")), "\"a\\\"b\"");
    EXPECT_EQ(value_json(sheet::Value{}), "null");
}

TEST(JsonOutput, CommandsPrintExactNumbersAndFormulas) {
    const std::string book = kFixtures + "/book.xlsx";
    test_support::TempDir temp{"zorv-json"};
    const std::string thirds = (temp.path() / "thirds.xlsx").string();
    ASSERT_EQ(zorvalen({"set", book, "C6", "=1/3", "-o", thirds}).status, 0);
    ASSERT_EQ(zorvalen({"set", thirds, "D6", "1E20"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"get", thirds, "C6:D6", "-f", "json"}, "[\n  [0.3333333333333333, 1e+20]\n]\n"},
        {{"get", thirds, "C6"}, "0.3333333333\n"},  // the plain text stays as a cell shows it
        {{"get", book, "B4", "-f", "json", "--formulas"}, "[\n  [\"=SUM(B2:B3)\"]\n]\n"},
        {{"get", book, "B3:B4", "-f", "json"}, "[\n  [10],\n  [12]\n]\n"},
    };
    for (const Case& c : cases) {
        const ProcessOutput run = zorvalen(c.args);
        EXPECT_EQ(run.status, 0) << c.args[2] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[2];
    }
}

}  // namespace
}  // namespace zorv::app
