// Writing back what an opened package held beyond the model: kept parts byte
// for byte, the relationships that lead to them under new ids, the workbook
// part's kept elements relinked to those ids, and the macro project with its
// signature and ribbon parts.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/zip/zip_writer.h"
#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Texts the kept sections hand to the package assembly, already escaped.
struct KeptWriteTexts {
    std::vector<std::string> sheet_rels;  // per sheet: Relationship elements of its relationships part
    std::string workbook_rels;            // kept workbook relationships (rIdK{n})
    std::string package_rels;             // kept package relationships (rIdKP{n})
    std::string overrides;                // overrides of the kept parts written
    std::string workbook_elements;        // <pivotCaches>…</pivotCaches><extLst>…</extLst>, relinked
    std::set<std::string> written;        // names of the parts added to the archive
};

// Decides which kept parts are written again, adds them to the archive and
// gives the texts that refer to them.
KeptWriteTexts write_kept_package(ZipWriter& zip, const sheet::Workbook& workbook);

struct MacroWriteTexts {
    std::string overrides;
    std::string workbook_rels;  // rIdVBA
    std::string package_rels;   // rIdUI{i}
};

// The macro project (only when macro_enabled) with the parts related to it,
// and the ribbon customisation parts; a part whose name is in `written` is
// not added twice (a picture a ribbon shares with a kept part).
MacroWriteTexts write_macro_parts(ZipWriter& zip, const sheet::KeptPackage& kept, bool macro_enabled,
                                  const std::set<std::string>& written = {});

// The relationship id under which a kept relationship of the sheet, read with
// `id_as_read`, is written in the sheet's relationships part; nothing when it
// is not written. Lets an element of the worksheet (a page setup's printer
// settings) point at the kept part.
std::optional<std::string> kept_sheet_relationship_new_id(const sheet::Sheet& sheet, std::string_view id_as_read);

// Every relationship-id attribute of a kept fragment (prefix "r" and any
// prefix the fragment binds to the relationships namespace) rewritten through
// the map; nothing when one of them has no new id.
std::optional<std::string> remap_kept_relationship_ids(std::string_view fragment,
                                                       const std::map<std::string, std::string>& id_map);

}  // namespace zorv::io
