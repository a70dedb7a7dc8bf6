// Test helper: runs a program with arguments, feeds its standard input and
// collects its standard output, standard error and exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorv::test_support {

struct ProcessOutput {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// env: variables to set ("NAME=value") or, written as "NAME", to remove.
ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = {}, const std::vector<std::string>& env = {});

}  // namespace zorv::test_support
