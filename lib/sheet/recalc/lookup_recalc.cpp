// The formula cells a lookup needs: from the cells shown, the formula cells
// found in every cell and area they read, followed until nothing new turns
// up. The precedents are the ones the dependency graph is built from, names
// followed, so the set is what a full recalculation would order before them.
#include "sheet/recalc/lookup_recalc.h"

#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "sheet/formula/formula.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

// Cells looked at while following areas; past it the whole workbook is cheaper.
constexpr std::uint64_t kLookupVisits = std::uint64_t{1} << 24;

// Arrays and spills change which cells hold what, beyond what precedents say.
bool has_arrays_or_spills(const Workbook& workbook) {
    if (!workbook.spill_map.empty()) return true;
    for (const Sheet& sheet : workbook.sheets) {
        bool found = false;
        sheet_for_each_cell(sheet, [&](std::uint32_t, std::uint32_t, const CellEntry& entry) {
            if (found) return;
            if (content_kind(entry.content) == CellContentKind::Spilled) found = true;
            const FormulaContent* formula = content_formula(entry.content);
            if (formula && (!formula->formula || !formula->formula->single_value)) found = true;
            if (entry.extra && entry.extra->array_extent) found = true;
        });
        if (found) return true;
    }
    return false;
}

class Closure {
public:
    explicit Closure(const Workbook& workbook) : workbook_(workbook) {}

    // False when the lookup cannot be followed ahead of time.
    bool follow(std::uint32_t sheet, const CellRange& range) {
        add_area(sheet, range);
        while (!pending_.empty()) {
            const SheetCell cell = pending_.back();
            pending_.pop_back();
            const CellEntry* entry = sheet_get_cell(workbook_.sheets[cell.sheet], cell.row, cell.col);
            const FormulaContent* formula = entry ? content_formula(entry->content) : nullptr;
            if (!formula || !formula->formula || !formula->formula->expr) continue;
            // A cell of a filled block reads its shared tree moved by its offsets.
            const FormulaInstance instance(formula->formula);
            const FormulaExpr& expr = instance.expr();
            if (formula_is_volatile(workbook_, cell.sheet, expr, true)) return false;
            for (const PrecedentRef& ref : formula_precedents_at(workbook_, cell.sheet, cell.row, cell.col, expr)) {
                const CellRange area = ref.kind == PrecedentKind::Cell
                                           ? CellRange::cell(ref.first_row, ref.first_col)
                                           : CellRange{ref.first_row, ref.first_col, ref.last_row, ref.last_col};
                if (!add_area(ref.sheet, area)) return false;
            }
        }
        return true;
    }

    std::vector<SheetCell> take_cells() { return std::move(cells_); }

private:
    bool add_area(std::uint32_t sheet, const CellRange& area) {
        if (sheet >= workbook_.sheets.size()) return true;
        if (!areas_.emplace(sheet, area.first_row, area.first_col, area.last_row, area.last_col).second) return true;
        const Sheet& target = workbook_.sheets[sheet];
        if (target.columns.empty() || area.first_col >= target.columns.size()) return true;
        const std::uint32_t last_col = std::min<std::uint32_t>(area.last_col, target.columns.size() - 1);
        for (std::uint32_t col = area.first_col; col <= last_col; ++col) {
            if (visits_ == 0) return false;
            --visits_;
            column_for_each_in_rows(target.columns[col], area.first_row, area.last_row,
                                    [&](std::uint32_t row, const CellEntry& entry) {
                                        if (visits_ > 0) --visits_;
                                        if (!content_is_formula(entry.content)) return;
                                        const SheetCell cell{sheet, row, col};
                                        if (!seen_.insert(cell).second) return;
                                        cells_.push_back(cell);
                                        pending_.push_back(cell);
                                    });
            if (visits_ == 0) return false;
        }
        return true;
    }

    const Workbook& workbook_;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> areas_;
    CellPosSet seen_;
    std::vector<SheetCell> cells_;
    std::vector<SheetCell> pending_;
    std::uint64_t visits_ = kLookupVisits;
};

}  // namespace

bool recalc_for_lookup(Workbook& workbook, std::uint32_t sheet, const CellRange& range) {
    if (sheet >= workbook.sheets.size()) return false;
    Closure closure(workbook);
    // Functions of a macro project may read cells no reference names.
    if (workbook.macro_functions || has_arrays_or_spills(workbook) || !closure.follow(sheet, range)) {
        workbook_recalc_for_reading(workbook);
        return true;
    }
    std::vector<SheetCell> cells = closure.take_cells();
    if (!cells.empty()) recalc_cells(workbook, std::move(cells));
    return false;
}

}  // namespace zorv::sheet
