// Safe replacement of a file on disk: every finished file the program saves
// goes through write_file_bytes. The new content is written and flushed in a
// private file beside the target and renamed over it, so the old file stays
// whole until the new one is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zorv::io {

// The text of an operating-system failure: the system's message, then
// " (os error N)".
std::string os_error_text(int error_number);

// The path that symbolic links starting at `path` lead to, following at most
// 40 links; a link that cannot be read ends the walk where it stands. Relative
// targets are taken against the directory that holds the link.
std::filesystem::path resolve_link_chain(const std::filesystem::path& path);

// Replaces the file at `path` (links followed) with `bytes`. The temporary
// file ".<name>.<16 hex digits>.tmp~" is created beside the target with the
// target's mode (and owner when the process may set it), written, flushed,
// renamed over the target, and the directory flushed. On any failure up to the
// rename the temporary file is removed, the old file is left exactly as it was
// and the system's text is returned. Once the rename succeeded the file is
// replaced: a failing directory flush after it is a warning to the sink below
// and the result is success, since the user's file does hold the new bytes.
Status write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Receives warnings of writes that succeeded (the program points it at its
// log); without one they are dropped. May be called from any thread.
using WriteWarningSink = void (*)(std::string_view message);
void set_write_warning_sink(WriteWarningSink sink);

// For tests: stands in for fsync(2) of the directory flush; nullptr restores it.
void set_directory_flush_for_tests(int (*flush)(int fd));

}  // namespace zorv::io
