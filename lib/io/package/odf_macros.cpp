// Macro libraries of ODF packages live below "Basic/" and "Scripts/"; they are
// kept whole, in directory order, so a save writes them back unchanged.
#include "io/package/odf_macros.h"

namespace zorv::io {

std::vector<OdfKeptFile> collect_odf_macro_entries(const ZipArchive& archive) {
    std::vector<OdfKeptFile> files;
    for (const ZipEntry& entry : archive.entries) {
        const std::string& name = entry.name;
        const bool under = (name.starts_with("Basic/") && name.size() > 6) ||
                           (name.starts_with("Scripts/") && name.size() > 8);
        if (!under || name.ends_with("/")) continue;
        auto data = zip_read_entry(archive, name);
        if (!data.ok()) continue;
        OdfKeptFile file;
        file.name = name;
        file.media_type = name.ends_with(".xml") ? "text/xml" : "";
        file.data = std::make_shared<const Bytes>(std::move(data).value());
        file.kind = kOdfKeptMacroFile;
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace zorv::io
