// EvalSource: everything the formula evaluator reads from a workbook, asked
// through one table of operations so the evaluator never touches workbook
// fields. ReadProbe lets the recalculation learn that an evaluation read a
// cell that is not up to date yet.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "sheet/addr/addr.h"
#include "sheet/value/cell_pos.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct FormulaExpr;

// A borrowed callable: no allocation, valid only while the callable it was
// made from lives (callbacks are only used for the duration of one call).
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
public:
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& callable)  // NOLINT: implicit on purpose, like a lambda argument
        : object_(const_cast<void*>(static_cast<const void*>(&callable))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// Callback of for_each_cell: (row, column, value) of one non-empty cell.
using CellVisitor = FunctionRef<void(uint32_t, uint32_t, const Value&)>;

// Visibility of a row as the subtotal functions see it.
enum class RowState : uint8_t { Shown = 0, Hidden = 1, FilteredOut = 2 };

// The last row and column that hold data on a sheet.
struct UsedExtent {
    uint32_t last_row = 0;
    uint32_t last_col = 0;
};

// A rectangle on a given sheet (structured references resolve to one).
struct SheetArea {
    uint32_t sheet = 0;
    CellRange range;
};

// What CELL("format") and CELL("width") need of a cell.
struct CellFormatInfo {
    std::string format_code;
    double width_chars = 8.43;
};

// The nineteen operations, in their fixed order. Sheets are 0-based positions
// in the workbook's sheet list; rows and columns are 0-based.
class EvalSource {
public:
    virtual ~EvalSource() = default;

    virtual Value cell_value(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
    virtual std::optional<uint32_t> sheet_index(std::string_view name) const = 0;
    virtual void for_each_cell(uint32_t sheet, const CellRange& range, CellVisitor visit) const = 0;
    virtual std::optional<UsedExtent> used_extent(uint32_t sheet) const = 0;
    virtual RowState row_state(uint32_t sheet, uint32_t row) const = 0;
    virtual bool is_subtotal_cell(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
    virtual std::optional<CellRange> spill_range(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
    virtual bool has_macro_function(std::string_view name) const = 0;
    // `caller` is the formula cell that calls, when there is one.
    virtual std::optional<Value> call_macro_function(std::string_view name, std::span<const Value> args,
                                                     std::optional<CellPos> caller) const = 0;
    virtual std::optional<std::string> cell_formula_text(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
    virtual bool sheet_transition_eval(uint32_t sheet) const = 0;
    virtual uint32_t sheet_count() const = 0;
    virtual std::optional<std::string> sheet_name(uint32_t sheet) const = 0;
    // `node` is a Structured node of the formula in (sheet, row, col).
    virtual std::optional<SheetArea> structured_ref_range(uint32_t sheet, uint32_t row, uint32_t col,
                                                          const FormulaExpr& node) const = 0;
    virtual CellFormatInfo cell_format_info(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
    // Values of a range of another workbook; `book` is the text between the
    // brackets of the reference ("1" or a file name).
    virtual std::optional<Value> external_range_values(std::string_view book, std::string_view sheet_name,
                                                       const CellRange& range) const = 0;
    // The expression a defined name stands for, seen from `sheet`; null when
    // there is no such name.
    virtual std::shared_ptr<const FormulaExpr> defined_name_formula(uint32_t sheet,
                                                                    std::string_view name) const = 0;
    virtual bool manual_calc() const = 0;
    virtual std::optional<Value> data_table_value(uint32_t sheet, uint32_t row, uint32_t col) const = 0;
};

// Shared by the recalculation and the evaluating thread; `mutex` guards the
// three fields. `enabled` is atomic so a disabled probe costs no lock.
struct ReadProbe {
    std::mutex mutex;
    std::atomic<bool> enabled{false};
    std::unordered_set<CellPos, CellPosHash> pending;
    std::optional<CellPos> hit_cell;

    ReadProbe() = default;
    // The probe is per-pass state: a copied or moved workbook starts with a
    // fresh, disabled probe.
    ReadProbe(const ReadProbe&) {}
    ReadProbe& operator=(const ReadProbe&) { return *this; }
};

// Records the first read of a pending cell since the last reset of hit_cell.
void note_cell_read(ReadProbe& probe, uint32_t sheet, uint32_t row, uint32_t col);

}  // namespace zorv::sheet
