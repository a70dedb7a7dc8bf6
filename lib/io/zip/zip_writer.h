// The in-memory ZIP writer behind every saved package. Parts are written at once
// (local header, name, data); their directory records are built at the end. Large
// parts are deflated on several threads; ZIP64 records only where needed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {

// One part written so far, as its directory record will describe it.
struct ZipWrittenPart {
    std::string name;
    std::uint64_t local_header_offset = 0;
    std::uint64_t record_size = 0;  // local header, name, extra field and data
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;
    std::uint16_t local_version = 20;
};

// A package under construction; consumed by zip_finish. A part added under a name
// already present (ignoring case) replaces the earlier part, whose bytes are removed.
struct ZipWriter {
    Bytes output;
    std::vector<ZipWrittenPart> parts;  // order of addition
    std::unordered_map<std::string, std::size_t> name_map;  // lower-cased name -> position in parts
    std::string refused_name;  // first name too long for the format, reported by zip_finish
};

// Appends a part, deflated when compress is set and it has at least 65 bytes.
void zip_add_entry(ZipWriter& writer, std::string_view name, std::span<const std::uint8_t> data, bool compress);
inline void zip_add_entry(ZipWriter& writer, std::string_view name, std::string_view text, bool compress) {
    zip_add_entry(writer, name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), compress);
}

// Appends the central directory and end records and gives the package bytes.
// Fails only when a part name did not fit the 16-bit name length.
Result<Bytes> zip_finish(ZipWriter writer);

}  // namespace zorv::io
