// CRC-32 through libdeflate, which folds the data with carry-less multiplies
// where the processor has them (many times the speed of table lookups; the
// ZIP reader checks every inflated byte of a package).
#include "io/zip/crc32.h"

#include <libdeflate.h>

namespace zorv::io {

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> data) {
    return libdeflate_crc32(crc, data.data(), data.size());
}

}  // namespace zorv::io
