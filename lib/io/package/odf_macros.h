// The macro library files of ODF packages (below "Basic/" and "Scripts/"), which
// the ODF readers keep so their writers can put them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/zip/zip_reader.h"

namespace zorv::io {

inline constexpr std::uint8_t kOdfKeptMacroFile = 2;

// A file of an ODF package kept for writing back.
struct OdfKeptFile {
    std::string name;
    std::string media_type;
    std::string extra;  // filled by the ODF readers for other kinds
    SharedBytes data;
    std::uint8_t kind = 0;
};

std::vector<OdfKeptFile> collect_odf_macro_entries(const ZipArchive& archive);

}  // namespace zorv::io
