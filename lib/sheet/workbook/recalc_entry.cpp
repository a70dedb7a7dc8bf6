// The slot through which the edit road calls the recalculation installed by
// the layer above (recalc_entry.h).
#include "sheet/workbook/recalc_entry.h"

#include <cstdio>
#include <cstdlib>

namespace zorv::sheet {

namespace {

// Constant-initialised, so it is null (not garbage) even for code that runs
// before dynamic initialisation has reached the installer.
constinit EditRecalculation installed = nullptr;

}  // namespace

void install_edit_recalculation(EditRecalculation recalculate) { installed = recalculate; }

void recalculate_after_edit(Workbook& workbook) {
    if (!installed) {
        std::fputs("zorvalen: a workbook was edited but no recalculation is installed "
                   "(link the sheet recalculation)\n",
                   stderr);
        std::abort();
    }
    installed(workbook);
}

}  // namespace zorv::sheet
