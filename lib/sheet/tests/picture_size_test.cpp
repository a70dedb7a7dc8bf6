// Pixel sizes read from picture headers: real files of each format made by
// an independent program, and damaged or cut-short headers that must give
// nothing instead of reading past the bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheet/column/picture_size.h"

namespace zorv::sheet {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/pictures/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PictureSize, RealFilesOfEachFormat) {
    struct Case {
        const char* file;
        PixelSize size;
    };
    const Case cases[] = {
        {"picture_3x2.png", {3, 2}},           {"picture_5x4.jpg", {5, 4}},
        {"picture_6x7.progressive.jpg", {6, 7}}, {"picture_7x3.gif", {7, 3}},
        {"picture_2x9.bmp", {2, 9}},           {"picture_11x5.webp", {11, 5}},
        {"picture_9x13.lossless.webp", {9, 13}}, {"picture_4x6_alpha.webp", {4, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(image_pixel_size(fixture(c.file)), c.size) << c.file;
}

TEST(PictureSize, EveryCutShortHeaderGivesNothingOrTheSize) {
    // Each prefix of each file either gives nothing or the right size (once
    // the header is complete): never a wrong size, never a read beyond the end.
    for (const char* name : {"picture_3x2.png", "picture_5x4.jpg", "picture_7x3.gif", "picture_2x9.bmp",
                             "picture_11x5.webp", "picture_9x13.lossless.webp", "picture_4x6_alpha.webp"}) {
        const std::vector<std::uint8_t> bytes = fixture(name);
        const auto full = image_pixel_size(bytes);
        ASSERT_TRUE(full) << name;
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const auto got = image_pixel_size(prefix);
            if (got) {
                EXPECT_EQ(got, full) << name << " cut at " << n;
            }
        }
    }
}

TEST(PictureSize, UnknownAndDamagedHeaders) {
    auto bytes = [](std::initializer_list<int> values) {
        std::vector<std::uint8_t> out;
        for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
        return out;
    };
    std::vector<std::uint8_t> png = fixture("picture_3x2.png");
    png[19] = 0;  // width 0
    png[18] = 0;
    png[17] = 0;
    png[16] = 0;
    std::vector<std::uint8_t> jpeg_zero_length = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0});
    std::vector<std::uint8_t> jpeg_scan_first = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> jpeg_no_marker = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0x12, 0x34});
    std::vector<std::uint8_t> jpeg_fill = bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xC0, 0x00, 0x11, 8, 0x00, 0x02, 0x00, 0x03});
    const std::vector<std::uint8_t> cases[] = {
        {}, bytes({'h', 'e', 'l', 'l', 'o'}), png, jpeg_zero_length, jpeg_scan_first, jpeg_no_marker,
    };
    for (const auto& c : cases) EXPECT_EQ(image_pixel_size(c), std::nullopt) << c.size();
    // Fill bytes before a frame marker are skipped.
    EXPECT_EQ(image_pixel_size(jpeg_fill), (PixelSize{3, 2}));
}

}  // namespace
}  // namespace zorv::sheet
