// Array formulas and cached results through the real executable: a dynamic
// array typed with set comes back spilled from the saved file, and an
// unrelated set on a LibreOffice workbook keeps legacy arrays and the results
// of functions not built yet, printing and saving what the file cached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/support/run_process.h"
#include "io/tests/support/temp_dir.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutput;
using test_support::run_process;

ProcessOutput zorvalen(const std::vector<std::string>& args) { return run_process(ZORVALEN_EXE, args, {}, {}); }

// The workbooks of the io tests, made by LibreOffice and openpyxl.
const fs::path kIoFixtures = fs::path(ZORV_FIXTURES) / ".." / ".." / ".." / "lib" / "io" / "tests" / "fixtures" / "xlsx";

class ArrayResultsCli : public ::testing::Test {
protected:
    std::string copy(const std::string& name) {
        fs::copy_file(kIoFixtures / name, temp_.path() / name);
        return (temp_.path() / name).string();
    }
    test_support::TempDir temp_{"zorv-arrays"};
};

TEST_F(ArrayResultsCli, TypedDynamicArrayIsReadBackSpilled) {
    const std::string book = copy("dynamic_arrays.xlsx");
    ASSERT_EQ(zorvalen({"set", book, "F1", "={1;2;3}"}).status, 0);
    const ProcessOutput got = zorvalen({"get", book, "F1:F3"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "1\n2\n3\n");
    // A second save keeps them spill results: changing the anchor moves them.
    ASSERT_EQ(zorvalen({"set", book, "Z9", "1"}).status, 0);
    ASSERT_EQ(zorvalen({"set", book, "F1", "={4;5}"}).status, 0);
    EXPECT_EQ(zorvalen({"get", book, "F1:F3"}).out, "4\n5\n\n");
}

TEST_F(ArrayResultsCli, UnrelatedSetKeepsWhatLibreOfficeCached) {
    const std::string book = copy("array_results.xlsx");
    const std::string out = (temp_.path() / "out.xlsx").string();
    const ProcessOutput set = zorvalen({"set", book, "Z99", "1", "-o", out});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::string expected =
        "70\t1\t5\t8\t0.33\t0.3\t1\n"
        "\t2\t8\t13\t33\t0.7\t\n"
        "\t3\t\t\t3\t1\t\n"
        "\t4\t\t\t1.00\t\t\n"
        "\t5\t\t\t4\t\t\n";
    for (const std::string& file : {book, out}) {
        const ProcessOutput got = zorvalen({"get", file, "C1:I5"});
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, expected) << file;
    }
}

}  // namespace
}  // namespace zorv::app
