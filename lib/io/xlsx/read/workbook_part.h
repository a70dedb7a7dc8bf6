// The workbook part xl/workbook.xml: settings, defined names, the accepted
// worksheets in order, custom workbook views; and the installing of the
// collected defined names once every sheet exists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

struct XlsxSheetEntry {
    std::string name;
    std::string part;  // package path of the worksheet part
    bool hidden = false;
};

struct XlsxDefinedName {
    std::optional<std::uint64_t> local_sheet;
    std::string name;
    std::string formula;
    std::string comment;
    bool hidden = false;
};

struct XlsxPrintName {
    std::optional<std::uint64_t> local_sheet;
    std::string name;
    std::string formula;
};

struct XlsxChartName {
    std::string name;
    std::string formula;
};

inline constexpr std::size_t kMaxDefinedNames = 10'000;

struct WorkbookPartRead {
    std::vector<XlsxSheetEntry> sheets;
    std::vector<XlsxDefinedName> names;
    std::vector<XlsxPrintName> print_names;
    std::vector<XlsxChartName> chart_names;
    std::optional<std::string> code_name;
    bool read_only_recommended = false;
};

// First pass: settings go into the workbook; error "the workbook has no sheets".
Result<WorkbookPartRead> read_workbook_part(std::string_view text,
                                            const std::map<std::string, std::string>& rel_targets,
                                            sheet::Workbook& workbook);

// One sheet per entry (hidden ones hidden; all hidden: the first shown).
void create_workbook_sheets(sheet::Workbook& workbook, const std::vector<XlsxSheetEntry>& entries);

struct XlsxCustomWorkbookView {
    std::string name;
    std::string guid;
    std::string active_sheet;
};
std::vector<XlsxCustomWorkbookView> read_custom_workbook_views(std::string_view text,
                                                               const std::vector<XlsxSheetEntry>& entries);

// Installs general names after the sheets exist: solver names left out, a name
// scoped to a missing sheet dropped, formula parsed (comma lists as unions,
// unparsable text kept as one name node).
void install_defined_names(sheet::Workbook& workbook, const std::vector<XlsxDefinedName>& names);

}  // namespace zorv::io
