// Our OLE compound-file (structured storage) reader and writer. A compound file is
// a little FAT file system inside one file: sector chains hold the directory, the
// streams and a "mini stream" for streams under 4096 bytes. Every chain walk is
// bounds-checked and stops at a cycle, so hostile files give an error, never a hang.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zorv::io {

using CfbBytes = std::vector<std::uint8_t>;

enum class CfbEntryKind : std::uint8_t { Storage, Stream };

// One listed entry: its name and full path ("/" + names joined by "/") as UTF-8
// (invalid UTF-16 as U+FFFD), its kind and, for a stream, its size in bytes.
struct CfbEntry {
    std::string name;
    std::string path;
    CfbEntryKind kind = CfbEntryKind::Stream;
    std::uint64_t size = 0;
};

// The object type byte of a directory record. A record read from a file keeps
// whatever byte it had; values outside these count as neither storage nor stream.
enum class CfbObjectType : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

// One directory record as read from the file.
struct CfbDirEntry {
    std::string name;  // UTF-8
    CfbObjectType type = CfbObjectType::Unused;
    std::uint32_t left = 0xFFFFFFFF;
    std::uint32_t right = 0xFFFFFFFF;
    std::uint32_t child = 0xFFFFFFFF;
    std::uint32_t start_sector = 0;
    std::uint64_t size = 0;
};

// An opened compound file. It borrows the file bytes, which must outlive it;
// immutable after opening, so several threads may read it at once.
struct CompoundFile {
    std::span<const std::uint8_t> bytes;
    std::uint32_t sector_size = 512;
    std::uint32_t mini_sector_size = 64;
    std::uint32_t mini_stream_cutoff = 4096;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> mini_fat;
    std::vector<CfbDirEntry> directory;  // index 0 is the root
    CfbBytes mini_stream;  // the root entry's stream, holding the small streams
};

Result<CompoundFile> cfb_open(std::span<const std::uint8_t> bytes);

// True when the path ("/Workbook", "/\x06DataSpaces/Version") names a stream (not a storage).
// Names compare without regard to ASCII case, as the format prescribes.
bool cfb_is_stream(const CompoundFile& file, std::string_view path);
bool cfb_exists(const CompoundFile& file, std::string_view path);

// The whole content of the stream at the path.
Result<CfbBytes> cfb_read_stream(const CompoundFile& file, std::string_view path);

// The entries directly below the storage at the path ("/" for the root), in directory-tree order.
Result<std::vector<CfbEntry>> cfb_list_storage(const CompoundFile& file, std::string_view path);

// The builder of a new compound file in memory: version 4 (4096-byte sectors) unless
// major_version is 3 (512-byte sectors).
struct CfbWriterNode {
    std::u16string name;
    bool is_storage = false;
    std::size_t parent = 0;  // index into nodes; node 0 is the root
    CfbBytes data;
};

struct CfbWriter {
    std::uint16_t major_version = 4;
    std::vector<CfbWriterNode> nodes{CfbWriterNode{u"Root Entry", true, 0, {}}};
};

// Creates a storage below an existing one ("/\x06DataSpaces/DataSpaceInfo").
Status cfb_create_storage(CfbWriter& writer, std::string_view path);
// Creates (or replaces) the stream at the path, below an existing storage.
Status cfb_write_stream(CfbWriter& writer, std::string_view path, std::span<const std::uint8_t> data);
// The bytes of the finished file.
Result<CfbBytes> cfb_finish(const CfbWriter& writer);

}  // namespace zorv::io
