// The only writers of the commands to standard output and standard error;
// they neutralise control characters so a file's text cannot drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace zorv::app {

// Writes text to standard output as it is (no line feed added).
void print_out(std::string_view text);
// Writes text and one line feed to standard error.
void print_err_line(std::string_view text);

// The neutralising step alone: `terminal` chooses the strict form.
std::string neutralize_controls(std::string_view text, bool terminal);

}  // namespace zorv::app
