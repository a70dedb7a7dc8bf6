// The package theme as the reader needs it: the twelve scheme colours and the
// heading and body fonts of a DrawingML theme part.
#pragma once

#include <optional>
#include <string_view>

#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Nothing when the text holds no colour scheme.
std::optional<sheet::Theme> parse_theme_xml(std::string_view text);

}  // namespace zorv::io
