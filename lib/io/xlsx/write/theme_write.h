// xl/theme/theme1.xml written from the workbook's theme record: the colour
// scheme, the major and minor Latin fonts and a fixed format scheme.
#pragma once

#include <string>

#include "sheet/workbook/undo_step.h"

namespace zorv::io {

std::string write_theme_xml(const sheet::Theme& theme);

}  // namespace zorv::io
