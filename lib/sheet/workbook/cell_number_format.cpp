// Number-format codes of cells along a row or down a column.
#include "sheet/workbook/cell_number_format.h"

#include "sheet/workbook/cell_lookup.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

SharedText cell_number_format(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col,
                              uint32_t offset, CellRunDirection direction) {
    static const SharedText general = make_shared_text("General");
    uint64_t r = row, c = col;
    if (direction == CellRunDirection::AlongRow) c += offset;
    else r += offset;
    if (r > kLastRow || c > kLastCol) return general;
    const CellEntry* entry = cell_get(workbook, sheet, static_cast<uint32_t>(r), static_cast<uint32_t>(c));
    if (!entry) return general;
    const SharedText& code = style_table_get(workbook.styles, entry->style).number_format;
    return code ? code : general;
}

}  // namespace zorv::sheet
