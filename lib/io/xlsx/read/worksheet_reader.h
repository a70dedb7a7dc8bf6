// The worksheet XML reader: one stretch of a worksheet part (the frame, a piece
// of rows, or a piece read again in order) into a Sheet and the parse state
// carried from stretch to stretch: cursors, shared-formula masters, array ranges.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "io/xlsx/read/shared_strings.h"
#include "io/xlsx/styles_read.h"
#include "sheet/column/sheet.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Cached value, position, si and style of a follower whose master was not known.
struct PendingShared {
    sheet::Value cached;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t si = 0;
    std::uint32_t style = 0;
};

struct SharedMaster {
    std::shared_ptr<const sheet::FormulaExpr> expr;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint64_t cost = 0;
};

inline constexpr std::uint64_t kSharedExpansionAllowance = 33'554'432;

struct WorksheetParseState {
    std::vector<std::pair<sheet::CellRange, std::uint8_t>> array_ranges;  // flag 1 = legacy
    std::vector<PendingShared> pending_shared;
    std::int32_t default_row_height_set = 0;
    float default_row_height = 0;
    std::unordered_map<std::uint32_t, SharedMaster> shared_masters;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint8_t> wrapper_flags;
    std::unordered_map<std::string_view, sheet::SharedText> text_set;  // views into the texts
    std::uint64_t expansion_used = 0;
    std::uint32_t top_left_row = 0;
    std::uint32_t top_left_col = 0;
    std::uint32_t row_cursor = 0;
    std::uint32_t col_cursor = 0;
    bool piece_mode = false;
    bool position_dependent = false;
    // Not stored by the sheet model; kept here for the sheet pass.
    std::uint8_t view_mode = 0;
    bool summary_below = true;
    bool summary_right = true;
    // A row carried a format of its own (customFormat), which the model does not hold.
    bool row_formats = false;
    // A formula text the parser refused: only its cached value was kept.
    bool unreadable_formulas = false;
};

// What every worksheet of one package reads against; shared read-only by threads.
struct WorksheetContext {
    std::array<std::uint32_t, 12> theme_colors{};
    const XlsxStyleMap* style_map = nullptr;
    const SharedStringTable* shared_strings = nullptr;
    // In-cell rich values by value-metadata index - 1 (none read yet: empty).
    const std::vector<std::shared_ptr<const sheet::CellPicture>>* rich_values = nullptr;
    // The workbook counts dates from 1904: a "d" cell's date is stored in that system.
    bool date1904 = false;
};

// Parses `text` into sheet and state; gives state.position_dependent.
bool read_xlsx_worksheet(std::string_view text, WorksheetParseState& state, sheet::Sheet& sheet,
                         const WorksheetContext& context);

// Serial of a "d" cell's ISO text (date, optional time); nothing when it does not read.
std::optional<double> parse_xlsx_date_cell(std::string_view text);

// Expands a follower from its master into a formula, charging state's allowance;
// false (nothing charged) when over the allowance.
bool expand_shared_follower(const SharedMaster& master, std::uint32_t row, std::uint32_t col,
                            WorksheetParseState& state, std::shared_ptr<const sheet::FormulaExpr>& out);

}  // namespace zorv::io
