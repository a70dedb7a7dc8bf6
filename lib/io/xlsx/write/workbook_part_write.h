// The text of xl/workbook.xml as the writer emits it: sheets with their
// relationship ids, defined names, calculation settings and views.
#pragma once

#include <string>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

std::string workbook_part_xml(const sheet::Workbook& workbook);

}  // namespace zorv::io
