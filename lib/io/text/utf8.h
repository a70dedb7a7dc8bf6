// UTF-8 helpers shared by the file layer: validation and lossy decoding, in which
// each invalid sequence becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sheet/value/unicode_classes.h"

namespace zorv::io {

// Length of the longest valid UTF-8 prefix of bytes.
std::size_t utf8_valid_prefix(std::span<const std::uint8_t> bytes);

// True when the whole text is valid UTF-8.
inline bool utf8_valid(std::string_view text) {
    return utf8_valid_prefix(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) == text.size();
}

// True when the bytes are valid UTF-8, or valid up to a multi-byte sequence cut by the end.
bool utf8_valid_or_cut(std::span<const std::uint8_t> bytes);

std::string utf8_lossy(std::span<const std::uint8_t> bytes);
inline std::string utf8_lossy(std::string_view text) {
    return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// One encoder of code points for every layer (defined beside the engine's decoder).
using sheet::utf8_append;

// The UTF-16 code units of a text, each invalid UTF-8 sequence as one U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace zorv::io
