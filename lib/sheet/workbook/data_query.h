// A data query of the workbook, as far as the cell services read it: the table
// its results fill, when it fills one.
#pragma once

#include <optional>
#include <string>

namespace zorv::sheet {

struct DataQuery {
    std::optional<std::string> table_name;
};

}  // namespace zorv::sheet
