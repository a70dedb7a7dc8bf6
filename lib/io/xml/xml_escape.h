// Escaping of every value written into XML. Writers build XML from text templates;
// values pass through xml_escape, which copies only when something needs escaping.
#pragma once

#include <string>
#include <string_view>

#include "io/xml/xml_reader.h"

namespace zorv::io {

// Escapes the five markup characters and TAB/LF/CR as references; removes other
// controls and U+FFFE/U+FFFF, which XML 1.0 cannot carry. Same view when untouched.
XmlText xml_escape(std::string_view text);

// Escapes only "&", "<" and ">". Same view when none occurs.
XmlText xml_escape_text(std::string_view text);

}  // namespace zorv::io
