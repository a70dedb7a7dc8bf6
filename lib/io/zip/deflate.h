// Raw DEFLATE (RFC 1951, no zlib wrapper) at level 6, in one stream or in
// independent 1 MiB pieces whose concatenation is one valid stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorv::io {

inline constexpr std::size_t kDeflatePieceBytes = 1048576;

// One stream ending with the final block.
std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> data);

// Pieces of 1 MiB deflated on `threads` workers: every piece but the last ends with a
// sync flush (00 00 FF FF), the last with the final block. In piece order.
std::vector<std::vector<std::uint8_t>> deflate_raw_pieces(std::span<const std::uint8_t> data, unsigned threads);

}  // namespace zorv::io
