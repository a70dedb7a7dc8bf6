// Reading OLE compound files. Reading trusts nothing: sector numbers are
// checked against the file, chains longer than the FAT are cycles, directory
// trees are walked with a visited set.
#include "io/cfb/compound_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "io/cfb/cfb_layout.h"
#include "io/text/little_endian.h"
#include "io/text/utf8.h"

namespace zorv::io {
namespace {

using namespace cfb_layout;

Error corrupt(const char* what) { return make_error(std::string("corrupt compound file: ") + what); }

std::string utf16_to_utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        utf8_append(out, c);
    }
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Bytes of sector n; a last sector cut short by the end of the file is read as far as it goes.
Result<std::span<const std::uint8_t>> sector_bytes(const CompoundFile& file, std::uint32_t sector) {
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * file.sector_size;
    if (sector > kMaxRegularSector || offset >= file.bytes.size()) return corrupt("sector outside the file");
    const std::uint64_t length = std::min<std::uint64_t>(file.sector_size, file.bytes.size() - offset);
    return file.bytes.subspan(offset, length);
}

// The sector numbers of a chain; a chain that leaves the table or runs longer
// than the table (a cycle) is an error.
Result<std::vector<std::uint32_t>> follow_chain(const std::vector<std::uint32_t>& table, std::uint32_t start) {
    std::vector<std::uint32_t> chain;
    std::uint32_t current = start;
    while (current != kEndOfChain) {
        if (current >= table.size()) return corrupt("broken sector chain");
        if (chain.size() >= table.size()) return corrupt("sector chain loops");
        chain.push_back(current);
        current = table[current];
    }
    return chain;
}

Result<CfbBytes> read_regular_chain(const CompoundFile& file, std::uint32_t start, std::uint64_t size) {
    if (size == 0) return CfbBytes{};
    const auto chain = ZORV_TRY(follow_chain(file.fat, start));
    if (static_cast<std::uint64_t>(chain.size()) * file.sector_size < size) return corrupt("stream shorter than its size");
    CfbBytes out;
    out.reserve(size);
    for (std::uint32_t sector : chain) {
        if (out.size() >= size) break;
        const auto bytes = ZORV_TRY(sector_bytes(file, sector));
        const std::size_t take = std::min<std::uint64_t>(bytes.size(), size - out.size());
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        if (bytes.size() < file.sector_size && out.size() < size) return corrupt("stream cut by the end of the file");
    }
    return out;
}

Result<CfbBytes> read_mini_chain(const CompoundFile& file, std::uint32_t start, std::uint64_t size) {
    if (size == 0) return CfbBytes{};
    const auto chain = ZORV_TRY(follow_chain(file.mini_fat, start));
    if (static_cast<std::uint64_t>(chain.size()) * file.mini_sector_size < size) return corrupt("stream shorter than its size");
    CfbBytes out;
    out.reserve(size);
    for (std::uint32_t sector : chain) {
        if (out.size() >= size) break;
        const std::uint64_t offset = static_cast<std::uint64_t>(sector) * file.mini_sector_size;
        if (offset + file.mini_sector_size > file.mini_stream.size()) return corrupt("mini sector outside the mini stream");
        const std::size_t take = std::min<std::uint64_t>(file.mini_sector_size, size - out.size());
        out.insert(out.end(), file.mini_stream.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.mini_stream.begin() + static_cast<std::ptrdiff_t>(offset + take));
    }
    return out;
}

// The members of a sibling tree in order (left, node, right), each visited once; the
// cost follows the tree's size, not the directory's, so listing many storages stays cheap.
std::vector<std::uint32_t> tree_members(const CompoundFile& file, std::uint32_t root) {
    std::vector<std::uint32_t> out;
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> stack;
    std::uint32_t current = root;
    while (true) {
        while (current < file.directory.size() && seen.insert(current).second) {
            stack.push_back(current);
            current = file.directory[current].left;
        }
        if (stack.empty()) break;
        const std::uint32_t node = stack.back();
        stack.pop_back();
        if (file.directory[node].type != CfbObjectType::Unused) out.push_back(node);
        current = file.directory[node].right;
    }
    return out;
}

// Whether a record holds other records (a storage or the root).
bool is_storage(CfbObjectType type) { return type == CfbObjectType::Storage || type == CfbObjectType::Root; }

// The directory index of a path, or nothing.
std::optional<std::uint32_t> find_entry(const CompoundFile& file, std::string_view path) {
    if (file.directory.empty()) return std::nullopt;
    std::uint32_t current = 0;
    for (std::string_view part : split_path(path)) {
        const CfbDirEntry& parent = file.directory[current];
        if (!is_storage(parent.type)) return std::nullopt;
        bool found = false;
        for (std::uint32_t member : tree_members(file, parent.child)) {
            if (same_name(file.directory[member].name, part)) {
                current = member;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return current;
}

}  // namespace

Result<CompoundFile> cfb_open(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) return make_error("not a compound file");
    CompoundFile file;
    file.bytes = bytes;
    const std::uint16_t major = le16(bytes, 0x1A);
    const std::uint16_t sector_shift = le16(bytes, 0x1E);
    if (!((major == 3 && sector_shift == 9) || (major == 4 && sector_shift == 12)))
        return corrupt("unknown version or sector size");
    file.sector_size = 1u << sector_shift;
    if (le16(bytes, 0x20) != 6) return corrupt("unknown mini sector size");
    const std::uint32_t fat_count = le32(bytes, 0x2C);
    const std::uint32_t first_dir = le32(bytes, 0x30);
    const std::uint32_t first_mini_fat = le32(bytes, 0x3C);
    std::uint32_t next_difat = le32(bytes, 0x44);
    const std::uint64_t sectors_in_file = (bytes.size() + file.sector_size - 1) / file.sector_size;
    if (fat_count > sectors_in_file) return corrupt("more FAT sectors than the file holds");

    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(le32(bytes, 0x4C + 4 * i));
    const std::size_t per_difat = file.sector_size / 4 - 1;
    std::uint64_t difat_steps = 0;
    while (fat_sectors.size() < fat_count && next_difat != kEndOfChain && next_difat != kFreeSect) {
        if (++difat_steps > sectors_in_file) return corrupt("DIFAT chain loops");
        const auto sector = ZORV_TRY(sector_bytes(file, next_difat));
        if (sector.size() < file.sector_size) return corrupt("DIFAT sector cut short");
        for (std::size_t i = 0; i < per_difat && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(le32(sector, 4 * i));
        next_difat = le32(sector, 4 * per_difat);
    }
    if (fat_sectors.size() < fat_count) return corrupt("missing FAT sectors");
    file.fat.reserve(static_cast<std::size_t>(fat_count) * (file.sector_size / 4));
    for (std::uint32_t sector : fat_sectors) {
        const auto data = ZORV_TRY(sector_bytes(file, sector));
        for (std::size_t i = 0; i + 4 <= data.size(); i += 4) file.fat.push_back(le32(data, i));
    }

    // The directory has no size of its own: its chain decides.
    const auto dir_chain = ZORV_TRY(follow_chain(file.fat, first_dir));
    for (std::uint32_t sector : dir_chain) {
        const auto data = ZORV_TRY(sector_bytes(file, sector));
        for (std::size_t at = 0; at + 128 <= data.size(); at += 128) {
            CfbDirEntry entry;
            const std::size_t name_bytes = std::min<std::size_t>(le16(data, at + 0x40), 64);
            std::u16string name;
            for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
                const char16_t unit = static_cast<char16_t>(le16(data, at + i));
                if (unit == 0) break;
                name += unit;
            }
            entry.name = utf16_to_utf8(name);
            entry.type = static_cast<CfbObjectType>(data[at + 0x42]);
            entry.left = le32(data, at + 0x44);
            entry.right = le32(data, at + 0x48);
            entry.child = le32(data, at + 0x4C);
            entry.start_sector = le32(data, at + 0x74);
            entry.size = le64(data, at + 0x78);
            if (file.sector_size == 512) entry.size &= 0xFFFFFFFFull;  // version 3 leaves the high half undefined
            file.directory.push_back(std::move(entry));
        }
    }
    if (file.directory.empty() || file.directory[0].type != CfbObjectType::Root) return corrupt("no root entry");

    if (first_mini_fat != kEndOfChain && first_mini_fat != kFreeSect) {
        const auto chain = ZORV_TRY(follow_chain(file.fat, first_mini_fat));
        for (std::uint32_t sector : chain) {
            const auto data = ZORV_TRY(sector_bytes(file, sector));
            for (std::size_t i = 0; i + 4 <= data.size(); i += 4) file.mini_fat.push_back(le32(data, i));
        }
    }
    const CfbDirEntry& root = file.directory[0];
    if (root.size > 0 && root.start_sector != kEndOfChain)
        file.mini_stream = ZORV_TRY(read_regular_chain(file, root.start_sector, root.size));
    return file;
}

bool cfb_exists(const CompoundFile& file, std::string_view path) { return find_entry(file, path).has_value(); }

bool cfb_is_stream(const CompoundFile& file, std::string_view path) {
    const auto index = find_entry(file, path);
    return index && file.directory[*index].type == CfbObjectType::Stream;
}

Result<CfbBytes> cfb_read_stream(const CompoundFile& file, std::string_view path) {
    const auto index = find_entry(file, path);
    if (!index || file.directory[*index].type != CfbObjectType::Stream) return make_error("no stream " + std::string(path));
    const CfbDirEntry& entry = file.directory[*index];
    if (entry.size < file.mini_stream_cutoff) return read_mini_chain(file, entry.start_sector, entry.size);
    return read_regular_chain(file, entry.start_sector, entry.size);
}

Result<std::vector<CfbEntry>> cfb_list_storage(const CompoundFile& file, std::string_view path) {
    const auto index = find_entry(file, path);
    if (!index || !is_storage(file.directory[*index].type))
        return make_error("no storage " + std::string(path));
    std::string prefix;
    for (std::string_view part : split_path(path)) {
        prefix += '/';
        prefix += part;
    }
    std::vector<CfbEntry> out;
    for (std::uint32_t member : tree_members(file, file.directory[*index].child)) {
        const CfbDirEntry& entry = file.directory[member];
        if (entry.type != CfbObjectType::Storage && entry.type != CfbObjectType::Stream) continue;
        CfbEntry listed;
        listed.name = entry.name;
        listed.path = prefix + "/" + entry.name;
        listed.kind = entry.type == CfbObjectType::Storage ? CfbEntryKind::Storage : CfbEntryKind::Stream;
        listed.size = entry.type == CfbObjectType::Stream ? entry.size : 0;
        out.push_back(std::move(listed));
    }
    return out;
}

}  // namespace zorv::io
