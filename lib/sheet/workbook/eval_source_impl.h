// The workbook's side of the evaluator's EvalSource: the evaluator reads a
// workbook only through this class, so functions/ never includes workbook/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sheet/functions/eval_source.h"

namespace zorv::sheet {

struct Workbook;

// The workbook's implementation of EvalSource. It only reads the workbook,
// except for the read probe, which is guarded by its own mutex.
class WorkbookEvalSource final : public EvalSource {
public:
    explicit WorkbookEvalSource(const Workbook& workbook) : workbook_(workbook) {}

    Value cell_value(uint32_t sheet, uint32_t row, uint32_t col) const override;
    std::optional<uint32_t> sheet_index(std::string_view name) const override;
    void for_each_cell(uint32_t sheet, const CellRange& range, CellVisitor visit) const override;
    std::optional<UsedExtent> used_extent(uint32_t sheet) const override;
    RowState row_state(uint32_t sheet, uint32_t row) const override;
    bool is_subtotal_cell(uint32_t sheet, uint32_t row, uint32_t col) const override;
    std::optional<CellRange> spill_range(uint32_t sheet, uint32_t row, uint32_t col) const override;
    bool has_macro_function(std::string_view name) const override;
    std::optional<Value> call_macro_function(std::string_view name, std::span<const Value> args,
                                             std::optional<CellPos> caller) const override;
    std::optional<std::string> cell_formula_text(uint32_t sheet, uint32_t row, uint32_t col) const override;
    bool sheet_transition_eval(uint32_t sheet) const override;
    uint32_t sheet_count() const override;
    std::optional<std::string> sheet_name(uint32_t sheet) const override;
    std::optional<SheetArea> structured_ref_range(uint32_t sheet, uint32_t row, uint32_t col,
                                                  const FormulaExpr& node) const override;
    CellFormatInfo cell_format_info(uint32_t sheet, uint32_t row, uint32_t col) const override;
    std::optional<Value> external_range_values(std::string_view book, std::string_view sheet_name,
                                               const CellRange& range) const override;
    std::shared_ptr<const FormulaExpr> defined_name_formula(uint32_t sheet, std::string_view name) const override;
    bool manual_calc() const override;
    std::optional<Value> data_table_value(uint32_t sheet, uint32_t row, uint32_t col) const override;

private:
    const Workbook& workbook_;
};

}  // namespace zorv::sheet
