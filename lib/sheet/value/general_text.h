// The General-style text of a number: how the engine writes a number that has
// no number format (ten significant digits, scientific outside 1e-9..1e11).
#pragma once

#include <string>

namespace zorv::sheet {

// "#NUM!" for NaN and infinities; every "." replaced by `decimal`.
std::string number_to_general_text(double x, char decimal = '.');

}  // namespace zorv::sheet
