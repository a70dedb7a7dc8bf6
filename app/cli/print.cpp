// Printing for the commands. Control characters from files could move the
// cursor or retitle a terminal, so they become U+FFFD before they are written.
#include "app/cli/print.h"

#include <unistd.h>

#include <cstdio>

namespace zorv::app {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void write_locked(std::FILE* stream, std::string_view text) {
    // One fwrite holds the stream's lock, so lines of other threads never interleave.
    // A short write sets the stream's error flag, which the command's end checks
    // for standard output (standard error has nowhere to report to).
    if (!text.empty()) (void)std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

std::string neutralize_controls(std::string_view text, bool terminal) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        // U+0080..U+009F (C1 controls) are the two bytes C2 80..C2 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out += kReplacement;
                ++i;
                continue;
            }
        }
        bool replace = terminal ? ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F)
                                : byte == 0x1B;
        if (replace)
            out += kReplacement;
        else
            out += static_cast<char>(byte);
    }
    return out;
}

void print_out(std::string_view text) {
    write_locked(stdout, neutralize_controls(text, isatty(STDOUT_FILENO) == 1));
}

void print_err_line(std::string_view text) {
    std::string line = neutralize_controls(text, true);
    line += '\n';
    write_locked(stderr, line);
}

}  // namespace zorv::app
