// What the auditing windows ask of the engine: the cells that read a cell,
// the outcome of one workbook test formula, and a neighbour's formula as it
// would read copied into another cell (the inconsistent-formula check).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sheet/column/column.h"
#include "sheet/value/cell_pos.h"

namespace zorv::sheet {

struct Workbook;

// The formula cells that read the cell directly or through a range holding
// it, ordered by sheet, row and column, each once.
std::vector<CellPos> sorted_cell_dependents(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                            std::uint32_t col);

// A test the workbook keeps: a formula (stored form: "." decimals, ","
// between arguments) evaluated on the sheet of that name.
struct WorkbookTest {
    std::string sheet_name;
    std::string formula;
};

enum class TestOutcome : std::uint8_t { Pass = 0, Fail = 1, CannotJudge = 2 };

// A number passes unless 0, a boolean when TRUE; a formula that does not
// parse or gives anything else (text, error, empty, array) cannot be judged.
// The sheet is found by exact name, else the first sheet is used.
TestOutcome workbook_test_outcome(const Workbook& workbook, const WorkbookTest& test);

// The formula of the source cell as it reads when copied to the target cell
// (relative references moved, "#REF!" where they leave the grid), printed
// without "=" with "." and ","; none when the source holds no formula.
std::optional<std::string> formula_text_moved_to(const std::vector<Column>& columns, std::uint32_t source_row,
                                                 std::uint32_t source_col, std::uint32_t target_row,
                                                 std::uint32_t target_col);

}  // namespace zorv::sheet
