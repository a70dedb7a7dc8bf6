// `set` on a macro-enabled workbook written by other programs, through the
// real executable: the saved file keeps the macro project, the kept parts and
// the document properties; a save that would drop the macro project refuses
// with exit 1 and writes nothing; the input is never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/support/run_process.h"
#include "io/tests/support/temp_dir.h"
#include "io/zip/zip_reader.h"

namespace zorv::app {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutput;
using test_support::run_process;

const fs::path kKeptFixture = fs::path(ZORV_FIXTURES) / "../../../lib/io/tests/fixtures/xlsx/kept_parts.xlsm";

std::string entry(const std::vector<std::uint8_t>& package, std::string_view name) {
    auto archive = io::zip_read_archive(package);
    if (!archive.ok()) return "<not a package>";
    auto bytes = io::zip_read_entry(*archive, name);
    return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : "<missing " + std::string(name) + ">";
}

TEST(KeptPartsCli, SetKeepsTheMacroProjectOrRefusesToDropIt) {
    test_support::TempDir dir("zorv-kept-cli");
    const fs::path book = dir / "book.xlsm";
    fs::copy_file(kKeptFixture, book);
    const auto original = test_support::read_file_bytes(book);

    const fs::path kept = dir / "out.xlsm";
    ProcessOutput run = run_process(ZORVALEN_EXE, {"set", book.string(), "Data!Z99", "1", "-o", kept.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto saved = test_support::read_file_bytes(kept);
    for (const char* name : {"xl/vbaProject.bin", "xl/vbaProjectSignature.bin", "xl/connections.xml",
                             "xl/pivotTables/pivotTable1.xml", "xl/model/item.data", "customUI/customUI.xml"})
        EXPECT_EQ(entry(saved, name), entry(original, name)) << name;
    const std::string core = entry(saved, "docProps/core.xml");
    EXPECT_NE(core.find("<dc:creator>Ada Lovelace</dc:creator>"), std::string::npos) << core;
    EXPECT_NE(core.find(">2019-03-04T05:06:07Z</dcterms:created>"), std::string::npos) << core;
    EXPECT_NE(entry(saved, "docProps/custom.xml").find("name=\"Count\"><vt:i4>12</vt:i4>"), std::string::npos);
    EXPECT_EQ(run_process(ZORVALEN_EXE, {"get", kept.string(), "Data!Z99"}).out, "1\n");

    const fs::path plain = dir / "out.xlsx";
    run = run_process(ZORVALEN_EXE, {"set", book.string(), "Data!Z99", "1", "-o", plain.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorvalen: " + plain.string() +
                           ": saving would drop the macro project (only a macro-enabled file such as .xlsm can hold "
                           "it); nothing was written\n");
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_EQ(test_support::read_file_bytes(book), original);
}

}  // namespace
}  // namespace zorv::app
