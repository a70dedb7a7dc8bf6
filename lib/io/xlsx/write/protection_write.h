// Writing sheet, range and workbook protection as SpreadsheetML, with the
// password verifiers exactly as they were read or made.
#pragma once

#include <string>
#include <string_view>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Appends the attributes of every verifier, in list order: the legacy hash as
// four upper-case hexadecimal digits, a salted hash as algorithm name, hash,
// salt and spin count. Digests have no attribute form and write nothing.
void write_protection_hash_attrs(std::string& out, const sheet::ProtectionHashes& hashes,
                                 std::string_view prefix = {});

// sheetProtection and protectedRanges of a worksheet; nothing for a sheet
// without protection or without ranges.
void write_sheet_protection(std::string& out, const sheet::Sheet& sheet);
void write_protected_ranges(std::string& out, const sheet::Sheet& sheet);

// workbookProtection; nothing when the workbook holds no lock and no verifier.
void write_workbook_protection(std::string& out, const sheet::Workbook& workbook);

}  // namespace zorv::io
