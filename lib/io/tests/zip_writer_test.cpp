// The ZIP writer: its output is read back by zlib, by our reader and, where it is
// installed, by Info-ZIP's unzip as an independent check.
#include "io/zip/zip_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <zlib.h>

#include "io/tests/support/temp_dir.h"
#include "io/zip/crc32.h"
#include "io/zip/deflate.h"

namespace zorv::io {
namespace {

std::uint16_t u16_at(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) { return u16_at(b, at) | std::uint32_t(u16_at(b, at + 2)) << 16; }

Bytes inflate_raw(std::span<const std::uint8_t> in, std::size_t expected) {
    Bytes out(expected + 16);
    z_stream zs{};
    inflateInit2(&zs, -15);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    inflateEnd(&zs);
    return out;
}

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes text_bytes(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>("<row r=\"1\"><c>42</c></row>\n"[i % 27]);
    return b;
}

// Runs `unzip -tqq` on the package when the tool is present; true when it is absent.
bool independent_unzip_accepts(const Bytes& package) {
    if (!std::filesystem::exists("/usr/bin/unzip")) return true;
    test_support::TempDir temp("zorv-zip-writer");
    const auto path = temp / "package.zip";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(package.data()), package.size());
    return std::system(("/usr/bin/unzip -tqq '" + path.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

TEST(ZipWriter, Crc32MatchesTheCheckValueAndZlib) {
    const std::string digits = "123456789";
    EXPECT_EQ(crc32_update(0, std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size())), 0xCBF43926u);
    const Bytes data = random_bytes(1000003, 7);
    EXPECT_EQ(crc32_update(0, data), static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
}

TEST(ZipWriter, WritesPackagesOtherReadersAccept) {
    ZipWriter writer;
    const Bytes big = text_bytes(3 * 1048576 + 123);  // parallel pieces on a multi-core machine
    zip_add_entry(writer, "[Content_Types].xml", std::string_view("<Types/>"), true);
    zip_add_entry(writer, "xl/worksheets/sheet1.xml", big, true);
    zip_add_entry(writer, "media/ünïcode.bin", random_bytes(5000, 1), false);
    auto package = zip_finish(std::move(writer));
    ASSERT_TRUE(package.ok());
    EXPECT_TRUE(independent_unzip_accepts(*package));

    auto archive = zip_read_archive(*package);
    ASSERT_TRUE(archive.ok()) << archive.message();
    ASSERT_EQ(archive->entries.size(), 3u);
    EXPECT_EQ(archive->entries[1].method, 8);
    EXPECT_EQ(zip_read_entry(*archive, "xl/worksheets/sheet1.xml").value(), big);
    EXPECT_EQ(zip_read_entry(*archive, "media/ünïcode.bin").value(), random_bytes(5000, 1));
    EXPECT_EQ(u16_at(*package, 6), 0x0800);   // UTF-8 names, no data descriptor
    EXPECT_EQ(u16_at(*package, 12), 0x0021);  // 1 January 1980
}

TEST(ZipWriter, ChoosesStoredOrDeflatedBySizeAndFlag) {
    struct Case { std::size_t size; bool compress; bool random; std::uint16_t method; };
    const Case cases[] = {
        {0, true, false, 0}, {64, true, false, 0}, {65, true, false, 8}, {5000, false, false, 0},
        {5000, true, true, 8},  // incompressible data is still deflated, a little larger
    };
    for (const Case& c : cases) {
        ZipWriter writer;
        const Bytes data = c.random ? random_bytes(c.size, 3) : text_bytes(c.size);
        zip_add_entry(writer, "part.bin", data, c.compress);
        const Bytes package = zip_finish(std::move(writer)).value();
        EXPECT_EQ(u16_at(package, 8), c.method) << c.size;
        EXPECT_EQ(u32_at(package, 14), static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
        EXPECT_EQ(u32_at(package, 22), c.size);
        if (c.random) {
            EXPECT_GT(u32_at(package, 18), c.size);
        }
        auto archive = zip_read_archive(package);
        ASSERT_TRUE(archive.ok());
        EXPECT_EQ(zip_read_entry(*archive, "part.bin").value(), data);
    }
}

TEST(ZipWriter, ParallelPiecesJoinIntoOneStream) {
    const Bytes data = text_bytes(2 * 1048576 + 1);
    const auto pieces = deflate_raw_pieces(data, 2);
    ASSERT_EQ(pieces.size(), 3u);
    const Bytes sync = {0x00, 0x00, 0xFF, 0xFF};
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(std::equal(sync.begin(), sync.end(), pieces[i].end() - 4)) << i;
    Bytes joined;
    for (const auto& p : pieces) joined.insert(joined.end(), p.begin(), p.end());
    EXPECT_EQ(inflate_raw(joined, data.size()), data);
    const Bytes exactly_two = text_bytes(2 * 1048576);
    EXPECT_EQ(inflate_raw(deflate_raw(exactly_two), exactly_two.size()), exactly_two);
}

TEST(ZipWriter, ALaterPartOfTheSameNameReplacesTheEarlierOne) {
    ZipWriter writer;
    zip_add_entry(writer, "a.xml", std::string_view("keep me"), false);
    zip_add_entry(writer, "Ä/Part.xml", std::string_view("OLD-COPY"), false);
    zip_add_entry(writer, "z.xml", std::string_view("last"), false);
    zip_add_entry(writer, "ä/part.XML", std::string_view("new copy"), false);
    const Bytes package = zip_finish(std::move(writer)).value();
    const std::string raw(package.begin(), package.end());
    EXPECT_EQ(raw.find("OLD-COPY"), std::string::npos);  // the replaced bytes are not in the file
    EXPECT_TRUE(independent_unzip_accepts(package));
    auto archive = zip_read_archive(package);
    ASSERT_TRUE(archive.ok());
    ASSERT_EQ(archive->entries.size(), 3u);
    EXPECT_EQ(archive->entries[2].name, "ä/part.XML");
    for (const auto& [name, content] : {std::pair{"a.xml", "keep me"}, {"z.xml", "last"}, {"ä/part.XML", "new copy"}}) {
        auto bytes = zip_read_entry(*archive, name);
        ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.message();
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
    }
}

TEST(ZipWriter, WritesZip64EndRecordsFrom65535Parts) {
    for (const std::size_t count : {65534u, 65535u}) {
        ZipWriter writer;
        for (std::size_t i = 0; i < count; ++i) zip_add_entry(writer, "p" + std::to_string(i), std::string_view("x"), false);
        const Bytes package = zip_finish(std::move(writer)).value();
        const std::size_t end = package.size() - 22;
        const bool zip64 = count == 65535;
        EXPECT_EQ(u16_at(package, end + 10), zip64 ? 0xFFFF : count);
        EXPECT_EQ(u32_at(package, end + 16) == 0xFFFFFFFFu, zip64);
        EXPECT_EQ(u32_at(package, end - 20) == 0x07064B50u, zip64);
        auto archive = zip_read_archive(package);
        ASSERT_TRUE(archive.ok());
        EXPECT_EQ(archive->entries.size(), count);
    }
}

TEST(ZipWriter, RefusesANameLongerThanTheFormatAllows) {
    ZipWriter writer;
    zip_add_entry(writer, std::string(65536, 'n'), std::string_view("x"), false);
    auto package = zip_finish(std::move(writer));
    ASSERT_FALSE(package.ok());
    EXPECT_NE(package.message().find("part name too long"), std::string::npos);
}

}  // namespace
}  // namespace zorv::io
