// The row selection of the database functions (DSUM, DCOUNT and their
// family): a criteria range becomes rows of conditions, and a data row is
// selected when every condition of at least one criteria row holds. A
// condition tests a database column, or is a formula written for the first
// data row that moves down with each row tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/array_ops.h"
#include "sheet/functions/criteria.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// A criteria cell under a header that names a database column.
struct DbColumnCondition {
    std::size_t column = 0;  // in the database, from 0
    Criteria criteria;
};

// A criteria cell holding a formula under a header that names no column; the
// position is the criteria cell's.
struct DbFormulaCondition {
    std::shared_ptr<const FormulaExpr> formula;
    std::uint32_t sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
};

// A criteria cell under another header without a formula: its outcome.
struct DbFixedOutcome {
    bool outcome = false;
};

using CriterionEntry = std::variant<DbColumnCondition, DbFormulaCondition, DbFixedOutcome>;
using CriteriaRow = std::vector<CriterionEntry>;

// A header cell's text trimmed of Unicode white space and lowercased; the
// empty text when the value does not read as text.
std::string header_key(const Value& header);

// The first database column whose header key equals the header's key
// (reading the header row left to right); nothing for an empty key.
std::optional<std::size_t> find_db_column(const ArrayView& database, const Value& header);

// The criteria rows of a criteria range or array (row 0 its headers). Empty
// cells and empty texts give no entry; a range of headers alone gives one
// empty row. A plain text under a column header matches values beginning
// with it ("Ann" selects Ann and Annabel; "=Ann" only Ann).
std::vector<CriteriaRow> database_criteria_rows(const EvalContext& ctx, const ArrayView& database,
                                                const ArrayView& criteria);

// Whether data row `row` (1 = the first data row) satisfies every entry of
// the criteria row; an empty criteria row matches every row.
bool criteria_row_matches(const EvalContext& ctx, const CriteriaRow& criteria, const ArrayView& database,
                          std::size_t row);

// The data rows (1 .. height-1) that at least one criteria row matches.
std::vector<std::size_t> database_selected_rows(const EvalContext& ctx, const std::vector<CriteriaRow>& criteria,
                                                const ArrayView& database);

// DCOUNT: selected rows whose value in the column is a number.
std::size_t count_numbers_at(const ArrayView& database, std::size_t column, std::span<const std::size_t> rows);
// DCOUNTA: selected rows whose value in the column is not Empty (errors count).
std::size_t count_nonempty_at(const ArrayView& database, std::size_t column, std::span<const std::size_t> rows);

}  // namespace zorv::sheet
