// The attribute names of protection elements, shared by reader and writer:
// the allowed actions of sheetProtection (an attribute that is true locks its
// action) and the prefixed names of the password verifiers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/column/sheet.h"

namespace zorv::io {

struct ProtectionAction {
    std::uint16_t bit;
    const char* name;
    bool allowed_when_absent;  // the schema's default for a missing attribute
};

// In allowance bit order, which is also the order they are written in.
inline constexpr ProtectionAction kProtectionActions[] = {
    {sheet::AllowSelectLockedCells, "selectLockedCells", true},
    {sheet::AllowSelectUnlockedCells, "selectUnlockedCells", true},
    {sheet::AllowFormatCells, "formatCells", false},
    {sheet::AllowFormatColumns, "formatColumns", false},
    {sheet::AllowFormatRows, "formatRows", false},
    {sheet::AllowInsertColumns, "insertColumns", false},
    {sheet::AllowInsertRows, "insertRows", false},
    {sheet::AllowInsertHyperlinks, "insertHyperlinks", false},
    {sheet::AllowDeleteColumns, "deleteColumns", false},
    {sheet::AllowDeleteRows, "deleteRows", false},
    {sheet::AllowSort, "sort", false},
    {sheet::AllowAutoFilter, "autoFilter", false},
    {sheet::AllowPivotTables, "pivotTables", false},
    {sheet::AllowObjects, "objects", true},
    {sheet::AllowScenarios, "scenarios", true},
};

// The attribute name under a prefix: the name itself without one, else the
// prefix and the name with its first letter upper-cased (workbookPassword).
inline std::string prefixed_attr_name(std::string_view prefix, std::string_view name) {
    std::string out(prefix);
    if (prefix.empty() || name.empty()) return out.append(name);
    out += static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 'a' + 'A' : name[0]);
    out.append(name.substr(1));
    return out;
}

}  // namespace zorv::io
