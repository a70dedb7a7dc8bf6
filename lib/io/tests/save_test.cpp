// Saving: the format must suit the model, the name chooses the OOXML flags,
// a non-empty password encrypts the package, and a save that cannot be done
// leaves the disk as it was.
#include "io/save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/open.h"
#include "io/probe/detect.h"
#include "io/tests/support/temp_dir.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

using ByteVector = std::vector<std::uint8_t>;

ByteVector read_file(const fs::path& path) { return test_support::read_file_bytes(path); }

class SaveTest : public ::testing::Test {
protected:
    bool folder_is_empty() const { return fs::is_empty(dir_); }
    test_support::TempDir temp_{"zorv-save"};
    const fs::path& dir_ = temp_.path();
};

TEST(SaveFormatTest, TheFormatMustSuitTheModel) {
    using F = FileFormat;
    using K = SaveModelKind;
    struct Case {
        K kind;
        F format;
        std::string expected;  // empty: accepted
    };
    const Case cases[] = {
        {K::Workbook, F::Xlsx, ""},           {K::Workbook, F::Ods, ""},
        {K::Workbook, F::Csv, ""},            {K::Workbook, F::Tsv, ""},
        {K::Workbook, F::FlatOds, ""},        {K::Workbook, F::Docx, "format not valid for a spreadsheet"},
        {K::Workbook, F::Xls, "format not valid for a spreadsheet"},
        {K::Workbook, F::Unknown, "format not valid for a spreadsheet"},
        {K::Document, F::Docx, ""},           {K::Document, F::Odt, ""},
        {K::Document, F::Markdown, ""},       {K::Document, F::Rtf, ""},
        {K::Document, F::Text, ""},           {K::Document, F::FlatOdt, ""},
        {K::Document, F::Csv, "format not valid for a document"},
        {K::Document, F::Pdf, "format not valid for a document"},
        {K::Presentation, F::Pptx, ""},       {K::Presentation, F::Odp, ""},
        {K::Presentation, F::Ppt, "format not valid for a presentation"},
        {K::Presentation, F::Xlsx, "format not valid for a presentation"},
    };
    for (const Case& c : cases) {
        Status status = check_save_format(c.kind, c.format);
        EXPECT_EQ(status.ok() ? std::string() : status.message(), c.expected)
            << static_cast<int>(c.kind) << " " << static_cast<int>(c.format);
    }
}

TEST(SaveFlagsTest, TheNameChoosesTheFlags) {
    struct Case {
        const char* path;
        bool has_macros;
        OoxmlSaveFlags ooxml;         // ooxml_save_flags
        OoxmlSaveFlags presentation;  // presentation_save_flags
    };
    const Case cases[] = {
        {"Book.xlsx", true, {false, false, false}, {true, false, false}},
        {"Book.XLSM", false, {true, false, false}, {false, false, false}},
        {"Book.xltm", false, {true, true, false}, {false, false, false}},
        {"Memo.dotx", false, {false, true, false}, {false, false, false}},
        {"Book", true, {true, false, false}, {true, false, false}},
        {"Book.bak", false, {false, false, false}, {false, false, false}},
        {"Deck.ppsm", false, {false, false, false}, {true, false, true}},
        {"Deck.potx", true, {true, false, false}, {false, true, false}},
        {"Deck.pptx", true, {true, false, false}, {false, false, false}},
        {"dir.xlsm/.xlsm", true, {true, false, false}, {true, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ooxml_save_flags(c.path, c.has_macros), c.ooxml) << c.path;
        EXPECT_EQ(presentation_save_flags(c.path, c.has_macros), c.presentation) << c.path;
    }
    EXPECT_EQ(ooxml_flags_from_extension("Deck.pptm"), (OoxmlSaveFlags{true, false, false}));
    EXPECT_EQ(ooxml_flags_from_extension("Deck.potx"), (OoxmlSaveFlags{false, false, false}));
}

sheet::Workbook sample_workbook() {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::CellEntry entry;
    entry.content = sheet::Value::number(42);
    (void)sheet::sheet_set_cell(workbook.sheets[0], 0, 0, std::move(entry));
    return workbook;
}

std::string content_types_of(const ByteVector& bytes) {
    auto archive = zip_read_archive(bytes);
    if (!archive) return "not a package: " + archive.message();
    auto text = zip_read_text(*archive, "[Content_Types].xml");
    return text ? *text : "no content types";
}

TEST_F(SaveTest, AWorkbookSavedAsXlsxOpensAgain) {
    sheet::Workbook workbook = sample_workbook();
    fs::path path = dir_ / "Book.xlsx";
    Status saved = save_workbook_file(workbook, path, FileFormat::Xlsx, std::nullopt);
    ASSERT_TRUE(saved.ok()) << saved.message();
    EXPECT_EQ(content_types_of(read_file(path)).find("macroEnabled"), std::string::npos);

    auto opened = open_document_file(path, std::nullopt);
    ASSERT_TRUE(opened.ok()) << opened.message();
    const auto& back = *std::get<std::unique_ptr<sheet::Workbook>>(opened->model);
    ASSERT_EQ(back.sheets.size(), 1u);
    const sheet::CellEntry* cell = sheet::sheet_get_cell(back.sheets[0], 0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(sheet::cell_entry_value(*cell).as_number(), 42.0);
}

TEST_F(SaveTest, AMacroEnabledNameWritesAMacroEnabledPackage) {
    fs::path path = dir_ / "Book.xlsm";
    ASSERT_TRUE(save_workbook_file(sample_workbook(), path, FileFormat::Xlsx, std::nullopt).ok());
    EXPECT_NE(content_types_of(read_file(path)).find("macroEnabled"), std::string::npos);
}

TEST_F(SaveTest, APasswordEncryptsAndAnEmptyOneDoesNot) {
    fs::path locked = dir_ / "locked.xlsx";
    ASSERT_TRUE(save_workbook_file(sample_workbook(), locked, FileFormat::Xlsx, "pw").ok());
    EXPECT_TRUE(is_encrypted_ooxml(read_file(locked)));
    EXPECT_EQ(open_document_file(locked, "other").message(), "the password is not correct");
    auto opened = open_document_file(locked, "pw");
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(opened->format, FileFormat::Xlsx);

    fs::path plain = dir_ / "plain.xlsx";
    ASSERT_TRUE(save_workbook_file(sample_workbook(), plain, FileFormat::Xlsx, "").ok());
    ByteVector bytes = read_file(plain);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'P');
    EXPECT_EQ(bytes[1], 'K');
}

TEST_F(SaveTest, ASaveThatCannotBeDoneWritesNothing) {
    struct Case {
        FileFormat format;
        std::string expected;
    };
    const Case cases[] = {
        {FileFormat::Docx, "format not valid for a spreadsheet"},
        {FileFormat::Pdf, "format not valid for a spreadsheet"},
        {FileFormat::Ods, save_unsupported_text(FileFormat::Ods)},
        {FileFormat::Csv, save_unsupported_text(FileFormat::Csv)},
    };
    for (const Case& c : cases) {
        Status status = save_workbook_file(sample_workbook(), dir_ / "out.file", c.format, "pw");
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.message(), c.expected);
        EXPECT_TRUE(folder_is_empty());
    }
}

TEST_F(SaveTest, AFailedSaveLeavesTheOldFileWhole) {
    fs::path path = dir_ / "Book.xlsx";
    fs::create_directories(path);  // the rename over a folder fails
    std::ofstream(path / "inside.txt") << "keep";
    Status status = save_workbook_file(sample_workbook(), path, FileFormat::Xlsx, std::nullopt);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), os_error_text(EISDIR));
    EXPECT_EQ(read_file(path / "inside.txt").size(), 4u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zorv::io
