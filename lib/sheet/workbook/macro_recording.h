// The macro-recorder slot of the edit road: while a macro is being recorded,
// each applied step adds its lines of macro text to the workbook's recorder.
#pragma once

#include <string_view>

#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Writes the macro text of an applied step (given by its inverse and label);
// call only while workbook.recorder is set.
void record_step(Workbook& workbook, const UndoStep& inverse, std::string_view label);

}  // namespace zorv::sheet
