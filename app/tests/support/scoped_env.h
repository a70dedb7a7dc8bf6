// Test helper: sets or removes one environment variable for the guard's
// lifetime and puts back what was there before, even after a failed assertion.
#pragma once

#include <optional>
#include <string>

namespace zorv::test_support {

class ScopedEnv {
public:
    // value: the text to set, or nothing to remove the variable.
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace zorv::test_support
