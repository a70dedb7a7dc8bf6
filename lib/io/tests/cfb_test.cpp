// The compound-file reader and writer: our files round-trip and keep every layout
// rule of the format (checked by an independent walk of the raw bytes), LibreOffice
// opens what we encrypt, files of another program read, and damaged files (loops,
// cut files, flipped bytes) fail cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "io/cfb/compound_file.h"
#include "io/crypto/ooxml_encrypt.h"
#include "support/temp_dir.h"

namespace zorv::io {
namespace {

CfbBytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return CfbBytes(std::istreambuf_iterator<char>(in), {});
}

CfbBytes pattern(std::size_t size, std::uint8_t seed) {
    CfbBytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

struct Sample {
    std::string path;
    CfbBytes data;
};

std::vector<Sample> samples(bool with_big = true) {
    std::vector<Sample> out = {{"/Small", pattern(100, 1)},
                               {"/Empty", {}},
                               {"/\x06" "DataSpaces/Version", pattern(76, 2)},
                               {"/\x06" "DataSpaces/Deeper/Cutoff", pattern(4096, 3)}};  // the cutoff: a regular stream
    if (with_big) out.push_back({"/Big", pattern(5 * 1024 * 1024 + 17, 4)});         // needs two FAT sectors
    return out;
}

CfbBytes write_samples(std::uint16_t version, bool with_big = true) {
    CfbWriter writer;
    writer.major_version = version;
    EXPECT_TRUE(cfb_create_storage(writer, "/\x06" "DataSpaces").ok());
    EXPECT_TRUE(cfb_create_storage(writer, "/\x06" "DataSpaces/Deeper").ok());
    for (const Sample& sample : samples(with_big)) EXPECT_TRUE(cfb_write_stream(writer, sample.path, sample.data).ok());
    return std::move(cfb_finish(writer)).value();
}

TEST(CompoundFile, WrittenFilesReadBackInBothVersions) {
    for (std::uint16_t version : {3, 4}) {
        SCOPED_TRACE(version);
        const CfbBytes bytes = write_samples(version);
        EXPECT_EQ(bytes[0x1A], version);
        const auto file = cfb_open(bytes);
        ASSERT_TRUE(file.ok()) << file.message();
        for (const Sample& sample : samples()) {
            const auto stream = cfb_read_stream(*file, sample.path);
            ASSERT_TRUE(stream.ok()) << sample.path << ": " << stream.message();
            EXPECT_EQ(*stream, sample.data) << sample.path;
        }
        EXPECT_TRUE(cfb_is_stream(*file, "/small"));  // names compare without regard to case
        EXPECT_FALSE(cfb_is_stream(*file, "/\x06" "DataSpaces"));
        EXPECT_TRUE(cfb_exists(*file, "/\x06" "DataSpaces"));
        EXPECT_FALSE(cfb_exists(*file, "/Missing"));
        EXPECT_FALSE(cfb_read_stream(*file, "/\x06" "DataSpaces").ok());

        const auto root = cfb_list_storage(*file, "/");
        ASSERT_TRUE(root.ok());
        std::vector<std::string> paths;
        for (const CfbEntry& entry : *root) paths.push_back(entry.path);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (std::vector<std::string>{"/\x06" "DataSpaces", "/Big", "/Empty", "/Small"}));
        const auto deeper = cfb_list_storage(*file, "/\x06" "DataSpaces/Deeper");
        ASSERT_TRUE(deeper.ok());
        ASSERT_EQ(deeper->size(), 1u);
        EXPECT_EQ((*deeper)[0].path, "/\x06" "DataSpaces/Deeper/Cutoff");
        EXPECT_EQ((*deeper)[0].size, 4096u);
    }
}

// ---- An independent check of the raw layout, written from the format's rules ----

constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD, kDifMark = 0xFFFFFFFC;

std::uint32_t u16_at(const CfbBytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32_at(const CfbBytes& b, std::size_t at) { return u16_at(b, at) | (u16_at(b, at + 2) << 16); }
std::uint64_t u64_at(const CfbBytes& b, std::size_t at) { return u32_at(b, at) | (std::uint64_t{u32_at(b, at + 4)} << 32); }

struct RawEntry {
    std::u16string name;
    std::uint8_t type = 0, colour = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
};

bool raw_less(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; };
        if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
    }
    return false;
}

// Walks one sibling tree: keys in order, no red node with a red child, the same number
// of black nodes on every path; gives that black height.
int check_sibling_tree(const std::vector<RawEntry>& dir, std::uint32_t node, const std::u16string* low,
                       const std::u16string* high, bool parent_red, std::set<std::uint32_t>& seen) {
    if (node == kFree) return 1;
    EXPECT_LT(node, dir.size());
    if (node >= dir.size() || !seen.insert(node).second) return 0;
    const RawEntry& e = dir[node];
    EXPECT_TRUE(e.type == 1 || e.type == 2) << "sibling " << node;
    EXPECT_LE(e.colour, 1);
    const bool red = e.colour == 0;
    EXPECT_FALSE(red && parent_red) << "red node " << node << " below a red node";
    if (low) { EXPECT_TRUE(raw_less(*low, e.name)) << "sibling order at " << node; }
    if (high) { EXPECT_TRUE(raw_less(e.name, *high)) << "sibling order at " << node; }
    const int left = check_sibling_tree(dir, e.left, low, &e.name, red, seen);
    const int right = check_sibling_tree(dir, e.right, &e.name, high, red, seen);
    EXPECT_EQ(left, right) << "black heights differ below " << node;
    return left + (red ? 0 : 1);
}

// Checks the header, the sector tables, the directory and its trees of a file we wrote.
void expect_valid_layout(const CfbBytes& b) {
    ASSERT_GE(b.size(), 1024u);
    const std::uint32_t major = u16_at(b, 0x1A);
    ASSERT_TRUE(major == 3 || major == 4);
    const std::uint32_t ss = major == 4 ? 4096 : 512, per = ss / 4;
    EXPECT_EQ(u16_at(b, 0x18), 0x3Eu);
    EXPECT_EQ(u16_at(b, 0x1C), 0xFFFEu);
    EXPECT_EQ(u16_at(b, 0x1E), major == 4 ? 12u : 9u);
    EXPECT_EQ(u16_at(b, 0x20), 6u);
    for (std::size_t at = 0x08; at < 0x18; ++at) EXPECT_EQ(b[at], 0) << "class id";
    for (std::size_t at = 0x22; at < 0x28; ++at) EXPECT_EQ(b[at], 0) << "reserved";
    EXPECT_EQ(u32_at(b, 0x34), 0u);       // no transactions
    EXPECT_EQ(u32_at(b, 0x38), 4096u);    // mini stream cutoff
    for (std::size_t at = 512; at < ss; ++at) ASSERT_EQ(b[at], 0) << "version 4 header padding at " << at;
    ASSERT_EQ(b.size() % ss, 0u);
    const std::uint32_t sectors = static_cast<std::uint32_t>(b.size() / ss - 1);
    const auto at_sector = [&](std::uint32_t s) { return (std::size_t{s} + 1) * ss; };

    // FAT sectors from the header and the DIFAT chain.
    const std::uint32_t fat_count = u32_at(b, 0x2C), difat_count = u32_at(b, 0x48);
    std::vector<std::uint32_t> fat_sectors, difat_sectors;
    for (std::size_t k = 0; k < 109; ++k) {
        const std::uint32_t s = u32_at(b, 0x4C + 4 * k);
        if (k < fat_count) {
            fat_sectors.push_back(s);
        } else {
            EXPECT_EQ(s, kFree);
        }
    }
    std::uint32_t next = u32_at(b, 0x44);
    if (difat_count == 0) { EXPECT_EQ(next, kEnd); }
    for (std::uint32_t d = 0; d < difat_count; ++d) {
        ASSERT_LT(next, sectors);
        difat_sectors.push_back(next);
        for (std::size_t k = 0; k + 1 < per; ++k) {
            const std::uint32_t s = u32_at(b, at_sector(next) + 4 * k);
            if (fat_sectors.size() < fat_count) {
                fat_sectors.push_back(s);
            } else {
                EXPECT_EQ(s, kFree);
            }
        }
        next = u32_at(b, at_sector(next) + 4 * (per - 1));
    }
    EXPECT_EQ(next, kEnd);
    ASSERT_EQ(fat_sectors.size(), fat_count);
    std::vector<std::uint32_t> fat;
    for (std::uint32_t s : fat_sectors) {
        ASSERT_LT(s, sectors);
        for (std::size_t k = 0; k < per; ++k) fat.push_back(u32_at(b, at_sector(s) + 4 * k));
    }
    ASSERT_GE(fat.size(), sectors);

    // Every sector belongs to exactly one owner; what no one owns is free.
    std::vector<int> owners(fat.size(), 0);
    for (std::uint32_t s : fat_sectors) { EXPECT_EQ(fat[s], kFatMark); ++owners[s]; }
    for (std::uint32_t s : difat_sectors) { EXPECT_EQ(fat[s], kDifMark); ++owners[s]; }
    const auto chain = [&](const std::vector<std::uint32_t>& table, std::uint32_t start, std::vector<int>& own) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t s = start; s != kEnd; s = table[s]) {
            if (s >= table.size() || out.size() > table.size()) { ADD_FAILURE() << "broken chain"; break; }
            ++own[s];
            out.push_back(s);
        }
        return out;
    };
    const auto dir_chain = chain(fat, u32_at(b, 0x30), owners);
    EXPECT_EQ(u32_at(b, 0x28), major == 4 ? dir_chain.size() : 0u) << "number of directory sectors";
    const std::uint32_t mini_fat_start = u32_at(b, 0x3C);
    const auto mini_fat_chain = mini_fat_start == kEnd ? std::vector<std::uint32_t>{} : chain(fat, mini_fat_start, owners);
    EXPECT_EQ(u32_at(b, 0x40), mini_fat_chain.size());

    std::vector<RawEntry> dir;
    for (std::uint32_t s : dir_chain)
        for (std::size_t at = at_sector(s); at < at_sector(s) + ss; at += 128) {
            RawEntry e;
            const std::uint32_t name_bytes = u16_at(b, at + 0x40);
            for (std::size_t i = 0; i + 2 < name_bytes; i += 2) e.name += static_cast<char16_t>(u16_at(b, at + i));
            e.type = b[at + 0x42];
            e.colour = b[at + 0x43];
            e.left = u32_at(b, at + 0x44);
            e.right = u32_at(b, at + 0x48);
            e.child = u32_at(b, at + 0x4C);
            e.start = u32_at(b, at + 0x74);
            e.size = u64_at(b, at + 0x78);
            if (e.type == 0) {  // unused: all zero but the three links
                for (std::size_t i = 0; i < 128; ++i)
                    if (i < 0x44 || i >= 0x50) { EXPECT_EQ(b[at + i], 0) << "unused entry byte " << i; }
                EXPECT_EQ(e.left, kFree);
                EXPECT_EQ(e.right, kFree);
                EXPECT_EQ(e.child, kFree);
            } else {
                EXPECT_EQ(name_bytes, 2 * e.name.size() + 2);
                EXPECT_EQ(u16_at(b, at + 2 * e.name.size()), 0u) << "name terminator";
            }
            dir.push_back(e);
        }
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(dir[0].type, 5);
    EXPECT_EQ(dir[0].left, kFree);
    EXPECT_EQ(dir[0].right, kFree);
    EXPECT_EQ(dir[0].size % 64, 0u);
    std::vector<std::uint32_t> mini_fat;
    for (std::uint32_t s : mini_fat_chain)
        for (std::size_t k = 0; k < per; ++k) mini_fat.push_back(u32_at(b, at_sector(s) + 4 * k));
    std::vector<int> mini_owners(mini_fat.size(), 0);
    if (dir[0].size > 0) {
        const auto stream_chain = chain(fat, dir[0].start, owners);
        EXPECT_EQ(stream_chain.size(), (dir[0].size + ss - 1) / ss);
        EXPECT_LE(mini_fat.size() * 64, stream_chain.size() * ss + ss * 64);
    }

    // Trees, reached from the root; each entry once.
    std::set<std::uint32_t> seen{0};
    std::function<void(std::uint32_t)> visit = [&](std::uint32_t storage) {
        std::set<std::uint32_t> members;
        check_sibling_tree(dir, dir[storage].child, nullptr, nullptr, false, members);
        for (std::uint32_t m : members) {
            EXPECT_TRUE(seen.insert(m).second) << "entry " << m << " reached twice";
            const RawEntry& e = dir[m];
            if (e.type == 1) {
                EXPECT_EQ(e.start, 0u);
                EXPECT_EQ(e.size, 0u);
                visit(m);
            } else if (e.size >= 4096) {
                EXPECT_EQ(chain(fat, e.start, owners).size(), (e.size + ss - 1) / ss);
            } else if (e.size > 0) {
                EXPECT_EQ(chain(mini_fat, e.start, mini_owners).size(), (e.size + 63) / 64);
            }
        }
    };
    visit(0);
    for (std::size_t i = 0; i < dir.size(); ++i)
        if (dir[i].type != 0) { EXPECT_TRUE(seen.count(static_cast<std::uint32_t>(i))) << "entry " << i << " unreachable"; }
    // One message for the first bad sector of each table is enough.
    for (std::size_t s = 0; s < fat.size(); ++s) {
        if ((s < sectors && owners[s] > 1) || ((s >= sectors || owners[s] == 0) && fat[s] != kFree)) {
            ADD_FAILURE() << "sector " << s << " owned " << (s < sectors ? owners[s] : 0) << " times, FAT entry " << fat[s];
            break;
        }
    }
    for (std::size_t s = 0; s < mini_fat.size(); ++s) {
        if (mini_owners[s] > 1 || (mini_owners[s] == 0 && mini_fat[s] != kFree)) {
            ADD_FAILURE() << "mini sector " << s << " owned " << mini_owners[s] << " times, mini FAT entry " << mini_fat[s];
            break;
        }
    }
}

TEST(CompoundFile, WrittenFilesKeepTheLayoutRules) {
    for (std::uint16_t version : {3, 4}) {
        SCOPED_TRACE(version);
        expect_valid_layout(write_samples(version));
        // Sibling counts around every tree shape: full levels, one node past, one short.
        for (std::size_t count : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 12u, 15u, 16u, 40u}) {
            SCOPED_TRACE(count);
            CfbWriter writer;
            writer.major_version = version;
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_TRUE(cfb_write_stream(writer, "/S" + std::to_string(i * 37 % 101), pattern(10 + i, 1)).ok());
            expect_valid_layout(std::move(cfb_finish(writer)).value());
        }
    }
    // Enough sectors for FAT sectors past the header's 109, listed in DIFAT sectors.
    CfbWriter big;
    big.major_version = 3;
    ASSERT_TRUE(cfb_write_stream(big, "/Big", CfbBytes(110 * 128 * 512, 7)).ok());
    const CfbBytes bytes = std::move(cfb_finish(big)).value();
    EXPECT_GT(u32_at(bytes, 0x48), 0u);
    expect_valid_layout(bytes);
}

CfbBytes lo_plain_workbook() { return read_fixture("lo_plain.xlsx"); }

TEST(CompoundFile, EncryptedPackagesKeepTheLayoutRules) {
    const auto encrypted = encrypt_ooxml_package(lo_plain_workbook(), "Secret123");
    ASSERT_TRUE(encrypted.has_value());
    EXPECT_EQ((*encrypted)[0x1A], 3);  // 512-byte sectors, readable everywhere
    expect_valid_layout(*encrypted);
}

std::string run_libreoffice(const std::filesystem::path& file, const test_support::TempDir& dir) {
    const std::string command = "timeout 60 /usr/bin/python3 '" + std::string(ZORV_FIXTURES) +
                                "/lo_open_with_password.py' '" + file.string() + "' Secret123 '" +
                                (dir / "profile").string() + "' > '" + (dir / "out.txt").string() + "' 2>/dev/null";
    (void)std::system(command.c_str());
    std::string out = test_support::read_file(dir / "out.txt");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// LibreOffice is an independent reader of our encrypted workbooks. The LibreOffice 7.4
// we test with accepts only version-3 compound files (512-byte sectors): its header
// check refuses any other version or sector size outright, whatever follows. So the
// streams that encrypt_ooxml_package writes go to LibreOffice in a version-3 file
// from our writer, and the version-4 layout is held to the rules by
// expect_valid_layout above.
TEST(CompoundFile, LibreOfficeOpensOurEncryptedWorkbook) {
    ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1 && /usr/bin/python3 -c 'import uno' >/dev/null 2>&1"), 0)
        << "LibreOffice with Python-UNO is missing: run scripts/install-deps.sh";
    const auto encrypted = encrypt_ooxml_package(lo_plain_workbook(), "Secret123");
    ASSERT_TRUE(encrypted.has_value());
    expect_valid_layout(*encrypted);

    test_support::TempDir dir("zorv-cfb-lo");
    std::ofstream(dir / "ours.xlsx", std::ios::binary).write(reinterpret_cast<const char*>(encrypted->data()),
                                                           static_cast<std::streamsize>(encrypted->size()));
    EXPECT_EQ(run_libreoffice(dir / "ours.xlsx", dir), "Zorvalen 42.0");
}

TEST(CompoundFile, WriterRefusesBadNamesAndMissingParents) {
    CfbWriter writer;
    EXPECT_FALSE(cfb_write_stream(writer, "/NoSuchStorage/Stream", CfbBytes{1}).ok());
    EXPECT_FALSE(cfb_write_stream(writer, "/" + std::string(32, 'x'), CfbBytes{1}).ok());
    EXPECT_TRUE(cfb_write_stream(writer, "/Name", CfbBytes{1}).ok());
    EXPECT_FALSE(cfb_create_storage(writer, "/NAME").ok());  // a stream of that name exists
}

TEST(CompoundFile, ReadsAFileWrittenByLibreOffice) {
    const CfbBytes bytes = read_fixture("lo_rc4.xls");
    const auto file = cfb_open(bytes);
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_EQ(file->sector_size, 512u);
    const auto workbook = cfb_read_stream(*file, "/Workbook");
    ASSERT_TRUE(workbook.ok());
    EXPECT_GT(workbook->size(), 1000u);
    EXPECT_EQ((*workbook)[0], 0x09);  // BOF record type 0x0809
    EXPECT_EQ((*workbook)[1], 0x08);
    EXPECT_TRUE(cfb_is_stream(*file, "/\x05SummaryInformation"));
}

TEST(CompoundFile, LoopingSectorChainIsAnError) {
    CfbWriter writer;
    ASSERT_TRUE(cfb_write_stream(writer, "/Loop", pattern(3 * 4096, 9)).ok());
    CfbBytes bytes = std::move(cfb_finish(writer)).value();
    const auto file = cfb_open(bytes);
    ASSERT_TRUE(file.ok());
    const std::uint32_t start = file->directory[1].start_sector;
    // Point the stream's second sector back at its first: the chain never ends.
    const std::size_t fat_entry = 4096 + 4 * (start + 1);
    for (int i = 0; i < 4; ++i) bytes[fat_entry + i] = static_cast<std::uint8_t>(start >> (8 * i));
    const auto looped = cfb_open(bytes);
    ASSERT_TRUE(looped.ok());
    const auto stream = cfb_read_stream(*looped, "/Loop");
    ASSERT_FALSE(stream.ok());
    EXPECT_NE(stream.message().find("corrupt compound file"), std::string::npos);
}

TEST(CompoundFile, DamagedFilesNeverCrash) {
    const CfbBytes good = write_samples(3, false);
    EXPECT_FALSE(cfb_open(CfbBytes(good.begin(), good.begin() + 511)).ok());
    EXPECT_FALSE(cfb_open(CfbBytes(600, 0)).ok());
    // Cut files and single flipped bytes across the header, FAT and directory.
    for (std::size_t cut : {513u, 1024u, 2048u, 4000u}) {
        const CfbBytes part(good.begin(), good.begin() + cut);
        if (auto file = cfb_open(part); file.ok())
            for (const Sample& sample : samples(false)) (void)cfb_read_stream(*file, sample.path);
    }
    for (std::size_t at = 0; at < 3000; at += 7) {
        CfbBytes damaged = good;
        damaged[at] ^= 0xA5;
        if (auto file = cfb_open(damaged); file.ok()) {
            for (const Sample& sample : samples(false)) (void)cfb_read_stream(*file, sample.path);
            (void)cfb_list_storage(*file, "/");
        }
    }
}

}  // namespace
}  // namespace zorv::io
