// The limits of a form control's numeric settings, applied to what a file
// gives before the control is stored.
#pragma once

#include "sheet/column/sheet_objects.h"

namespace zorv::sheet {

// max and inc into 1..30,000 (max from 0), min into 0..max, page 1..30,000,
// drop lines 1..100 and the value into min..max for spin buttons and scroll
// bars, 0..30,000 for the other kinds.
void form_control_clamp(FormControlProps& props);

}  // namespace zorv::sheet
