// CRC-32 of ISO-HDLC / IEEE 802.3 (the ZIP checksum).
#pragma once

#include <cstdint>
#include <span>

namespace zorv::io {

// Continues a CRC: start with crc = 0; the check value of "123456789" is CBF43926.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace zorv::io
