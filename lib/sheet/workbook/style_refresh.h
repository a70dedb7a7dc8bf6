// Bringing the style table up to date after a load or a theme change: style 0
// follows the Normal named style and every colour taken from the old theme
// follows the new one. Cells keep their style positions.
#pragma once

#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// `previous` is the theme the workbook's current theme replaced (the current
// theme itself when only style 0 needs refreshing). Changed number formats are
// recompiled in place and, when any style changed, the lookup is rebuilt so
// that equal styles resolve to the lowest position. The table keeps its length.
void style_table_refresh(Workbook& workbook, const Theme& previous);

}  // namespace zorv::sheet
