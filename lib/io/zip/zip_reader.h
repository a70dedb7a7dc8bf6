// The ZIP reader under every package format. An archive borrows the package bytes,
// indexes the central directory and hands out parts; every offset is bounds-checked
// and every read is limited per part and by a decompression budget shared per thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zorv::io {

using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

inline constexpr std::uint64_t kDecompressionBudgetBytes = 3221225472ull;  // 3 GiB

// How many more bytes reading parts may produce; only ever decreased, saturating at 0.
// Shared by all archives opened on one thread while any of them is alive.
struct DecompressionBudget {
    std::atomic<std::uint64_t> remaining{kDecompressionBudgetBytes};
};

// Debits n bytes (saturating); false when the budget held less than n before.
bool budget_debit(DecompressionBudget& budget, std::uint64_t n);

struct ZipEntry {
    std::string name;  // UTF-8 (invalid bytes as U+FFFD), backslashes turned into "/"
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated; others refused when read
    std::uint32_t crc32 = 0;   // checked against every part read
};

// An opened package. Immutable after opening; may be read from several threads.
// It borrows the package bytes, which must outlive it.
struct ZipArchive {
    std::span<const std::uint8_t> bytes;
    std::vector<ZipEntry> entries;  // central-directory order
    std::unordered_map<std::string, std::size_t> exact_index;
    std::unordered_map<std::string, std::size_t> lower_index;  // ASCII-lower-cased names
    std::shared_ptr<DecompressionBudget> budget;
};

struct LocatedEntry {
    const ZipEntry* entry = nullptr;
    std::span<const std::uint8_t> data;  // stored (possibly compressed) bytes inside the package
};

Result<ZipArchive> zip_read_archive(std::span<const std::uint8_t> bytes);
// The entry of a part name (leading "/" ignored): the exact name first, else the
// first whose name matches in ASCII lower case; nothing when the package has none.
const ZipEntry* zip_find_entry(const ZipArchive& archive, std::string_view name);
Result<LocatedEntry> zip_locate_entry(const ZipArchive& archive, std::string_view name);
Result<Bytes> zip_read_entry(const ZipArchive& archive, std::string_view name);
// UTF-8 text of a part, byte-order mark removed, invalid sequences as U+FFFD.
Result<std::string> zip_read_text(const ZipArchive& archive, std::string_view name);
// The text of a part the package may lack: nothing when it is absent, the read's
// error when it is present but cannot be read (damaged, checksum, method), so a
// damaged part is never taken for a missing one.
Result<std::optional<std::string>> zip_read_optional_text(const ZipArchive& archive, std::string_view name);
// Hands the content to consumer in chunks of at most 1 MiB while inflating.
Status zip_stream_entry(const ZipArchive& archive, std::string_view name,
                        const std::function<void(std::span<const std::uint8_t>)>& consumer);

// Per-thread part cache of the presentation reader: alive while a scope object lives.
class ZipPartCacheScope {
public:
    ZipPartCacheScope();
    ~ZipPartCacheScope();
    ZipPartCacheScope(const ZipPartCacheScope&) = delete;
    ZipPartCacheScope& operator=(const ZipPartCacheScope&) = delete;
};

// zip_read_entry through the per-thread part cache; nothing when the read fails.
std::optional<SharedBytes> zip_read_entry_cached(const ZipArchive& archive, std::string_view name);

// Length of a part's content as read (0 when the read fails); debits the budget like a read.
std::uint64_t zip_content_length(const ZipArchive& archive, std::string_view name);

// Stable ascending sort of items by the content length of the entry each names.
template <typename Item, typename NameOf>
void sort_by_content_length(const ZipArchive& archive, std::vector<Item>& items, NameOf name_of) {
    std::vector<std::pair<std::uint64_t, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(zip_content_length(archive, name_of(items[i])), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

}  // namespace zorv::io
