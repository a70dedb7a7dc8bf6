// The readers and writers that work on several threads, run while the system
// refuses some or all new threads: the result must be the same as with every
// thread started (before, a refused worker thread ended the program).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/tests/support/spawn_limit.h"
#include "base/threads.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/zip/deflate.h"

namespace zorv::io {
namespace {

using test_support::SpawnLimit;

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every stored cell of every sheet with its value, in walk order.
std::vector<std::tuple<std::size_t, uint32_t, uint32_t, sheet::Value>> cells_of(const sheet::Workbook& workbook) {
    std::vector<std::tuple<std::size_t, uint32_t, uint32_t, sheet::Value>> out;
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s)
        sheet::sheet_for_each_cell(workbook.sheets[s], [&](uint32_t row, uint32_t col, const sheet::CellEntry&) {
            out.emplace_back(s, row, col, sheet::sheet_value_ref(workbook.sheets[s], row, col));
        });
    return out;
}

TEST(ThreadStartFailure, XlsxReadGivesTheSameWorkbookWhateverThreadsStart) {
    for (const char* name : {"xlsx/openpyxl_basic.xlsx", "xlsx/libreoffice_basic.xlsx"}) {
        const std::vector<std::uint8_t> bytes = fixture_bytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        Result<sheet::Workbook> expected = read_xlsx(bytes);
        ASSERT_TRUE(expected.ok()) << name << ": " << expected.message();
        ASSERT_GE(expected->sheets.size(), 2u) << name;  // several sheet workers are planned
        const auto expected_cells = cells_of(*expected);
        ASSERT_FALSE(expected_cells.empty()) << name;
        for (int allowed : {0, 1, 2, 5}) {
            SpawnLimit limit(allowed);
            Result<sheet::Workbook> read = read_xlsx(bytes);
            ASSERT_TRUE(read.ok()) << name << " allowed " << allowed << ": " << read.message();
            EXPECT_EQ(cells_of(*read), expected_cells) << name << " allowed " << allowed;
            EXPECT_GT(limit.attempts(), allowed) << "the reader's threads must come from the launcher";
        }
    }
}

TEST(ThreadStartFailure, DeflatePiecesAreTheSameWhateverThreadsStart) {
    std::vector<std::uint8_t> data(5u << 20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const auto expected = deflate_raw_pieces(data, 8);
    ASSERT_GE(expected.size(), 5u);
    for (int allowed : {0, 1, 3}) {
        SpawnLimit limit(allowed);
        EXPECT_EQ(deflate_raw_pieces(data, 8), expected) << "allowed " << allowed;
        EXPECT_GT(limit.attempts(), allowed);
    }
}

}  // namespace
}  // namespace zorv::io
