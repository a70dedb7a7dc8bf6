// The text of xl/workbook.xml as the writer emits it: sheets with their
// relationship ids, defined names, calculation settings and views.
#pragma once

#include <string>
#include <string_view>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

// `kept_elements`: the relinked pivot caches and extension list kept from the
// opened package, placed after the calculation settings.
std::string workbook_part_xml(const sheet::Workbook& workbook, std::string_view kept_elements = {});

}  // namespace zorv::io
