// The ZIP reader against archives made by Python's zipfile and Info-ZIP (fixtures)
// and small hand-built archives for damaged headers and limits.
#include "io/zip/zip_reader.h"

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <zlib.h>

namespace zorv::io {
namespace {

Bytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

void put16(Bytes& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(Bytes& out, std::uint32_t v) { put16(out, std::uint16_t(v)); put16(out, std::uint16_t(v >> 16)); }
void put64(Bytes& out, std::uint64_t v) { put32(out, std::uint32_t(v)); put32(out, std::uint32_t(v >> 32)); }

// A stored-entry archive written by hand with zlib's CRC, for headers the fixtures cannot hold.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint32_t central_comp = 0xFFFFFFFE;  // 0xFFFFFFFE: use the real size
    std::uint32_t central_uncomp = 0xFFFFFFFE;
    Bytes extra = {};
};

Bytes build_zip(const std::vector<RawEntry>& entries) {
    Bytes out, central;
    for (const RawEntry& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        put32(out, 0x04034B50); put16(out, 20); put16(out, 0); put16(out, 0); put32(out, 0);
        put32(out, crc); put32(out, std::uint32_t(e.data.size())); put32(out, std::uint32_t(e.data.size()));
        put16(out, std::uint16_t(e.name.size())); put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        put32(central, 0x02014B50); put16(central, 20); put16(central, 20); put16(central, 0); put16(central, 0);
        put32(central, 0); put32(central, crc);
        put32(central, e.central_comp == 0xFFFFFFFE ? std::uint32_t(e.data.size()) : e.central_comp);
        put32(central, e.central_uncomp == 0xFFFFFFFE ? std::uint32_t(e.data.size()) : e.central_uncomp);
        put16(central, std::uint16_t(e.name.size())); put16(central, std::uint16_t(e.extra.size())); put16(central, 0);
        put16(central, 0); put16(central, 0); put32(central, 0); put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
        central.insert(central.end(), e.extra.begin(), e.extra.end());
    }
    const std::uint32_t dir_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50); put16(out, 0); put16(out, 0); put16(out, std::uint16_t(entries.size()));
    put16(out, std::uint16_t(entries.size())); put32(out, std::uint32_t(central.size())); put32(out, dir_offset);
    put16(out, 0);
    return out;
}

Bytes eocd(std::uint16_t count, std::uint32_t dir_offset) {
    Bytes out;
    put32(out, 0x06054B50); put16(out, 0); put16(out, 0); put16(out, count); put16(out, count);
    put32(out, 0); put32(out, dir_offset); put16(out, 0);
    return out;
}

TEST(ZipReader, ReadsPartsOfARealPackage) {
    const Bytes file = read_fixture("basic.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok()) << archive.message();
    ASSERT_EQ(archive->entries.size(), 9u);
    EXPECT_EQ(archive->entries[3].name, "Dir/Part.xml");

    struct Case { const char* name; std::string content; };
    const Case cases[] = {
        {"docs/readme.txt", "stored text"},
        {"/dir/part.xml", "<part/>"},          // backslash turned into "/", then found ignoring case
        {"Dir/Part.xml", "<part/>"},
        {"DUP.TXT", "first"},                   // of two records with one name the first wins
        {"xl/workbook.xml", "<workbook>" + [] { std::string s; for (int i = 0; i < 200; ++i) s += "<sheet/>"; return s; }() + "</workbook>"},
    };
    for (const Case& c : cases) {
        auto bytes = zip_read_entry(*archive, c.name);
        ASSERT_TRUE(bytes.ok()) << c.name << ": " << bytes.message();
        EXPECT_EQ(as_text(*bytes), c.content) << c.name;
    }

    EXPECT_EQ(zip_read_text(*archive, "text/bom.txt").value(), "hello");
    EXPECT_EQ(zip_read_text(*archive, "text/plain.txt").value(), "hello");
    EXPECT_EQ(zip_read_text(*archive, "text/ffe.txt").value(), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
    EXPECT_EQ(zip_read_entry(*archive, "//nope.xml").message(), "missing part 'nope.xml' in package");
}

TEST(ZipReader, StreamsAPartInChunksAsItInflates) {
    const Bytes file = read_fixture("basic.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    std::string streamed;
    ASSERT_TRUE(zip_stream_entry(*archive, "xl/workbook.xml", [&](std::span<const std::uint8_t> chunk) {
        streamed.append(chunk.begin(), chunk.end());
    }).ok());
    EXPECT_EQ(streamed, as_text(zip_read_entry(*archive, "xl/workbook.xml").value()));

    // A stored part of 2.5 MiB arrives in slices of at most 1 MiB.
    const Bytes big = build_zip({{"big.bin", std::string(2621440, 'x')}});
    auto big_archive = zip_read_archive(big);
    ASSERT_TRUE(big_archive.ok());
    std::vector<std::size_t> sizes;
    ASSERT_TRUE(zip_stream_entry(*big_archive, "big.bin", [&](std::span<const std::uint8_t> chunk) {
        sizes.push_back(chunk.size());
    }).ok());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1048576, 1048576, 524288}));
}

TEST(ZipReader, OpensZip64EndRecords) {
    const Bytes file = read_fixture("zip64.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok()) << archive.message();
    EXPECT_EQ(zip_read_text(*archive, "z64.txt").value(), "zip64 fixture\n");
}

TEST(ZipReader, RefusesFilesThatAreNoPackageOrAreCut) {
    const Bytes basic = read_fixture("basic.zip");
    Bytes with_comment = basic;
    with_comment[with_comment.size() - 2] = 0xFF;  // comment length 65,535
    with_comment[with_comment.size() - 1] = 0xFF;
    with_comment.resize(with_comment.size() + 65535, 'c');
    Bytes no_eocd(70000, 0);

    struct Case { const char* what; Bytes bytes; const char* error; };
    const Case cases[] = {
        {"21 bytes", Bytes(21, 0), "not a valid ZIP file"},
        {"plain text", read_fixture("not_a_zip.txt"), "not a valid ZIP file"},
        {"no end record in the last 65,557 bytes", no_eocd, "not a valid ZIP file"},
        {"cut in half", Bytes(basic.begin(), basic.begin() + basic.size() / 2), "not a valid ZIP file"},
        {"directory past the end", [] { Bytes b(30, 'x'); Bytes e = eocd(1, 1000); b.insert(b.end(), e.begin(), e.end()); return b; }(), "truncated ZIP"},
        {"directory at other bytes", [] { Bytes b(30, 'x'); Bytes e = eocd(1, 0); b.insert(b.end(), e.begin(), e.end()); return b; }(), "corrupt ZIP directory"},
        {"end record with a long comment", with_comment, nullptr},
        {"zero entries, offset anywhere", eocd(0, 999999), nullptr},
    };
    for (const Case& c : cases) {
        auto archive = zip_read_archive(c.bytes);
        if (c.error) {
            ASSERT_FALSE(archive.ok()) << c.what;
            EXPECT_EQ(archive.message(), c.error) << c.what;
        } else {
            EXPECT_TRUE(archive.ok()) << c.what << ": " << archive.message();
        }
    }
}

TEST(ZipReader, ReadsNoMoreRecordsThanTheFileCanHold) {
    // 21 empty central records, padding, and an end record claiming 65,535 entries: 1,000 bytes.
    Bytes file;
    for (int i = 0; i < 21; ++i) {
        put32(file, 0x02014B50);
        file.resize(file.size() + 42, 0);
    }
    file.resize(978, 0);
    const Bytes end = eocd(65535, 0);
    file.insert(file.end(), end.begin(), end.end());
    ASSERT_EQ(file.size(), 1000u);
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok()) << archive.message();
    EXPECT_EQ(archive->entries.size(), 21u);
}

TEST(ZipReader, HandlesOddNamesAndZip64Extras) {
    Bytes only_uncompressed;  // ZIP64 block with the uncompressed size only
    put16(only_uncompressed, 1); put16(only_uncompressed, 8); put64(only_uncompressed, 5);
    const Bytes file = build_zip({
        {"bad\xFFname.txt", "abc"},
        {"big.bin", "hello", 0xFFFFFFFF, 0xFFFFFFFF, only_uncompressed},
    });
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok()) << archive.message();
    EXPECT_EQ(archive->entries[0].name, "bad\xEF\xBF\xBDname.txt");
    EXPECT_EQ(archive->entries[1].uncompressed_size, 5u);
    EXPECT_EQ(archive->entries[1].compressed_size, 0xFFFFFFFFu);
    EXPECT_EQ(zip_read_entry(*archive, "big.bin").message(), "truncated ZIP");
}

TEST(ZipReader, ReportsCorruptAndUnsupportedParts) {
    const Bytes bad = read_fixture("bad_crc.zip");
    auto archive = zip_read_archive(bad);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(zip_read_entry(*archive, "data.txt").message(), "corrupt part 'data.txt' in package (checksum mismatch)");
    EXPECT_EQ(zip_read_entry(*archive, "stored.txt").message(), "corrupt part 'stored.txt' in package (checksum mismatch)");
    EXPECT_TRUE(zip_read_entry(*archive, "good.txt").ok());
    const Status streamed = zip_stream_entry(*archive, "data.txt", [](std::span<const std::uint8_t>) {});
    ASSERT_FALSE(streamed.ok());
    EXPECT_EQ(streamed.message(), "corrupt part 'data.txt' in package (checksum mismatch)");

    const Bytes m12 = read_fixture("method12.zip");
    auto packed = zip_read_archive(m12);
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ(zip_read_entry(*packed, "packed.bin").message(), "unsupported ZIP compression method (12)");
    EXPECT_EQ(zip_stream_entry(*packed, "packed.bin", [](auto) {}).message(), "unsupported ZIP compression method (12)");

    // A local header that is not one.
    Bytes broken = build_zip({{"a.txt", "abc"}});
    broken[0] = 'X';
    auto broken_archive = zip_read_archive(broken);
    ASSERT_TRUE(broken_archive.ok());
    EXPECT_EQ(zip_read_entry(*broken_archive, "a.txt").message(), "corrupt ZIP header");
}

TEST(ZipReader, StopsABombAtTheSharedBudget) {
    // bomb.bin declares 1 KB and inflates to 50 MB; the budget left allows 4 MiB.
    const Bytes file = read_fixture("bomb.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    archive->budget->remaining = 4 * 1048576;
    EXPECT_EQ(zip_read_entry(*archive, "bomb.bin").message(), "could not decompress 'bomb.bin'");
    EXPECT_LT(archive->budget->remaining.load(), 4u * 1048576);

    archive->budget->remaining = 4 * 1048576;
    std::size_t streamed = 0;
    EXPECT_EQ(zip_stream_entry(*archive, "bomb.bin", [&](auto chunk) { streamed += chunk.size(); }).message(),
              "could not decompress 'bomb.bin'");
    EXPECT_LE(streamed, 4u * 1048576);
}

TEST(ZipReader, ExhaustedBudgetRefusesFurtherReads) {
    const Bytes file = read_fixture("basic.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    archive->budget->remaining = 5;
    EXPECT_EQ(zip_read_entry(*archive, "docs/readme.txt").message(), "ZIP package too large");
    EXPECT_EQ(archive->budget->remaining.load(), 0u);
    EXPECT_EQ(zip_read_entry(*archive, "xl/workbook.xml").message(), "could not decompress 'xl/workbook.xml'");
}

TEST(ZipReader, ArchivesOfOneThreadShareTheirBudgetWhileAlive) {
    const Bytes file = read_fixture("basic.zip");
    auto first = zip_read_archive(file);
    auto second = zip_read_archive(file);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->budget, second->budget);

    std::shared_ptr<DecompressionBudget> other_thread;
    std::thread([&] { other_thread = zip_read_archive(file).value().budget; }).join();
    EXPECT_NE(other_thread, first->budget);

    const DecompressionBudget* old = first->budget.get();
    first->budget->remaining = 0;
    { auto drop1 = std::move(first).value(); auto drop2 = std::move(second).value(); }
    auto fresh = zip_read_archive(file);
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh->budget->remaining.load(), kDecompressionBudgetBytes);
    (void)old;
}

TEST(ZipReader, CachedReadsShareBytesWhileTheCacheIsOn) {
    const Bytes file = read_fixture("basic.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    EXPECT_NE(zip_read_entry_cached(*archive, "docs/readme.txt").value(),
              zip_read_entry_cached(*archive, "docs/readme.txt").value());
    {
        ZipPartCacheScope cache;
        const SharedBytes a = zip_read_entry_cached(*archive, "docs/readme.txt").value();
        EXPECT_EQ(a, zip_read_entry_cached(*archive, "docs/readme.txt").value());
        EXPECT_EQ(as_text(*a), "stored text");
        EXPECT_FALSE(zip_read_entry_cached(*archive, "missing.txt").has_value());
    }
}

TEST(ZipReader, SortsByContentLengthStably) {
    const Bytes file = read_fixture("basic.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    std::vector<std::string> names = {"xl/workbook.xml", "missing", "text/plain.txt", "docs/readme.txt", "dup.txt"};
    sort_by_content_length(*archive, names, [](const std::string& n) { return n; });
    EXPECT_EQ(names, (std::vector<std::string>{"missing", "text/plain.txt", "dup.txt", "docs/readme.txt", "xl/workbook.xml"}));
}

}  // namespace
}  // namespace zorv::io
