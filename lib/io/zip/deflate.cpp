// Raw DEFLATE through zlib at level 6 (lazy matching, 128 chain probes). Pieces are
// compressed by independent streams; a sync flush leaves each non-last piece
// byte-aligned after a non-final block, so the pieces concatenate into one stream.
#include "io/zip/deflate.h"

#include <algorithm>
#include <atomic>

#include <zlib.h>

#include "base/threads.h"

namespace zorv::io {

namespace {

std::vector<std::uint8_t> deflate_one(std::span<const std::uint8_t> data, bool last) {
    z_stream zs{};
    std::vector<std::uint8_t> out;
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    out.resize(deflateBound(&zs, data.size()) + 16);
    // zlib takes 32-bit counts; feed the input in slices below 1 GiB.
    std::size_t in_pos = 0, out_pos = 0;
    for (;;) {
        const std::size_t in_left = data.size() - in_pos;
        const std::size_t slice = std::min<std::size_t>(in_left, 1u << 30);
        zs.next_in = const_cast<Bytef*>(data.data() + in_pos);
        zs.avail_in = static_cast<uInt>(slice);
        const bool final_slice = slice == in_left;
        const int flush = final_slice ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        for (;;) {
            if (out.size() - out_pos < 65536) out.resize(out.size() + std::max<std::size_t>(out.size() / 2, 65536));
            zs.next_out = out.data() + out_pos;
            const std::size_t room = std::min<std::size_t>(out.size() - out_pos, 1u << 30);
            zs.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&zs, flush);
            out_pos += room - zs.avail_out;
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) break;
            if (zs.avail_in == 0 && zs.avail_out != 0) break;
        }
        in_pos += slice;
        if (final_slice) break;
    }
    deflateEnd(&zs);
    out.resize(out_pos);
    return out;
}

}  // namespace

std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> data) { return deflate_one(data, true); }

std::vector<std::vector<std::uint8_t>> deflate_raw_pieces(std::span<const std::uint8_t> data, unsigned threads) {
    const std::size_t count = std::max<std::size_t>(1, (data.size() + kDeflatePieceBytes - 1) / kDeflatePieceBytes);
    std::vector<std::vector<std::uint8_t>> pieces(count);
    std::atomic<std::size_t> next{0};
    // Each worker writes only the pieces it claimed; the join publishes them.
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            const std::size_t begin = i * kDeflatePieceBytes;
            const std::size_t nominal_end = begin + kDeflatePieceBytes;
            const std::size_t end = std::min(nominal_end, data.size());
            pieces[i] = deflate_one(data.subspan(begin, end - begin), nominal_end >= data.size());
        }
    };
    // Workers that cannot start run here in turn; the claimed-piece counter shares the work either way.
    run_on_threads(std::max(1u, threads), [&](std::size_t) { work(); });
    return pieces;
}

}  // namespace zorv::io
