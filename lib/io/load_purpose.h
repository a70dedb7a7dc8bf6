// What a workbook is opened for. One that is only read (printed, looked up)
// needs no dependency graph for later edits, so its reader leaves it out.
#pragma once

#include <cstdint>

namespace zorv::io {

enum class LoadPurpose : std::uint8_t { Edit, ReadOnly };

}  // namespace zorv::io
