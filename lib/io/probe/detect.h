// Telling what a file is: by the extension of its path, by its content, by whether
// it is a password-protected or rights-managed container, and whether its name marks
// a template. All pure; none touches the file system.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/cfb/compound_file.h"
#include "io/probe/file_format.h"

namespace zorv::io {

// The ASCII-lower-cased text after the last dot of the file name; nothing when the
// name has no dot, its only dot leads, or the extension is not valid UTF-8.
std::optional<std::string> path_extension(std::string_view path);

FileFormat probe_format(std::string_view path);
FileFormat sniff_format(std::span<const std::uint8_t> bytes);

bool is_encrypted_ooxml(std::span<const std::uint8_t> bytes);
bool is_encrypted_odf(std::span<const std::uint8_t> bytes);
bool is_password_protected(std::span<const std::uint8_t> bytes);
bool is_irm_protected(const CompoundFile& file);

// Depth-first over storages down to depth 8, at most 100,000 entries; the visitor
// answers whether the walk goes on.
void walk_compound_entries(const CompoundFile& file, const std::function<bool(const CfbEntry&)>& visitor);

bool has_code_text_extension(std::string_view path);
bool is_template_path(std::string_view path);

}  // namespace zorv::io
