// Reading and writing OLE compound files. Reading trusts nothing: sector numbers are
// checked against the file, chains longer than the FAT are cycles, directory trees
// are walked with a visited set. Writing lays the file out in one pass: FAT, DIFAT,
// directory, mini FAT, mini stream, then the large streams, each contiguous.
#include "io/cfb/compound_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "io/text/little_endian.h"
#include "io/text/utf8.h"

namespace zorv::io {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

void put_u16(CfbBytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(CfbBytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u64(CfbBytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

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

std::u16string utf8_to_utf16(std::string_view text) {
    const std::string clean = utf8_lossy(text);
    std::u16string out;
    for (std::size_t i = 0; i < clean.size();) {
        const auto lead = static_cast<std::uint8_t>(clean[i]);
        std::uint32_t code = lead;
        std::size_t extra = 0;
        if (lead >= 0xF0) { code = lead & 0x07; extra = 3; }
        else if (lead >= 0xE0) { code = lead & 0x0F; extra = 2; }
        else if (lead >= 0xC0) { code = lead & 0x1F; extra = 1; }
        for (std::size_t k = 1; k <= extra && i + k < clean.size(); ++k)
            code = (code << 6) | (static_cast<std::uint8_t>(clean[i + k]) & 0x3F);
        i += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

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

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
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
        if (file.directory[node].type != 0) out.push_back(node);
        current = file.directory[node].right;
    }
    return out;
}

// The directory index of a path, or nothing.
std::optional<std::uint32_t> find_entry(const CompoundFile& file, std::string_view path) {
    if (file.directory.empty()) return std::nullopt;
    std::uint32_t current = 0;
    for (std::string_view part : split_path(path)) {
        const CfbDirEntry& parent = file.directory[current];
        if (parent.type != 1 && parent.type != 5) return std::nullopt;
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
            entry.type = data[at + 0x42];
            entry.left = le32(data, at + 0x44);
            entry.right = le32(data, at + 0x48);
            entry.child = le32(data, at + 0x4C);
            entry.start_sector = le32(data, at + 0x74);
            entry.size = le64(data, at + 0x78);
            if (file.sector_size == 512) entry.size &= 0xFFFFFFFFull;  // version 3 leaves the high half undefined
            file.directory.push_back(std::move(entry));
        }
    }
    if (file.directory.empty() || file.directory[0].type != 5) return corrupt("no root entry");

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
    return index && file.directory[*index].type == 2;
}

Result<CfbBytes> cfb_read_stream(const CompoundFile& file, std::string_view path) {
    const auto index = find_entry(file, path);
    if (!index || file.directory[*index].type != 2) return make_error("no stream " + std::string(path));
    const CfbDirEntry& entry = file.directory[*index];
    if (entry.size < file.mini_stream_cutoff) return read_mini_chain(file, entry.start_sector, entry.size);
    return read_regular_chain(file, entry.start_sector, entry.size);
}

Result<std::vector<CfbEntry>> cfb_list_storage(const CompoundFile& file, std::string_view path) {
    const auto index = find_entry(file, path);
    if (!index || (file.directory[*index].type != 1 && file.directory[*index].type != 5))
        return make_error("no storage " + std::string(path));
    std::string prefix;
    for (std::string_view part : split_path(path)) {
        prefix += '/';
        prefix += part;
    }
    std::vector<CfbEntry> out;
    for (std::uint32_t member : tree_members(file, file.directory[*index].child)) {
        const CfbDirEntry& entry = file.directory[member];
        if (entry.type != 1 && entry.type != 2) continue;
        CfbEntry listed;
        listed.name = entry.name;
        listed.path = prefix + "/" + entry.name;
        listed.kind = entry.type == 1 ? CfbEntryKind::Storage : CfbEntryKind::Stream;
        listed.size = entry.type == 2 ? entry.size : 0;
        out.push_back(std::move(listed));
    }
    return out;
}

namespace {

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
    put_u16(out, 0x18, 0x003E);
    put_u16(out, 0x1A, v4 ? 4 : 3);
    put_u16(out, 0x1C, 0xFFFE);
    put_u16(out, 0x1E, v4 ? 12 : 9);
    put_u16(out, 0x20, 6);
    put_u32(out, 0x28, v4 ? static_cast<std::uint32_t>(dir_sectors) : 0);  // version 3 leaves it 0
    put_u32(out, 0x2C, static_cast<std::uint32_t>(fat_sectors));
    put_u32(out, 0x30, first_dir);
    put_u32(out, 0x38, kCutoff);
    put_u32(out, 0x3C, first_mini_fat);
    put_u32(out, 0x40, static_cast<std::uint32_t>(mini_fat_sectors));
    put_u32(out, 0x44, first_difat);
    put_u32(out, 0x48, static_cast<std::uint32_t>(difat_sectors));
    for (std::size_t k = 0; k < 109; ++k)
        put_u32(out, 0x4C + 4 * k, k < fat_sectors ? static_cast<std::uint32_t>(k) : kFreeSect);
    // FAT sectors are 0 .. fat_sectors-1; those past the first 109 are listed in the DIFAT sectors.
    for (std::uint64_t d = 0; d < difat_sectors; ++d) {
        const std::size_t base = sector_at(static_cast<std::uint32_t>(fat_sectors + d));
        for (std::size_t k = 0; k < per_difat; ++k) {
            const std::uint64_t fat_index = 109 + d * per_difat + k;
            put_u32(out, base + 4 * k, fat_index < fat_sectors ? static_cast<std::uint32_t>(fat_index) : kFreeSect);
        }
        put_u32(out, base + 4 * per_difat, d + 1 < difat_sectors ? static_cast<std::uint32_t>(fat_sectors + d + 1) : kEndOfChain);
    }
    for (std::size_t k = 0; k < fat.size(); ++k) put_u32(out, sector_size + 4 * k, fat[k]);

    const std::size_t dir_base = sector_at(first_dir);
    for (std::size_t slot = 0; slot < dir_sectors * (sector_size / 128); ++slot) {
        const std::size_t at = dir_base + slot * 128;
        put_u32(out, at + 0x44, kNoStream);
        put_u32(out, at + 0x48, kNoStream);
        put_u32(out, at + 0x4C, kNoStream);
        if (slot >= node_count) continue;
        const CfbWriterNode& node = writer.nodes[slot];
        for (std::size_t c = 0; c < node.name.size(); ++c) put_u16(out, at + 2 * c, node.name[c]);
        put_u16(out, at + 0x40, static_cast<std::uint16_t>((node.name.size() + 1) * 2));
        out[at + 0x42] = slot == 0 ? 5 : (node.is_storage ? 1 : 2);
        out[at + 0x43] = links[slot].red ? 0 : 1;  // 0 red, 1 black
        put_u32(out, at + 0x44, links[slot].left);
        put_u32(out, at + 0x48, links[slot].right);
        put_u32(out, at + 0x4C, links[slot].child);
        if (slot == 0) {
            put_u32(out, at + 0x74, mini_stream.empty() ? kEndOfChain : mini_stream_start);
            put_u64(out, at + 0x78, mini_stream.size());
        } else if (!node.is_storage) {
            put_u32(out, at + 0x74, start[slot]);
            put_u64(out, at + 0x78, node.data.size());  // version 3 files are far below 4 GiB here
        }
    }
    // Mini FAT entries past the last small stream are free, not zero: a zero would chain
    // an unused mini sector to mini sector 0, which checking readers report as damage.
    if (first_mini_fat != kEndOfChain)
        for (std::size_t k = 0; k < mini_fat_sectors * per_fat; ++k)
            put_u32(out, sector_at(first_mini_fat) + 4 * k, k < mini_fat.size() ? mini_fat[k] : kFreeSect);
    if (!mini_stream.empty()) std::memcpy(out.data() + sector_at(mini_stream_start), mini_stream.data(), mini_stream.size());
    for (std::size_t i = 1; i < node_count; ++i) {
        const CfbWriterNode& node = writer.nodes[i];
        if (!node.is_storage && node.data.size() >= kCutoff)
            std::memcpy(out.data() + sector_at(start[i]), node.data.data(), node.data.size());
    }
    return out;
}

}  // namespace zorv::io
