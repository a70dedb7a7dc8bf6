// The protection checks of the edit road: whether a step may run on a
// protected sheet or a workbook with a locked structure, and the refusal the
// road gives when it may not.
#pragma once

#include "base/result.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Marks the workbook's last edit as refused and gives the protection message.
Error protection_refusal(Workbook& workbook);

}  // namespace zorv::sheet
