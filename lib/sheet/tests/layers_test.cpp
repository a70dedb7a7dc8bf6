// The engine's folders form one-way layers: a file may include its own folder
// and the folders below it, never one above. This test reads every header and
// source of the engine and names each file and include that breaks the order,
// so a circle between folders cannot come back unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace zorv::sheet
