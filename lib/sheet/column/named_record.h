// Lookup of a named record (a table, a picture, a field) by a name typed in
// any ASCII case: names compare byte for byte after folding A-Z only, so
// "É" and "é" stay different.
#pragma once

#include <string_view>
#include <vector>

#include "sheet/value/ascii_text.h"

namespace zorv::sheet {

// The first record whose `name` equals `name` ignoring ASCII case, or null.
template <typename Record>
const Record* find_named_record_ci(const std::vector<Record>& records, std::string_view name) {
    for (const Record& record : records) {
        if (ascii_eq_nocase(std::string_view(record.name), name)) return &record;
    }
    return nullptr;
}

}  // namespace zorv::sheet
