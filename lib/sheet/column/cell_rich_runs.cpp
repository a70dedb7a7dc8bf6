// Whether a stored cell's rich-text runs still apply to the text it holds.
#include "sheet/column/cell_rich_runs.h"

#include <variant>

namespace zorv::sheet {

const RichRuns* cell_rich_runs(const CellEntry& entry) {
    if (!entry.extra || !entry.extra->rich_runs) return nullptr;
    const Value* value = std::get_if<Value>(&entry.content);
    if (!value || !value->is_text()) return nullptr;
    if (!rich_runs_fit_text(*entry.extra->rich_runs, value->as_text())) return nullptr;
    return entry.extra->rich_runs.get();
}

}  // namespace zorv::sheet
