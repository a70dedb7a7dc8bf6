// What a workbook is opened for. One opened to look up some cells is neither
// recalculated on load nor given a dependency graph for later edits: the
// caller brings the cells it shows up to date with sheet::recalc_for_lookup
// and never edits it.
#pragma once

#include <cstdint>

namespace zorv::io {

enum class LoadPurpose : std::uint8_t { Edit, Lookup };

}  // namespace zorv::io
