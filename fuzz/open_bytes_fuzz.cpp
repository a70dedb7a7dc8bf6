// The whole open path from bytes, as the opener takes it after reading a file:
// rights management and package passwords first (a fixed password), then the
// workbook reader on whatever package comes out.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "io/cfb/compound_file.h"
#include "io/crypto/ooxml_decrypt.h"
#include "io/odf_crypto/odf_decrypt.h"
#include "io/probe/detect.h"
#include "io/xlsx/read/read_xlsx.h"

using namespace zorv::io;

namespace {

constexpr std::string_view kPassword = "Secret123";  // the password of the encrypted seeds

// Password hashing of up to ten million rounds is what the formats allow and the
// user can cancel; the harness cancels it after two seconds as the user would.
struct CancelLater {
    std::atomic<bool> flag{false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread timer{[this] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(2), [this] { return finished; })) flag = true;
    }};
    ~CancelLater() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_one();
        timer.join();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (const auto compound = cfb_open(bytes)) {
        if (is_irm_protected(*compound)) return 0;
        std::size_t visited = 0;
        walk_compound_entries(*compound, [&](const CfbEntry& entry) {
            if (entry.kind == CfbEntryKind::Stream) (void)cfb_read_stream(*compound, entry.path);
            return ++visited < 32;
        });
    }
    if (is_encrypted_ooxml(bytes) || is_encrypted_odf(bytes)) {
        CancelLater cancel;
        auto plain = is_encrypted_ooxml(bytes) ? decrypt_ooxml_package(bytes, kPassword, &cancel.flag)
                                               : decrypt_odf_package(bytes, kPassword, &cancel.flag);
        if (!plain) return 0;
        bytes.assign(plain->begin(), plain->end());
    }
    (void)sniff_format(bytes);
    (void)read_xlsx(bytes);
    return 0;
}
