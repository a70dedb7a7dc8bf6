// Assembly of one XLSX package: the state of one write, the order in which the
// parts enter the archive and which of them are compressed.
#pragma once

#include "base/result.h"
#include "io/zip/zip_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// The package of a workbook whose sheet names are already valid and whose
// dates are in the system the file declares (write_xlsx prepares both).
Result<Bytes> write_xlsx_parts(const sheet::Workbook& workbook, bool macro_enabled, bool template_file);

}  // namespace zorv::io
