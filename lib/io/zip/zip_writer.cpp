// Building packages in memory. Each part is written at once; directory records are
// built by zip_finish from what was written, so a part replaced by a later one of
// the same name can be cut out of the output and never reaches the package.
#include "io/zip/zip_writer.h"

#include <algorithm>
#include <thread>

#include "io/text/little_endian.h"
#include "io/text/lower_case.h"
#include "io/zip/crc32.h"
#include "io/zip/deflate.h"

namespace zorv::io {

namespace {

constexpr std::uint64_t kZip64Mark = 0xFFFFFFFFu;
constexpr std::size_t kMinCompressBytes = 65;
constexpr std::size_t kParallelAboveBytes = 2097152;
constexpr std::size_t kMaxNameBytes = 65535;

void put_bytes(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

bool sizes_need_zip64(const ZipWrittenPart& part) {
    return part.uncompressed_size >= kZip64Mark || part.compressed_size >= kZip64Mark;
}

unsigned processor_count() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

Bytes deflate_part(std::span<const std::uint8_t> data) {
    const unsigned processors = processor_count();
    if (processors < 2 || data.size() <= kParallelAboveBytes) return deflate_raw(data);
    std::vector<Bytes> pieces = deflate_raw_pieces(data, std::min(processors, 4u));
    std::size_t total = 0;
    for (const Bytes& piece : pieces) total += piece.size();
    Bytes out;
    out.reserve(total);
    for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// Cuts an earlier part out of the output and shifts the parts written after it.
void remove_part(ZipWriter& writer, std::size_t index) {
    const ZipWrittenPart removed = writer.parts[index];
    const auto begin = writer.output.begin() + static_cast<std::ptrdiff_t>(removed.local_header_offset);
    writer.output.erase(begin, begin + static_cast<std::ptrdiff_t>(removed.record_size));
    writer.parts.erase(writer.parts.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < writer.parts.size(); ++i) writer.parts[i].local_header_offset -= removed.record_size;
    for (auto& [key, position] : writer.name_map)
        if (position > index) --position;
}

}  // namespace

void zip_add_entry(ZipWriter& writer, std::string_view name, std::span<const std::uint8_t> data, bool compress) {
    if (name.size() > kMaxNameBytes) {
        if (writer.refused_name.empty()) writer.refused_name = std::string(name.substr(0, 64));
        return;
    }
    ZipWrittenPart part;
    part.name = std::string(name);
    part.crc32 = crc32_update(0, data);
    part.uncompressed_size = data.size();
    Bytes deflated;
    const bool deflate = compress && data.size() >= kMinCompressBytes;
    if (deflate) {
        deflated = deflate_part(data);
        part.method = 8;
        part.compressed_size = deflated.size();
    } else {
        part.method = 0;
        part.compressed_size = data.size();
    }

    const std::string key = unicode_lowered(name);
    if (auto found = writer.name_map.find(key); found != writer.name_map.end()) {
        remove_part(writer, found->second);
        writer.name_map.erase(found);
    }

    Bytes& out = writer.output;
    part.local_header_offset = out.size();
    const bool zip64_sizes = sizes_need_zip64(part);
    const bool zip64_offset = part.local_header_offset >= kZip64Mark;
    part.local_version = (zip64_sizes || zip64_offset) ? 45 : 20;
    const std::span<const std::uint8_t> payload = deflate ? std::span<const std::uint8_t>(deflated) : data;
    const std::size_t needed = out.size() + 50 + name.size() + payload.size();
    if (needed > out.capacity()) out.reserve(std::max(needed, out.capacity() * 2));  // geometric: many small parts stay linear
    append_le32(out, 0x04034B50);
    append_le16(out, part.local_version);
    append_le16(out, 0x0800);
    append_le16(out, part.method);
    append_le16(out, 0);
    append_le16(out, 0x0021);
    append_le32(out, part.crc32);
    append_le32(out, zip64_sizes ? kZip64Mark : static_cast<std::uint32_t>(part.compressed_size));
    append_le32(out, zip64_sizes ? kZip64Mark : static_cast<std::uint32_t>(part.uncompressed_size));
    append_le16(out, static_cast<std::uint16_t>(name.size()));
    append_le16(out, zip64_sizes ? 20 : 0);
    put_bytes(out, name);
    if (zip64_sizes) {
        append_le16(out, 1);
        append_le16(out, 16);
        append_le64(out, part.uncompressed_size);
        append_le64(out, part.compressed_size);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    part.record_size = out.size() - part.local_header_offset;

    writer.name_map.emplace(key, writer.parts.size());
    writer.parts.push_back(std::move(part));
}

Result<Bytes> zip_finish(ZipWriter writer) {
    if (!writer.refused_name.empty())
        return make_error("part name too long for a ZIP package: '" + writer.refused_name + "...'");
    Bytes& out = writer.output;
    const std::uint64_t dir_offset = out.size();
    for (const ZipWrittenPart& part : writer.parts) {
        const bool zip64_sizes = sizes_need_zip64(part);
        const bool zip64_offset = part.local_header_offset >= kZip64Mark;
        const std::uint16_t version = (part.local_version == 45 || zip64_offset) ? 45 : 20;
        const std::uint16_t extra = static_cast<std::uint16_t>((zip64_sizes ? 16 : 0) + (zip64_offset ? 8 : 0));
        append_le32(out, 0x02014B50);
        append_le16(out, version);
        append_le16(out, version);
        append_le16(out, 0x0800);
        append_le16(out, part.method);
        append_le16(out, 0);
        append_le16(out, 0x0021);
        append_le32(out, part.crc32);
        append_le32(out, zip64_sizes ? kZip64Mark : static_cast<std::uint32_t>(part.compressed_size));
        append_le32(out, zip64_sizes ? kZip64Mark : static_cast<std::uint32_t>(part.uncompressed_size));
        append_le16(out, static_cast<std::uint16_t>(part.name.size()));
        append_le16(out, extra == 0 ? 0 : static_cast<std::uint16_t>(extra + 4));
        append_le16(out, 0);
        append_le16(out, 0);
        append_le16(out, 0);
        append_le32(out, 0);
        append_le32(out, zip64_offset ? kZip64Mark : static_cast<std::uint32_t>(part.local_header_offset));
        put_bytes(out, part.name);
        if (extra != 0) {
            append_le16(out, 1);
            append_le16(out, extra);
            if (zip64_sizes) {
                append_le64(out, part.uncompressed_size);
                append_le64(out, part.compressed_size);
            }
            if (zip64_offset) append_le64(out, part.local_header_offset);
        }
    }
    const std::uint64_t dir_size = out.size() - dir_offset;
    const std::uint64_t count = writer.parts.size();
    const bool zip64_end = count >= 0xFFFF || dir_offset >= kZip64Mark || dir_size >= kZip64Mark;
    if (zip64_end) {
        const std::uint64_t record_offset = out.size();
        append_le32(out, 0x06064B50);
        append_le64(out, 44);
        append_le16(out, 45);
        append_le16(out, 45);
        append_le32(out, 0);
        append_le32(out, 0);
        append_le64(out, count);
        append_le64(out, count);
        append_le64(out, dir_size);
        append_le64(out, dir_offset);
        append_le32(out, 0x07064B50);
        append_le32(out, 0);
        append_le64(out, record_offset);
        append_le32(out, 1);
    }
    append_le32(out, 0x06054B50);
    append_le16(out, 0);
    append_le16(out, 0);
    append_le16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count));
    append_le16(out, zip64_end ? 0xFFFF : static_cast<std::uint16_t>(count));
    append_le32(out, zip64_end ? kZip64Mark : static_cast<std::uint32_t>(dir_size));
    append_le32(out, zip64_end ? kZip64Mark : static_cast<std::uint32_t>(dir_offset));
    append_le16(out, 0);
    return std::move(writer.output);
}

}  // namespace zorv::io
