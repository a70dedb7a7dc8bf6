// The command dispatcher: command word and aliases, help and version, option
// parsing, the handler's run, and the turning of its result into an exit status.
#include "app/cli/dispatch.h"

#include <cstdio>

#include "app/cli/command.h"
#include "app/cli/print.h"
#include "app/settings/process_settings.h"
#include "app/settings/settings.h"

namespace zorv::app {

namespace {

void report_usage_error(std::string_view command, std::string_view message) {
    print_err_line("zorvalen " + std::string(command) + ": " + std::string(message));
    print_err_line("Try 'zorvalen " + std::string(command) + " --help'.");
}

int report(std::string_view command, const CommandResult& result) {
    switch (result.kind) {
        case CommandResult::Kind::Usage:
            report_usage_error(command, result.message);
            return 2;
        case CommandResult::Kind::Failed:
            print_err_line("zorvalen: " + result.message);
            return 1;
        case CommandResult::Kind::Exit:
            return result.status;
    }
    return 1;
}

CliDispatch finish(int status) {
    // Output lost to a full disk or a closed pipe is a failure, not a success;
    // the writes leave the stream's error flag set, so one check covers them all.
    const bool output_lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (output_lost && status == 0) {
        print_err_line("zorvalen: the output could not be written");
        status = 1;
    }
    return {true, status};
}

int run_help(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1].empty()) {
        print_out(main_usage());
        return 0;
    }
    const std::string& word = args[1];
    const CommandSpec* command = find_command(word);
    if (command == nullptr || command->word == "help")
        return report("help", usage_error("unknown command '" + word + "'"));
    print_out(command->usage);
    return 0;
}

}  // namespace

std::string main_usage() {
    return "Zorvalen 1.1.0: spreadsheets and documents.\n"
           "\n"
           "Usage:\n"
           "  zorvalen [FILE...]          open files in the window\n"
           "  zorvalen tui [FILE]         edit a file in the terminal (also: --tui)\n"
           "  zorvalen <command> [ARGS]   work on files without a window\n"
           "\n"
           "Commands:\n"
           "  convert   convert files to another format (pdf, xlsx, docx, csv, md...)\n"
           "  cat       print the cells of a spreadsheet or the text of a document\n"
           "  eval      compute a formula\n"
           "  get       print cell values\n"
           "  set       change cells and save\n"
           "  recalc    recalculate every formula and save\n"
           "  run-macro run a macro of a workbook (.xlsm) and save\n"
           "  merge     mail merge a document with a spreadsheet, CSV file or database\n"
           "  info      describe files (type, sheets, pages, author, macros...)\n"
           "  sign      sign a document with a certificate file (.p12, .pfx)\n"
           "  verify    check the digital signatures of files\n"
           "  extend    make signatures verifiable in the long term (B-LT, B-LTA)\n"
           "  inventory list office files with macros, links, signatures, passwords\n"
           "  inspect   report what a file carries that doesn't show; remove it\n"
           "  policy    show the organization's policies; write their templates\n"
           "  api       automation for scripts: JSON requests on stdin\n"
           "  mcp       let an AI assistant edit the open files (MCP server)\n"
           "  help      show the help of a command\n"
           "\n"
           "Run 'zorvalen <command> --help' for its options.\n"
           "Exit status: 0 success, 1 error, 2 wrong usage.\n";
}

CliDispatch cli_dispatch(const std::vector<std::string>& args) {
    if (args.empty()) return {false, 0};
    const std::string& first = args[0];

    if (first == "--version" || first == "-V") {
        print_out("zorvalen " ZORV_VERSION "\n");
        return finish(0);
    }
    std::string word = first;
    if (first == "-h" || first == "--help") word = "help";
    if (first == "--tui") word = "tui";
    const CommandSpec* command = find_command(word);
    if (command == nullptr) return {false, 0};

    if (command->word == "help") return finish(run_help(args));
    if (command->word != "policy") {
        // Every later network access of the command goes through the configured proxy.
        detect_proxy(settings_txt_io());
    }

    std::vector<std::string> rest(args.begin() + 1, args.end());
    Result<ParsedArgs> parsed = parse_cli_options(rest, command->options);
    if (!parsed) return finish(report(command->word, usage_error(parsed.message())));
    if (has_option(*parsed, "help")) {
        print_out(command->usage);
        return finish(0);
    }
    return finish(report(command->word, command->handler(*parsed)));
}

}  // namespace zorv::app
