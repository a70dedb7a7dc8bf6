// Format detection on arbitrary bytes: the content sniffer, the password and
// rights-management tests, and the compound-file walk they stand on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/cfb/compound_file.h"
#include "io/probe/detect.h"

using namespace zorv::io;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)sniff_format(bytes);
    (void)is_encrypted_ooxml(bytes);
    (void)is_encrypted_odf(bytes);
    (void)is_password_protected(bytes);
    // The first line doubles as a file name for the extension tests.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view name = text.substr(0, std::min<std::size_t>(text.find('\n'), 256));
    (void)probe_format(name);
    (void)path_extension(name);
    (void)is_template_path(name);
    (void)has_code_text_extension(name);
    if (const auto compound = cfb_open(bytes)) {
        (void)is_irm_protected(*compound);
        std::size_t visited = 0;
        walk_compound_entries(*compound, [&](const CfbEntry& entry) {
            return ++visited < 256;
        });
    }
    return 0;
}
