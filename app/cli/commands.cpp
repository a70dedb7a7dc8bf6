// The command table: each command word with its usage text, its options and
// its handler. Commands whose subsystems this build lacks say so and fail.
#include "app/cli/command.h"

#include "app/cli/commands_tui.h"
#include "app/cli/get_set_eval.h"
#include "app/cli/usage_texts.h"
#include "app/mcp/server.h"

namespace zorv::app {

namespace {

// A command that this build recognises but cannot run: an honest failure.
CommandHandler not_available(std::string word) {
    return [word](const ParsedArgs&) { return command_failed(word + ": not available in this build"); };
}

CommandSpec row(std::string word, OptionSpec options, CommandHandler handler) {
    std::string usage(command_usage_text(word));
    return CommandSpec{std::move(word), std::move(usage), std::move(options), std::move(handler)};
}

std::vector<CommandSpec> build_table() {
    std::vector<CommandSpec> table;
    table.push_back(row("convert",
                        {{"to", "out", "output", "sheet", "password", "encoding", "from-encoding", "handouts", "width"},
                         {"quiet", "pdfa", "notes"}},
                        not_available("convert")));
    table.push_back(row("cat", {{"sheet", "range", "format", "width", "password"}, {"formulas", "raw"}},
                        not_available("cat")));
    table.push_back(row("eval", {{"sheet", "password"}, {}}, cli_eval));
    table.push_back(row("get", {{"sheet", "format", "password"}, {"raw", "formulas"}}, cli_get));
    table.push_back(row("set", {{"sheet", "output", "password"}, {}}, cli_set));
    table.push_back(row("recalc", {{"output", "password"}, {}}, not_available("recalc")));
    table.push_back(row("run-macro", {{"output", "password"}, {"trust", "save", "allow-writes", "allow-suspicious"}},
                        not_available("run-macro")));
    table.push_back(row("merge",
                        {{"out", "sheet", "name", "query", "sql", "password-env"},
                         {"pdf", "single", "quiet", "allow-remote"}},
                        not_available("merge")));
    table.push_back(row("info", {{"password"}, {"json", "page-starts"}}, not_available("info")));
    table.push_back(row("sign",
                        {{"cert", "password-file", "password-env", "reason", "tsa", "level", "output", "pkcs11", "slot",
                          "cert-label", "cert-subject", "cert-sha1", "pin-env"},
                         {"quiet", "store", "list"}},
                        not_available("sign")));
    table.push_back(row("verify", {{"password"}, {"json"}}, not_available("verify")));
    table.push_back(row("extend", {{"level", "tsa", "output"}, {"quiet"}}, not_available("extend")));
    table.push_back(row("inventory", {{"output"}, {"quiet", "no-recurse"}}, not_available("inventory")));
    table.push_back(row("inspect", {{"remove", "output", "password"}, {"json"}}, not_available("inspect")));
    table.push_back(row("policy", {{"templates"}, {"list"}}, not_available("policy")));
    table.push_back(row("api", {}, not_available("api")));
    table.push_back(row("mcp", {}, [](const ParsedArgs&) {
                        // Extra arguments of mcp are ignored.
                        mcp_stdio_loop();
                        return command_exit(0);
                    }));
    table.push_back(row("tui", {}, [](const ParsedArgs& args) { return run_tui_command(args.positional); }));
    table.push_back(CommandSpec{"help", "", {}, nullptr});
    return table;
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

const CommandSpec* find_command(std::string_view word) {
    // Words shorter than 2 or longer than 9 bytes are never commands.
    if (word.size() < 2 || word.size() > 9) return nullptr;
    for (const CommandSpec& row : command_table())
        if (row.word == word) return &row;
    return nullptr;
}

}  // namespace zorv::app
