// Opening packages, locating parts and inflating them within the limits. Untrusted
// numbers from the directory only ever bound work; every read is checked against
// the package length, and every part read is checked against its CRC-32.
#include "io/zip/zip_reader.h"

#include <cstring>
#include <limits>

#include <libdeflate.h>
#include <zlib.h>

#include "io/text/little_endian.h"
#include "io/text/utf8.h"
#include "io/zip/crc32.h"
#include "sheet/value/ascii_text.h"

namespace zorv::io {

namespace {

constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kEocdSize = 22;
constexpr std::size_t kMaxCommentSearch = 65557;  // 22 + the longest comment
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

thread_local std::weak_ptr<DecompressionBudget> t_current_budget;
thread_local std::unique_ptr<std::unordered_map<std::string, SharedBytes>> t_part_cache;

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > kMaxU64 - b ? kMaxU64 : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b; }

// True when [offset, offset + size) lies within a package of length len.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t len) {
    return offset <= len && size <= len - offset;
}

bool signature_at(std::span<const std::uint8_t> b, std::uint64_t offset, std::uint8_t third, std::uint8_t fourth) {
    const std::uint8_t* p = b.data() + offset;
    return p[0] == 0x50 && p[1] == 0x4B && p[2] == third && p[3] == fourth;
}

std::shared_ptr<DecompressionBudget> thread_budget() {
    std::shared_ptr<DecompressionBudget> budget = t_current_budget.lock();
    if (!budget) {
        budget = std::make_shared<DecompressionBudget>();
        t_current_budget = budget;
    }
    return budget;
}

Error decompress_error(const ZipEntry& entry) { return make_error("could not decompress '" + entry.name + "'"); }

Error corrupt_part_error(const ZipEntry& entry) {
    return make_error("corrupt part '" + entry.name + "' in package (checksum mismatch)");
}

Error unsupported_method_error(const ZipEntry& entry) {
    return make_error("unsupported ZIP compression method (" + std::to_string(entry.method) + ")");
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    return d.get();
}

// Inflates raw DEFLATE with zlib into out, never producing more than limit bytes.
// Returns true when the stream ended within the limit; *produced counts the output.
bool inflate_limited(std::span<const std::uint8_t> in, std::uint64_t limit, Bytes& out, std::uint64_t* produced) {
    z_stream zs{};
    *produced = 0;
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    out.resize(static_cast<std::size_t>(std::min(limit, sat_mul(in.size(), 2))));
    std::size_t in_pos = 0, out_pos = 0;
    bool ended = false;
    for (;;) {
        if (out_pos == out.size()) {
            if (out.size() >= limit) {
                // Full at the limit: the stream may only end here without another byte.
                std::uint8_t probe;
                const std::size_t in_left = in.size() - in_pos;
                zs.next_in = const_cast<Bytef*>(in.data() + in_pos);
                zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
                zs.next_out = &probe;
                zs.avail_out = 1;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                if (rc == Z_STREAM_END && zs.avail_out == 1) ended = true;
                else if (zs.avail_out == 0) *produced = out_pos + 1;
                break;
            }
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, std::max<std::uint64_t>(out.size() * 2, 4096))));
        }
        const std::size_t in_left = in.size() - in_pos;
        const std::size_t in_slice = std::min<std::size_t>(in_left, 1u << 30);
        const std::size_t out_room = std::min<std::size_t>(out.size() - out_pos, 1u << 30);
        zs.next_in = const_cast<Bytef*>(in.data() + in_pos);
        zs.avail_in = static_cast<uInt>(in_slice);
        zs.next_out = out.data() + out_pos;
        zs.avail_out = static_cast<uInt>(out_room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        in_pos += in_slice - zs.avail_in;
        out_pos += out_room - zs.avail_out;
        if (rc == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (rc == Z_BUF_ERROR && in_pos == in.size() && zs.avail_out != 0) break;  // input ran out
    }
    inflateEnd(&zs);
    if (*produced < out_pos) *produced = out_pos;
    out.resize(out_pos);
    return ended;
}

Result<Bytes> read_deflated(const ZipArchive& archive, const LocatedEntry& located) {
    const ZipEntry& entry = *located.entry;
    DecompressionBudget& budget = *archive.budget;
    const std::uint64_t limit = std::min({sat_add(sat_mul(entry.compressed_size, 1040), kMiB),
                                          sat_add(sat_mul(std::max<std::uint64_t>(entry.uncompressed_size, 1), 2), 512 * kMiB),
                                          budget.remaining.load(), std::uint64_t(1024) * kMiB});
    Bytes out;
    // Fast path: when the declared size is within the limit and plausible for the
    // stored size, one libdeflate call into a buffer of that size usually settles it;
    // anything unusual falls back to the bounded zlib loop, which grows as data arrives.
    const bool plausible = entry.uncompressed_size <= sat_add(sat_mul(entry.compressed_size, 256), kMiB);
    if (entry.uncompressed_size <= limit && entry.uncompressed_size > 0 && plausible) {
        if (libdeflate_decompressor* d = thread_decompressor()) {
            out.resize(static_cast<std::size_t>(entry.uncompressed_size));
            std::size_t actual = 0;
            if (libdeflate_deflate_decompress_ex(d, located.data.data(), located.data.size(), out.data(), out.size(),
                                                 nullptr, &actual) == LIBDEFLATE_SUCCESS) {
                out.resize(actual);
                budget_debit(budget, actual);
                return out;
            }
        }
    }
    std::uint64_t produced = 0;
    if (!inflate_limited(located.data, limit, out, &produced)) {
        budget_debit(budget, std::max<std::uint64_t>(produced, entry.compressed_size));
        return decompress_error(entry);
    }
    budget_debit(budget, out.size());
    return out;
}

}  // namespace

bool budget_debit(DecompressionBudget& budget, std::uint64_t n) {
    std::uint64_t held = budget.remaining.load();
    while (!budget.remaining.compare_exchange_weak(held, held >= n ? held - n : 0)) {
    }
    return held >= n;
}

Result<ZipArchive> zip_read_archive(std::span<const std::uint8_t> bytes) {
    const std::uint64_t len = bytes.size();
    if (len < kEocdSize) return make_error("not a valid ZIP file");
    const std::uint64_t lowest = len > kMaxCommentSearch ? len - kMaxCommentSearch : 0;
    std::uint64_t eocd = len - kEocdSize;
    for (;; --eocd) {
        if (signature_at(bytes, eocd, 0x05, 0x06)) break;
        if (eocd == lowest) return make_error("not a valid ZIP file");
    }
    std::uint64_t count = le16(bytes.data() + eocd + 10);
    std::uint64_t dir_offset = le32(bytes.data() + eocd + 16);
    if (eocd >= 20 && signature_at(bytes, eocd - 20, 0x06, 0x07)) {
        const std::uint64_t z64 = le64(bytes.data() + eocd - 20 + 8);
        if (!within(z64, 4, len)) return make_error("truncated ZIP");
        if (signature_at(bytes, z64, 0x06, 0x06)) {
            if (!within(z64, 56, len)) return make_error("truncated ZIP");
            count = le64(bytes.data() + z64 + 32);
            dir_offset = le64(bytes.data() + z64 + 48);
        }
    }

    ZipArchive archive;
    archive.bytes = bytes;
    const std::uint64_t records = std::min<std::uint64_t>(count, len / kCentralSize);
    archive.entries.reserve(static_cast<std::size_t>(records));
    std::uint64_t at = dir_offset;
    for (std::uint64_t r = 0; r < records; ++r) {
        if (!within(at, 4, len)) return make_error("truncated ZIP");
        if (!signature_at(bytes, at, 0x01, 0x02)) return make_error("corrupt ZIP directory");
        if (!within(at, kCentralSize, len)) return make_error("truncated ZIP");
        const std::uint8_t* p = bytes.data() + at;
        const std::uint64_t name_len = le16(p + 28), extra_len = le16(p + 30), comment_len = le16(p + 32);
        if (!within(at, kCentralSize + name_len, len)) return make_error("truncated ZIP");
        ZipEntry entry;
        entry.method = le16(p + 10);
        entry.crc32 = le32(p + 16);
        const std::uint32_t comp32 = le32(p + 20), uncomp32 = le32(p + 24), offset32 = le32(p + 42);
        entry.compressed_size = comp32;
        entry.uncompressed_size = uncomp32;
        entry.local_header_offset = offset32;
        const std::uint64_t extra_at = at + kCentralSize + name_len;
        if (within(extra_at, extra_len, len) && extra_len > 3) {
            const std::uint8_t* e = bytes.data() + extra_at;
            std::uint64_t left = extra_len;
            while (left > 3) {
                const std::uint16_t id = le16(e), size = le16(e + 2);
                if (left < std::uint64_t(size) + 4) break;
                if (id == 1) {
                    const std::uint8_t* v = e + 4;
                    std::uint64_t room = size;
                    const auto take = [&](std::uint32_t field, std::uint64_t& target) {
                        if (field != 0xFFFFFFFFu || room < 8) return;
                        target = le64(v);
                        v += 8;
                        room -= 8;
                    };
                    take(uncomp32, entry.uncompressed_size);
                    take(comp32, entry.compressed_size);
                    take(offset32, entry.local_header_offset);
                    break;
                }
                e += 4 + size;
                left -= 4 + std::uint64_t(size);
            }
        }
        std::string name = utf8_lossy(bytes.subspan(at + kCentralSize, name_len));
        for (char& c : name)
            if (c == '\\') c = '/';
        entry.name = std::move(name);
        archive.entries.push_back(std::move(entry));
        at += kCentralSize + name_len + extra_len + comment_len;
    }
    archive.exact_index.reserve(archive.entries.size());
    archive.lower_index.reserve(archive.entries.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        archive.exact_index.emplace(archive.entries[i].name, i);
        archive.lower_index.emplace(sheet::ascii_lowered(archive.entries[i].name), i);
    }
    archive.budget = thread_budget();
    return archive;
}

const ZipEntry* zip_find_entry(const ZipArchive& archive, std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    auto found = archive.exact_index.find(std::string(name));
    if (found == archive.exact_index.end()) {
        found = archive.lower_index.find(sheet::ascii_lowered(name));
        if (found == archive.lower_index.end()) return nullptr;
    }
    return &archive.entries[found->second];
}

Result<LocatedEntry> zip_locate_entry(const ZipArchive& archive, std::string_view name) {
    const ZipEntry* found = zip_find_entry(archive, name);
    if (found == nullptr) {
        while (!name.empty() && name.front() == '/') name.remove_prefix(1);
        return make_error("missing part '" + std::string(name) + "' in package");
    }
    const ZipEntry& entry = *found;
    const std::span<const std::uint8_t> b = archive.bytes;
    const std::uint64_t len = b.size();
    const std::uint64_t at = entry.local_header_offset;
    if (!within(at, 4, len)) return make_error("truncated ZIP");
    if (!signature_at(b, at, 0x03, 0x04)) return make_error("corrupt ZIP header");
    if (!within(at, kLocalSize, len)) return make_error("truncated ZIP");
    const std::uint64_t data_at = at + kLocalSize + le16(b.data() + at + 26) + le16(b.data() + at + 28);
    if (!within(data_at, entry.compressed_size, len)) return make_error("truncated ZIP");
    return LocatedEntry{&entry, b.subspan(static_cast<std::size_t>(data_at), static_cast<std::size_t>(entry.compressed_size))};
}

Result<Bytes> zip_read_entry(const ZipArchive& archive, std::string_view name) {
    const LocatedEntry located = ZORV_TRY(zip_locate_entry(archive, name));
    const ZipEntry& entry = *located.entry;
    Bytes out;
    if (entry.method == 0) {
        if (!budget_debit(*archive.budget, located.data.size())) return make_error("ZIP package too large");
        out.assign(located.data.begin(), located.data.end());
    } else if (entry.method == 8) {
        out = ZORV_TRY(read_deflated(archive, located));
    } else {
        return unsupported_method_error(entry);
    }
    if (crc32_update(0, out) != entry.crc32) return corrupt_part_error(entry);
    return out;
}

Result<std::string> zip_read_text(const ZipArchive& archive, std::string_view name) {
    const Bytes bytes = ZORV_TRY(zip_read_entry(archive, name));
    std::span<const std::uint8_t> view = bytes;
    if (view.size() >= 3 && view[0] == 0xEF && view[1] == 0xBB && view[2] == 0xBF) view = view.subspan(3);
    return utf8_lossy(view);
}

Result<std::optional<std::string>> zip_read_optional_text(const ZipArchive& archive, std::string_view name) {
    if (!zip_find_entry(archive, name)) return std::optional<std::string>();
    return std::optional<std::string>(ZORV_TRY(zip_read_text(archive, name)));
}

Status zip_stream_entry(const ZipArchive& archive, std::string_view name,
                        const std::function<void(std::span<const std::uint8_t>)>& consumer) {
    const LocatedEntry located = ZORV_TRY(zip_locate_entry(archive, name));
    const ZipEntry& entry = *located.entry;
    std::uint32_t crc = 0;
    if (entry.method == 0) {
        for (std::size_t at = 0; at < located.data.size(); at += kMiB) {
            const auto slice = located.data.subspan(at, std::min<std::size_t>(kMiB, located.data.size() - at));
            crc = crc32_update(crc, slice);
            consumer(slice);
        }
    } else if (entry.method == 8) {
        const std::uint64_t limit = std::min({sat_add(sat_mul(entry.compressed_size, 1040), kMiB),
                                              sat_add(sat_mul(std::max<std::uint64_t>(entry.uncompressed_size, 1), 2), 512 * kMiB),
                                              std::uint64_t(4096) * kMiB});
        z_stream zs{};
        if (inflateInit2(&zs, -15) != Z_OK) return decompress_error(entry);
        Bytes buffer(kMiB);
        std::uint64_t total = 0;
        std::size_t in_pos = 0;
        bool failed = true;
        for (;;) {
            const std::size_t in_slice = std::min<std::size_t>(located.data.size() - in_pos, 1u << 30);
            zs.next_in = const_cast<Bytef*>(located.data.data() + in_pos);
            zs.avail_in = static_cast<uInt>(in_slice);
            zs.next_out = buffer.data();
            zs.avail_out = static_cast<uInt>(buffer.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            const std::size_t consumed = in_slice - zs.avail_in;
            const std::size_t step = buffer.size() - zs.avail_out;
            in_pos += consumed;
            total += step;
            if (total > limit) break;
            if (!budget_debit(*archive.budget, step)) break;
            if (step > 0) {
                crc = crc32_update(crc, std::span(buffer.data(), step));
                consumer(std::span<const std::uint8_t>(buffer.data(), step));
            }
            if (rc == Z_STREAM_END) {
                failed = false;
                break;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) break;
            if (consumed == 0 && step == 0) break;  // input exhausted before the end of the stream
        }
        inflateEnd(&zs);
        if (failed) return decompress_error(entry);
    } else {
        return unsupported_method_error(entry);
    }
    if (crc != entry.crc32) return corrupt_part_error(entry);
    return {};
}

ZipPartCacheScope::ZipPartCacheScope() { t_part_cache = std::make_unique<std::unordered_map<std::string, SharedBytes>>(); }

ZipPartCacheScope::~ZipPartCacheScope() { t_part_cache.reset(); }

std::optional<SharedBytes> zip_read_entry_cached(const ZipArchive& archive, std::string_view name) {
    if (t_part_cache && !t_part_cache->empty()) {
        auto found = t_part_cache->find(std::string(name));
        if (found != t_part_cache->end()) return found->second;
    }
    auto read = zip_read_entry(archive, name);
    if (!read.ok()) return std::nullopt;
    SharedBytes shared = std::make_shared<const Bytes>(std::move(read).value());
    if (t_part_cache) (*t_part_cache)[std::string(name)] = shared;
    return shared;
}

std::uint64_t zip_content_length(const ZipArchive& archive, std::string_view name) {
    auto read = zip_read_entry(archive, name);
    return read.ok() ? read.value().size() : 0;
}

}  // namespace zorv::io
