// A named cell style of the workbook ("Normal", "Heading 1", a user's own):
// a format record, its name, an optional built-in id and the parts of the
// format that applying the style sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sheet/style/cell_style.h"

namespace zorv::sheet {

struct NamedCellStyle {
    CellStyle style;
    SharedText name;
    std::optional<uint16_t> builtin_id;  // 0 is Normal
    uint8_t parts_mask = StylePartsAll;  // the StylePart bits
};

// A new user style from a cell's format: `style_name` cleared, no built-in
// id, every part included.
NamedCellStyle named_style_from_format(std::string name, const CellStyle& format);

}  // namespace zorv::sheet
