// Writing OLE compound files. The file is laid out in one pass: FAT, DIFAT,
// directory, mini FAT, mini stream, then the large streams, each contiguous.
#include "io/cfb/compound_file.h"

#include <algorithm>
#include <cstring>

#include "io/cfb/cfb_layout.h"
#include "io/text/little_endian.h"
#include "io/text/utf8.h"

namespace zorv::io {
namespace {

using namespace cfb_layout;

char16_t upper_ascii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The directory order of sibling names: shorter first, then by upper-cased code units.
bool name_less(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = upper_ascii(a[i]), y = upper_ascii(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

// The node index of a path in the writer, or nothing.
std::optional<std::size_t> writer_find(const CfbWriter& writer, std::string_view path) {
    std::size_t current = 0;
    for (std::string_view part : split_path(path)) {
        const std::u16string name = utf8_to_utf16(part);
        bool found = false;
        for (std::size_t i = 1; i < writer.nodes.size(); ++i) {
            if (writer.nodes[i].parent == current && !name_less(writer.nodes[i].name, name) &&
                !name_less(name, writer.nodes[i].name)) {
                current = i;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return current;
}

// Splits a path into its parent storage's node and the new name.
Result<std::pair<std::size_t, std::u16string>> writer_parent(const CfbWriter& writer, std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view parent_path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::u16string name = utf8_to_utf16(leaf);
    if (name.empty() || name.size() > 31) return make_error("compound file name of 1 to 31 characters expected: " + std::string(leaf));
    const auto parent = writer_find(writer, parent_path);
    if (!parent || !writer.nodes[*parent].is_storage) return make_error("no storage " + std::string(parent_path));
    return std::pair{*parent, name};
}

}  // namespace

Status cfb_create_storage(CfbWriter& writer, std::string_view path) {
    auto [parent, name] = ZORV_TRY(writer_parent(writer, path));
    if (const auto existing = writer_find(writer, path)) {
        if (writer.nodes[*existing].is_storage) return {};
        return make_error("a stream of that name exists: " + std::string(path));
    }
    writer.nodes.push_back(CfbWriterNode{std::move(name), true, parent, {}});
    return {};
}

Status cfb_write_stream(CfbWriter& writer, std::string_view path, std::span<const std::uint8_t> data) {
    auto [parent, name] = ZORV_TRY(writer_parent(writer, path));
    if (const auto existing = writer_find(writer, path)) {
        if (writer.nodes[*existing].is_storage) return make_error("a storage of that name exists: " + std::string(path));
        writer.nodes[*existing].data.assign(data.begin(), data.end());
        return {};
    }
    writer.nodes.push_back(CfbWriterNode{std::move(name), false, parent, CfbBytes(data.begin(), data.end())});
    return {};
}

namespace {

struct DirLinks {
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    bool red = false;
};

// Links sorted siblings [first, last) into a balanced binary tree; gives its root.
// Halving the range leaves every empty link at depth `full_levels` or one deeper, so
// colouring the nodes below the full levels red (and all others black) gives a valid
// red-black tree: the same number of black nodes on every path, no red node with a
// red child. Readers that rebalance on insertion rely on that.
std::uint32_t link_balanced(const std::vector<std::uint32_t>& sorted, std::size_t first, std::size_t last,
                            std::size_t depth, std::size_t full_levels, std::vector<DirLinks>& links) {
    if (first >= last) return kNoStream;
    const std::size_t middle = first + (last - first) / 2;
    const std::uint32_t node = sorted[middle];
    links[node].red = depth >= full_levels;
    links[node].left = link_balanced(sorted, first, middle, depth + 1, full_levels, links);
    links[node].right = link_balanced(sorted, middle + 1, last, depth + 1, full_levels, links);
    return node;
}

// The number of completely filled levels of a balanced tree of `count` nodes.
std::size_t full_levels_of(std::size_t count) {
    std::size_t levels = 0;
    while ((std::size_t{2} << levels) - 1 <= count) ++levels;
    return levels;
}

}  // namespace

Result<CfbBytes> cfb_finish(const CfbWriter& writer) {
    const bool v4 = writer.major_version != 3;
    const std::uint32_t sector_size = v4 ? 4096 : 512;
    const std::uint32_t per_fat = sector_size / 4;
    const std::uint32_t per_difat = per_fat - 1;
    constexpr std::uint32_t kMini = 64;
    constexpr std::uint32_t kCutoff = 4096;
    const std::size_t node_count = writer.nodes.size();

    std::vector<DirLinks> links(node_count);
    for (std::size_t storage = 0; storage < node_count; ++storage) {
        if (!writer.nodes[storage].is_storage) continue;
        std::vector<std::uint32_t> children;
        for (std::size_t i = 1; i < node_count; ++i)
            if (writer.nodes[i].parent == storage) children.push_back(static_cast<std::uint32_t>(i));
        std::sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
            return name_less(writer.nodes[a].name, writer.nodes[b].name);
        });
        links[storage].child = link_balanced(children, 0, children.size(), 0, full_levels_of(children.size()), links);
    }

    // Small streams live in the mini stream, 64-byte sectors chained by the mini FAT.
    std::vector<std::uint32_t> start(node_count, kEndOfChain);
    CfbBytes mini_stream;
    std::vector<std::uint32_t> mini_fat;
    std::uint64_t big_sectors = 0;
    for (std::size_t i = 1; i < node_count; ++i) {
        const CfbWriterNode& node = writer.nodes[i];
        if (node.is_storage || node.data.empty()) continue;
        if (node.data.size() < kCutoff) {
            const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
            const std::uint32_t count = static_cast<std::uint32_t>((node.data.size() + kMini - 1) / kMini);
            for (std::uint32_t k = 0; k < count; ++k) mini_fat.push_back(k + 1 == count ? kEndOfChain : first + k + 1);
            start[i] = first;
            mini_stream.insert(mini_stream.end(), node.data.begin(), node.data.end());
            mini_stream.resize(static_cast<std::size_t>(mini_fat.size()) * kMini, 0);
        } else {
            big_sectors += (node.data.size() + sector_size - 1) / sector_size;
        }
    }
    const std::uint64_t dir_sectors = (node_count * 128 + sector_size - 1) / sector_size;
    const std::uint64_t mini_fat_sectors = (mini_fat.size() * 4 + sector_size - 1) / sector_size;
    const std::uint64_t mini_stream_sectors = (mini_stream.size() + sector_size - 1) / sector_size;
    const std::uint64_t content = dir_sectors + mini_fat_sectors + mini_stream_sectors + big_sectors;
    std::uint64_t fat_sectors = 1, difat_sectors = 0;
    while (true) {
        difat_sectors = fat_sectors > 109 ? (fat_sectors - 109 + per_difat - 1) / per_difat : 0;
        if ((fat_sectors + difat_sectors + content) <= fat_sectors * per_fat) break;
        ++fat_sectors;
    }
    const std::uint64_t total = fat_sectors + difat_sectors + content;
    if (total >= kMaxRegularSector) return make_error("compound file too large");

    std::vector<std::uint32_t> fat(fat_sectors * per_fat, kFreeSect);
    std::uint32_t next = 0;
    for (std::uint64_t k = 0; k < fat_sectors; ++k) fat[next++] = kFatSect;
    const std::uint32_t first_difat = difat_sectors ? next : kEndOfChain;
    for (std::uint64_t k = 0; k < difat_sectors; ++k) fat[next++] = kDifSect;
    auto allocate = [&](std::uint64_t count) {
        if (count == 0) return kEndOfChain;
        const std::uint32_t first = next;
        for (std::uint64_t k = 0; k < count; ++k, ++next) fat[next] = k + 1 == count ? kEndOfChain : next + 1;
        return first;
    };
    const std::uint32_t first_dir = allocate(dir_sectors);
    const std::uint32_t first_mini_fat = allocate(mini_fat_sectors);
    const std::uint32_t mini_stream_start = allocate(mini_stream_sectors);
    for (std::size_t i = 1; i < node_count; ++i) {
        const CfbWriterNode& node = writer.nodes[i];
        if (!node.is_storage && node.data.size() >= kCutoff) start[i] = allocate((node.data.size() + sector_size - 1) / sector_size);
    }

    CfbBytes out((total + 1) * sector_size, 0);
    auto sector_at = [&](std::uint32_t sector) { return static_cast<std::size_t>(sector + 1) * sector_size; };
    std::memcpy(out.data(), kSignature, 8);
    put_le16(out, 0x18, 0x003E);
    put_le16(out, 0x1A, v4 ? 4 : 3);
    put_le16(out, 0x1C, 0xFFFE);
    put_le16(out, 0x1E, v4 ? 12 : 9);
    put_le16(out, 0x20, 6);
    put_le32(out, 0x28, v4 ? static_cast<std::uint32_t>(dir_sectors) : 0);  // version 3 leaves it 0
    put_le32(out, 0x2C, static_cast<std::uint32_t>(fat_sectors));
    put_le32(out, 0x30, first_dir);
    put_le32(out, 0x38, kCutoff);
    put_le32(out, 0x3C, first_mini_fat);
    put_le32(out, 0x40, static_cast<std::uint32_t>(mini_fat_sectors));
    put_le32(out, 0x44, first_difat);
    put_le32(out, 0x48, static_cast<std::uint32_t>(difat_sectors));
    for (std::size_t k = 0; k < 109; ++k)
        put_le32(out, 0x4C + 4 * k, k < fat_sectors ? static_cast<std::uint32_t>(k) : kFreeSect);
    // FAT sectors are 0 .. fat_sectors-1; those past the first 109 are listed in the DIFAT sectors.
    for (std::uint64_t d = 0; d < difat_sectors; ++d) {
        const std::size_t base = sector_at(static_cast<std::uint32_t>(fat_sectors + d));
        for (std::size_t k = 0; k < per_difat; ++k) {
            const std::uint64_t fat_index = 109 + d * per_difat + k;
            put_le32(out, base + 4 * k, fat_index < fat_sectors ? static_cast<std::uint32_t>(fat_index) : kFreeSect);
        }
        put_le32(out, base + 4 * per_difat, d + 1 < difat_sectors ? static_cast<std::uint32_t>(fat_sectors + d + 1) : kEndOfChain);
    }
    for (std::size_t k = 0; k < fat.size(); ++k) put_le32(out, sector_size + 4 * k, fat[k]);

    const std::size_t dir_base = sector_at(first_dir);
    for (std::size_t slot = 0; slot < dir_sectors * (sector_size / 128); ++slot) {
        const std::size_t at = dir_base + slot * 128;
        put_le32(out, at + 0x44, kNoStream);
        put_le32(out, at + 0x48, kNoStream);
        put_le32(out, at + 0x4C, kNoStream);
        if (slot >= node_count) continue;
        const CfbWriterNode& node = writer.nodes[slot];
        for (std::size_t c = 0; c < node.name.size(); ++c) put_le16(out, at + 2 * c, node.name[c]);
        put_le16(out, at + 0x40, static_cast<std::uint16_t>((node.name.size() + 1) * 2));
        const CfbObjectType type = slot == 0          ? CfbObjectType::Root
                                   : node.is_storage ? CfbObjectType::Storage
                                                     : CfbObjectType::Stream;
        out[at + 0x42] = static_cast<std::uint8_t>(type);
        out[at + 0x43] = links[slot].red ? 0 : 1;  // 0 red, 1 black
        put_le32(out, at + 0x44, links[slot].left);
        put_le32(out, at + 0x48, links[slot].right);
        put_le32(out, at + 0x4C, links[slot].child);
        if (slot == 0) {
            put_le32(out, at + 0x74, mini_stream.empty() ? kEndOfChain : mini_stream_start);
            put_le64(out, at + 0x78, mini_stream.size());
        } else if (!node.is_storage) {
            put_le32(out, at + 0x74, start[slot]);
            put_le64(out, at + 0x78, node.data.size());  // version 3 files are far below 4 GiB here
        }
    }
    // Mini FAT entries past the last small stream are free, not zero: a zero would chain
    // an unused mini sector to mini sector 0, which checking readers report as damage.
    if (first_mini_fat != kEndOfChain)
        for (std::size_t k = 0; k < mini_fat_sectors * per_fat; ++k)
            put_le32(out, sector_at(first_mini_fat) + 4 * k, k < mini_fat.size() ? mini_fat[k] : kFreeSect);
    if (!mini_stream.empty()) std::memcpy(out.data() + sector_at(mini_stream_start), mini_stream.data(), mini_stream.size());
    for (std::size_t i = 1; i < node_count; ++i) {
        const CfbWriterNode& node = writer.nodes[i];
        if (!node.is_storage && node.data.size() >= kCutoff)
            std::memcpy(out.data() + sector_at(start[i]), node.data.data(), node.data.size());
    }
    return out;
}

}  // namespace zorv::io
