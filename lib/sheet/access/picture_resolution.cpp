// Picture resolution. Only the headers are read, never the image data; every
// length is checked against the bytes before it is used.
#include "sheet/access/picture_resolution.h"

#include <algorithm>

#include "base/byte_order.h"

namespace zorv::sheet {

namespace {

std::optional<PictureDpi> checked(double horizontal, double vertical) {
    if (!(horizontal >= 1) || !(vertical >= 1)) return std::nullopt;
    return PictureDpi{static_cast<float>(horizontal), static_cast<float>(vertical)};
}

std::optional<PictureDpi> jpeg_dpi(std::span<const std::uint8_t> b) {
    if (b.size() < 20 || b[2] != 0xFF || b[3] != 0xE0) return std::nullopt;
    if (b[6] != 'J' || b[7] != 'F' || b[8] != 'I' || b[9] != 'F' || b[10] != 0) return std::nullopt;
    double scale = 0;
    if (b[13] == 1) scale = 1;
    else if (b[13] == 2) scale = 2.54;  // dots per centimetre
    else return std::nullopt;
    return checked(be16(b, 14) * scale, be16(b, 16) * scale);
}

std::optional<PictureDpi> png_dpi(std::span<const std::uint8_t> b) {
    std::size_t at = 8;
    // Each chunk: length, type, data, checksum. pHYs must come before the image data.
    while (at + 8 <= b.size()) {
        const std::uint64_t length = be32(b, at);
        const std::uint8_t* type = b.data() + at + 4;
        const auto is = [&](const char* name) {
            return type[0] == name[0] && type[1] == name[1] && type[2] == name[2] && type[3] == name[3];
        };
        if (is("IDAT") || is("IEND")) return std::nullopt;
        if (at + 12 + length > b.size()) return std::nullopt;
        if (is("pHYs")) {
            if (length != 9 || b[at + 16] != 1) return std::nullopt;  // unit 1: per metre
            return checked(be32(b, at + 8) * 0.0254, be32(b, at + 12) * 0.0254);
        }
        at += 12 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureDpi> image_dpi(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return jpeg_dpi(bytes);
    if (bytes.size() >= 8 && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) return png_dpi(bytes);
    return std::nullopt;
}

}  // namespace zorv::sheet
