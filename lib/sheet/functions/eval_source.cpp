// The read probe: how the recalculation learns that an evaluation read a cell
// that is still waiting to be computed. The first watched read wins.
#include "sheet/functions/eval_source.h"

namespace zorv::sheet {

void note_cell_read(ReadProbe& probe, uint32_t sheet, uint32_t row, uint32_t col) {
    if (!probe.enabled.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(probe.mutex);
    if (probe.hit_cell || probe.pending.empty()) return;
    const CellPos pos{sheet, row, col};
    if (probe.pending.count(pos) != 0) probe.hit_cell = pos;
}

}  // namespace zorv::sheet
