// The record of one defined name (a named formula or reference, workbook-wide
// or local to one sheet). The operations on names are in names.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

struct DefinedName {
    std::string name;                  // as typed; compared ignoring ASCII case
    std::string comment;
    std::optional<std::string> scope;  // none = workbook; else the sheet's name
    std::shared_ptr<const FormulaExpr> formula;  // never null; no base cell
    bool hidden = false;
};

// All five fields equal (formulas by structure).
bool operator==(const DefinedName& a, const DefinedName& b);

}  // namespace zorv::sheet
