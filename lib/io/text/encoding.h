// Text files of unknown origin: choosing their encoding (byte-order marks, a UTF-16
// pattern test, UTF-8 validity, else the best-scoring Western code page) and decoding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorv::io {

enum class TextEncoding : std::uint8_t {
    Utf8 = 0,
    Utf8Bom = 1,
    Utf16Le = 2,
    Utf16Be = 3,
    Windows1252 = 4,
    Ibm850 = 5,
    Latin1 = 6,
    Latin9 = 7,
};

TextEncoding detect_text_encoding(std::span<const std::uint8_t> bytes);

// The text in the given encoding; byte-order marks dropped, invalid input as U+FFFD.
std::string decode_text(TextEncoding encoding, std::span<const std::uint8_t> bytes);

std::string decode_text_auto(std::span<const std::uint8_t> bytes);

inline std::span<const std::uint8_t> as_bytes_view(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zorv::io
