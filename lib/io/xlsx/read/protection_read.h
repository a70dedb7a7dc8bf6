// Reading sheet, range and workbook protection from SpreadsheetML: the allowed
// actions and the password verifiers, which are kept exactly as stored so a
// save writes back the same hashes.
#pragma once

#include <string_view>

#include "io/xml/xml_reader.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// The verifiers of a protection element. With a prefix ("workbook",
// "revisions") the names are prefixed and capitalised: workbookPassword,
// workbookAlgorithmName... The legacy verifier comes first.
sheet::ProtectionHashes read_protection_hashes(std::string_view attrs, std::string_view prefix = {});

// sheetProtection: the sheet is protected exactly when `sheet` is true; a
// later element replaces an earlier one.
void read_sheet_protection(std::string_view attrs, sheet::Sheet& sheet);

// protectedRange, after its opening (`is_start`: written <protectedRange ...>,
// whose security descriptors are read up to its end tag). A range list that
// does not read is recorded as skipped content, never dropped quietly.
void read_protected_range(XmlReader& reader, std::string_view attrs, bool is_start, sheet::Sheet& sheet);

// workbookProtection: the structure lock with its verifiers, and the window
// and revision locks kept beside it.
void read_workbook_protection(std::string_view attrs, sheet::Workbook& workbook);

}  // namespace zorv::io
