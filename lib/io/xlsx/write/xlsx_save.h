// The single entry through which a workbook becomes an XLSX package. It makes
// every sheet name one the format accepts and moves 1904-system dates on a
// private copy; the caller's workbook is never changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "io/zip/zip_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// A sheet name that the package format accepts: not blank, at most 31
// characters, none of []:*?/\ and no apostrophe at either end.
bool sheet_name_is_valid(std::string_view name);

struct SheetRename {
    std::uint32_t sheet = 0;  // 0-based position
    std::string name;
};

// The renames a save applies, in sheet order: invalid names are repaired, and
// a name equal ignoring case to an earlier sheet's is made unique, since
// readers keep only the first of such sheets.
std::vector<SheetRename> sheet_name_repairs(const sheet::Workbook& workbook);

// The package bytes of the workbook. `macro_enabled` and `template_file` pick
// the main content type. Fails for a workbook without sheets (no reader
// accepts such a package) and when the archive cannot be finished.
Result<Bytes> write_xlsx(const sheet::Workbook& workbook, bool macro_enabled, bool template_file);

}  // namespace zorv::io
