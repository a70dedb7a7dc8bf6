// Criteria of COUNTIF-style functions, database functions and filters: a
// value such as 5 or a text such as ">=10", "<>" or "a*b?", parsed once and
// tested against many cell values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/functions/eval_source.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

enum class CriteriaOp : std::uint8_t { Eq = 0, Ne = 1, Lt = 2, Le = 3, Gt = 4, Ge = 5 };

struct Criteria {
    // The criteria text in lower case as code points, when it holds a
    // wildcard and the operator is = or <>.
    std::optional<std::u32string> pattern;
    // Used to read candidate texts as numbers; none in MATCH's scans.
    std::optional<NumberLocale> settings;
    Value value;
    CriteriaOp op = CriteriaOp::Eq;
};

Criteria criteria_parse(const Value& criteria, const NumberLocale& settings);
bool criteria_match(const Criteria& criteria, const Value& candidate);

// Wildcard match of a text against a lower-cased pattern (? one character,
// * any run, ~ escapes), bounded by the per-match and thread pattern budgets.
bool wildcard_match(const std::u32string& pattern, std::string_view text);

// The running state of COUNTIF, SUMIF and AVERAGEIF.
enum class CriteriaMode : std::uint8_t { Count, Sum, Average };
struct CriteriaAccumulator {
    const Criteria* criteria = nullptr;
    CriteriaMode mode = CriteriaMode::Count;
    std::uint64_t count = 0;
    double sum = 0.0;
    // The sum range when it is a reference (cells read at the same offset).
    const EvalSource* sum_source = nullptr;
    std::uint32_t sum_sheet = 0;
    std::uint32_t sum_first_row = 0, sum_first_col = 0;
    // The criteria range's first cell.
    std::uint32_t first_row = 0, first_col = 0;
};
void criteria_accumulate(CriteriaAccumulator& state, std::uint32_t row, std::uint32_t col,
                         const Value& value);

}  // namespace zorv::sheet
