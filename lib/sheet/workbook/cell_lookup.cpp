// Workbook-level point lookup over the sheets' column storage.
#include "sheet/workbook/cell_lookup.h"

#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

const CellEntry* cell_get(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col) {
    if (sheet >= workbook.sheets.size()) return nullptr;
    return sheet_get_cell(workbook.sheets[sheet], row, col);
}

const Value& cell_value_ref(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col) {
    const CellEntry* entry = cell_get(workbook, sheet, row, col);
    return entry ? cell_entry_value(*entry) : shared_empty_value();
}

}  // namespace zorv::sheet
