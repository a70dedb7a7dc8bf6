// What a command handler gives back, and how a command is described in the
// command table; the dispatcher turns the result into messages and a status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/cli/args.h"

namespace zorv::app {

struct CommandResult {
    enum class Kind {
        Usage,   // used wrongly: "zorvalen CMD: MESSAGE" + hint, status 2
        Failed,  // used correctly but failed: "zorvalen: MESSAGE", status 1
        Exit,    // finished; chose its status itself, nothing more printed
    };
    Kind kind = Kind::Exit;
    std::string message;
    int status = 0;
};

inline CommandResult usage_error(std::string message) {
    return {CommandResult::Kind::Usage, std::move(message), 2};
}
inline CommandResult command_failed(std::string message) {
    return {CommandResult::Kind::Failed, std::move(message), 1};
}
inline CommandResult command_exit(int status) { return {CommandResult::Kind::Exit, {}, status}; }

using CommandHandler = std::function<CommandResult(const ParsedArgs&)>;

struct CommandSpec {
    std::string word;
    std::string usage;  // full usage text, every line ending with a line feed
    OptionSpec options;
    CommandHandler handler;
};

// The 19 rows of the command table, in their fixed order.
const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view word);

}  // namespace zorv::app
