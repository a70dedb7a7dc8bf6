// Writing the worksheet elements of a sheet's print and view settings: the
// page-setup group after the cell data, the details of the sheet view, and the
// outline and page flags of the sheet properties.
#pragma once

#include <optional>
#include <string>

#include "sheet/column/sheet.h"

namespace zorv::io {

// printOptions, pageMargins, pageSetup, headerFooter, rowBreaks and colBreaks,
// in that order, each only when the sheet has it.
// `printer_settings_id` is the id under which the sheet's relationships part
// now reaches the kept printer settings, when they are written.
void write_page_setup_group(std::string& out, const sheet::PageSetup& setup,
                            const std::optional<std::string>& printer_settings_id = std::nullopt);

// The sheetView attributes beyond workbookViewId and tabSelected (leading space
// included), empty for default settings.
std::string sheet_view_attrs(const sheet::SheetViewSettings& view);

// The children of the sheet view after a frozen pane (or the split pane when
// nothing is frozen): the selections whose pane exists.
std::string sheet_view_children(const sheet::SheetViewSettings& view, bool rows_split, bool cols_split);
// The split pane element when nothing is frozen; empty without a split.
std::string split_pane_xml(const sheet::SheetViewSettings& view);

// The outlinePr and pageSetUpPr children of sheetPr, empty when all are default.
std::string sheet_pr_settings_xml(const sheet::Sheet& sheet);

// Extra sheetFormatPr attributes (leading space included).
std::string sheet_format_flags(const sheet::SheetOutlineFormat& format);

}  // namespace zorv::io
