// The compound-file reader and writer: our files round-trip, files of another
// program read, and damaged files (loops, cut files, flipped bytes) fail cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "io/cfb/compound_file.h"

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
