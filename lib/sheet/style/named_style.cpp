// Named cell styles made from a cell's format.
#include "sheet/style/named_style.h"

#include <utility>

namespace zorv::sheet {

NamedCellStyle named_style_from_format(std::string name, const CellStyle& format) {
    NamedCellStyle named;
    named.style = format;
    named.style.style_name = nullptr;
    named.name = make_shared_text(std::move(name));
    named.builtin_id = std::nullopt;
    named.parts_mask = StylePartsAll;
    return named;
}

}  // namespace zorv::sheet
