// The engine's folders form one-way layers: a file may include its own folder
// and the folders below it, never one above. This test reads every header and
// source of the engine and names each file and include that breaks the order,
// so a circle between folders cannot come back unnoticed. It also reads the
// symbol tables of the engine's compiled files, so a function declared low and
// defined high (a circle the includes do not show) is caught as well.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::sheet {
namespace {

namespace fs = std::filesystem;

// Bottom up. Cells hold parsed formulas, so the formula language sits below
// column storage; styles name number formats, so formats sit below styles.
// The evaluator reads the workbook only through EvalSource (functions/), which
// the workbook implements; the workbook keeps its own dependency graph and
// reaches the recalculation only through the slot recalc/ installs
// (workbook/recalc_entry.h).
constexpr std::string_view kLayers[] = {
    "value",     // values, text helpers, dates, typed-number parsing
    "addr",      // cell addresses and ranges
    "protection",  // password hashes
    "formula",   // formula language: tokens, syntax tree, parser, printer
    "format",    // number formats and their rendering
    "style",     // cell styles and rich text
    "column",    // column storage of a sheet's cells
    "functions", // the evaluator and the functions it calls
    "workbook",  // the workbook, its edits, names and dependency graph
    "access",    // entering typed cell input
    "recalc",    // recalculation
};

std::optional<std::size_t> layer_of(std::string_view folder) {
    const auto* it = std::find(std::begin(kLayers), std::end(kLayers), folder);
    if (it == std::end(kLayers)) return std::nullopt;
    return static_cast<std::size_t>(it - std::begin(kLayers));
}

// The target of an include line (the text between the quotes or angle
// brackets), or nothing when the line is no include.
std::optional<std::string> include_target(std::string_view line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#') return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.substr(i, 7) != "include") return std::nullopt;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) return std::nullopt;
    const char close = line[i] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(i + 1, end - i - 1));
}

// What is wrong with `target` included from a file of `folder`, or nothing.
// Engine headers are named from the library root ("sheet/<folder>/..."); a
// relative path that climbs out of the folder would hide the layer it reaches.
std::optional<std::string> include_fault(std::string_view folder, std::string_view target) {
    if (target.find("..") != std::string_view::npos) return "climbs out of its folder";
    constexpr std::string_view kRoot = "sheet/";
    if (target.substr(0, kRoot.size()) != kRoot) {
        // The engine stands on base/ alone; io/, i18n/ and app/ are built on it.
        for (std::string_view above : {"io/", "i18n/", "app/"}) {
            if (target.substr(0, above.size()) == above) return "names a library built on the engine";
        }
        return std::nullopt;  // the standard library, base/ or a system header
    }
    const std::string_view rest = target.substr(kRoot.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return "names no engine folder";
    const std::string_view to = rest.substr(0, slash);
    const auto from_layer = layer_of(folder);
    const auto to_layer = layer_of(to);
    if (!to_layer) return "names a folder that has no layer";
    if (*to_layer > *from_layer) return std::string(folder) + "/ may not include " + std::string(to) + "/, which lies above it";
    return std::nullopt;
}

struct Fault {
    std::string file;
    std::string include;
    std::string why;
};

std::vector<Fault> scan_engine(const fs::path& root) {
    std::vector<Fault> faults;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), root);
        const std::string ext = rel.extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string folder = rel.begin()->string();
        if (folder == "tests") continue;  // tests may use any layer
        const std::string file = rel.generic_string();
        if (!layer_of(folder)) {
            faults.push_back({file, "", "lies in a folder that has no layer; place it in the list"});
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const auto target = include_target(line);
            if (!target) continue;
            if (auto why = include_fault(folder, *target)) faults.push_back({file, *target, *why});
        }
    }
    return faults;
}

// One line of `nm -A -P`: "<object>: <symbol> <type> [value size]", the
// object named "<folder>/<file>.cpp.o" relative to the library's object folder.
struct SymbolLine {
    std::string object;
    std::string symbol;
    char type = 0;
};

std::optional<SymbolLine> parse_symbol_line(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view object = line.substr(0, colon);
    if (object.substr(0, 2) == "./") object.remove_prefix(2);
    std::istringstream rest{std::string(line.substr(colon + 2))};
    SymbolLine parsed{std::string(object), "", 0};
    std::string type;
    if (!(rest >> parsed.symbol >> type) || type.size() != 1) return std::nullopt;
    parsed.type = type[0];
    return parsed;
}

// Global definitions: code, data, read-only data, weak code and objects,
// common and unique symbols. Lower-case t, d, b, r are local to their file.
bool defines_global(char type) { return std::string_view("TDBRWVGSCui").find(type) != std::string_view::npos; }

std::string demangled(const std::string& symbol) {
    int status = 0;
    char* text = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !text) return symbol;
    std::string out(text);
    std::free(text);
    return out;
}

// Every symbol an object of one layer uses that only objects of higher layers
// define. Symbols no engine object defines (the standard library, base/) are
// no concern here.
std::vector<Fault> link_faults(const std::vector<SymbolLine>& lines) {
    std::map<std::string, std::pair<std::size_t, std::string>> lowest;  // symbol -> layer, object
    for (const SymbolLine& line : lines) {
        if (!defines_global(line.type)) continue;
        const auto layer = layer_of(line.object.substr(0, line.object.find('/')));
        if (!layer) continue;
        auto [it, added] = lowest.try_emplace(line.symbol, *layer, line.object);
        if (!added && *layer < it->second.first) it->second = {*layer, line.object};
    }
    std::vector<Fault> faults;
    for (const SymbolLine& line : lines) {
        if (line.type != 'U') continue;
        const std::string folder = line.object.substr(0, line.object.find('/'));
        const auto layer = layer_of(folder);
        const auto found = lowest.find(line.symbol);
        if (!layer || found == lowest.end() || found->second.first <= *layer) continue;
        faults.push_back({line.object, demangled(line.symbol), "is defined only above, in " + found->second.second});
    }
    return faults;
}

TEST(Layers, CheckerRecognisesIncludes) {
    EXPECT_EQ(include_target("#include \"sheet/value/value.h\""), "sheet/value/value.h");
    EXPECT_EQ(include_target("  #  include <vector>"), "vector");
    EXPECT_EQ(include_target("// #include \"sheet/recalc/recalc.h\""), std::nullopt);
    EXPECT_EQ(include_target("int x = 0;"), std::nullopt);
}

TEST(Layers, CheckerJudgesDirections) {
    struct Case {
        const char* folder;
        const char* target;
        bool fault;
    };
    const Case cases[] = {
        {"value", "sheet/value/unicode.h", false},     {"addr", "sheet/value/value.h", false},
        {"recalc", "sheet/workbook/workbook.h", false}, {"functions", "sheet/formula/syntax_tree.h", false},
        {"value", "sheet/workbook/workbook.h", true},  {"column", "sheet/workbook/workbook.h", true},
        {"formula", "sheet/functions/call.h", true},   {"workbook", "sheet/recalc/recalc.h", true},
        {"style", "sheet/column/column.h", true},      {"value", "sheet/nowhere/x.h", true},
        {"value", "../workbook/workbook.h", true},     {"value", "vector", false},
        {"value", "base/result.h", false},         {"workbook", "io/zip/zip_reader.h", true},
        {"recalc", "app/cli/show.h", true},        {"format", "i18n/messages.h", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(include_fault(c.folder, c.target).has_value(), c.fault) << c.folder << " -> " << c.target;
    }
}

TEST(Layers, EveryFolderListedOnce) {
    for (std::string_view folder : kLayers) {
        EXPECT_EQ(std::count(std::begin(kLayers), std::end(kLayers), folder), 1) << folder;
    }
}

TEST(Layers, NoEngineFileIncludesALayerAboveIt) {
    const fs::path root = fs::path(ZORV_SOURCE_DIR) / "lib" / "sheet";
    ASSERT_TRUE(fs::is_directory(root / "value")) << root;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".h") ++files;
    }
    ASSERT_GT(files, 50u) << "the engine's headers were not found under " << root;
    const std::vector<Fault> faults = scan_engine(root);
    std::ostringstream report;
    for (const Fault& f : faults) report << "  " << f.file << ": #include \"" << f.include << "\": " << f.why << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " include(s) break the layer order:\n" << report.str();
}

TEST(Layers, LinkCheckerJudgesDirections) {
    std::vector<SymbolLine> lines;
    for (std::string_view text : {
             "./workbook/edit.cpp.o: _Z4calcv U",          // used low, defined high: a fault
             "recalc/recalc.cpp.o: _Z4calcv T 10 20",
             "recalc/recalc.cpp.o: _Z4editv U",            // used high, defined low: fine
             "workbook/edit.cpp.o: _Z4editv T 0 8",
             "value/value.cpp.o: _Z6inlinev U",            // a weak copy exists low: fine
             "value/cell_pos.cpp.o: _Z6inlinev W 0 4",
             "recalc/spill.cpp.o: _Z6inlinev W 0 4",
             "value/value.cpp.o: _Z5localv U",             // only a local copy above: no definition
             "recalc/spill.cpp.o: _Z5localv t 0 4",
             "value/value.cpp.o: memcpy U",                // defined outside the engine
             "no symbol line",
         }) {
        if (auto line = parse_symbol_line(text)) lines.push_back(*line);
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].object, "workbook/edit.cpp.o");
    const std::vector<Fault> faults = link_faults(lines);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].file, "workbook/edit.cpp.o");
    EXPECT_EQ(faults[0].include, "calc()");
}

// Reads the symbol tables of the engine's compiled files in this build tree
// (objects of sources that no longer exist, left by a move, are skipped).
TEST(Layers, NoEngineFileUsesAFunctionDefinedAboveIt) {
    const fs::path build = fs::path(ZORVALEN_EXE).parent_path().parent_path();
    const fs::path objects = build / "lib" / "sheet" / "CMakeFiles" / "zorv_sheet.dir";
    const fs::path sources = fs::path(ZORV_SOURCE_DIR) / "lib" / "sheet";
    ASSERT_TRUE(fs::is_directory(objects / "value")) << objects;
    std::string command = "nm -A -P";
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(objects)) {
        const fs::path rel = fs::relative(entry.path(), objects);
        if (!entry.is_regular_file() || rel.extension() != ".o") continue;
        if (!fs::exists(sources / rel.parent_path() / rel.stem())) continue;
        command += " '" + entry.path().string() + "'";
        ++files;
    }
    ASSERT_GT(files, 50u) << "the engine's object files were not found under " << objects;
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<SymbolLine> lines;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        if (auto parsed = parse_symbol_line(line)) {
            parsed->object = fs::relative(fs::path(parsed->object), objects).generic_string();
            lines.push_back(std::move(*parsed));
        }
        line.clear();
    }
    ASSERT_EQ(::pclose(pipe), 0) << command.substr(0, 200);
    ASSERT_GT(lines.size(), files * 10) << "nm gave too few symbols";
    const std::vector<Fault> faults = link_faults(lines);
    std::ostringstream report;
    for (const Fault& f : faults) report << "  " << f.file << " uses " << f.include << ", which " << f.why << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " use(s) break the layer order:\n" << report.str();
}

}  // namespace
}  // namespace zorv::sheet
