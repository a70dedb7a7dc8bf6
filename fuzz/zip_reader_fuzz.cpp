// The ZIP reader on arbitrary bytes: the central directory, then every entry's
// content through the inflater and its budget.
#include <cstddef>
#include <cstdint>
#include <span>

#include "io/zip/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = zorv::io::zip_read_archive(std::span(data, size));
    if (!archive) return 0;
    std::size_t read = 0;
    for (const zorv::io::ZipEntry& entry : archive->entries) {
        if (++read > 64) break;
        (void)zorv::io::zip_read_entry(*archive, entry.name);
    }
    return 0;
}
