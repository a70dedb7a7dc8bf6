// Opening files: the extension and the content together pick the reader,
// package passwords and rights management are answered with their exact texts,
// and damaged or missing files give a text, never a crash.
#include "io/open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io/cfb/compound_file.h"
#include "io/crypto/ooxml_encrypt.h"
#include "io/odf_crypto/odf_encrypt.h"
#include "io/safe_write.h"
#include "io/tests/support/temp_dir.h"
#include "sheet/column/sheet.h"

namespace zorv::io {
namespace {

namespace fs = std::filesystem;

using ByteVector = std::vector<std::uint8_t>;

ByteVector fixture(const std::string& name) {
    std::ifstream in(fs::path(ZORV_FIXTURES) / "open" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OpenTest : public ::testing::Test {
protected:
    fs::path put(const std::string& name, const ByteVector& bytes) {
        fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    test_support::TempDir temp_{"zorv-open"};
    const fs::path& dir_ = temp_.path();
};

const sheet::Workbook& workbook_of(const OpenedDocument& opened) {
    return *std::get<std::unique_ptr<sheet::Workbook>>(opened.model);
}

TEST_F(OpenTest, ReadsAWorkbookMadeByAnotherProgram) {
    auto opened = open_document_file(put("table.xlsx", fixture("table.xlsx")), std::nullopt);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(opened->format, FileFormat::Xlsx);
    const sheet::Workbook& workbook = workbook_of(*opened);
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const sheet::CellEntry* cell = sheet::sheet_get_cell(workbook.sheets[0], 1, 1);  // B2
    ASSERT_NE(cell, nullptr);
    const sheet::Value& value = sheet::cell_entry_value(*cell);
    ASSERT_TRUE(value.is_number());
    EXPECT_EQ(value.as_number(), 2.0);
}

// Which reader a file reaches, seen through the format of the result or
// through the text of a format the program cannot read yet.
TEST_F(OpenTest, NameAndContentTogetherChooseTheReader) {
    struct Case {
        std::string fixture;  // empty: the bytes below
        std::string name;
        FileFormat expected;
        std::string raw = {};
    };
    const Case cases[] = {
        {"table.xlsx", "book.xls", FileFormat::Xlsx},       // binary name, package content
        {"table.xlsx", "export.json", FileFormat::Xlsx},    // code name hiding a package
        {"table.xlsx", "notes.txt", FileFormat::Text},      // txt is always plain text
        {"table.xlsx", "table.csv", FileFormat::Csv},       // delimited text keeps its name
        {"table.xls", "book.xlsx", FileFormat::Xls},        // package name, binary content
        {"table.fods", "data.xml", FileFormat::FlatOds},
        {"table.ods", "sheet.ods", FileFormat::Ods},
        {"text.odt", "noextension", FileFormat::Odt},
        {"text.docx", "scan.pdf", FileFormat::Docx},
        {"", "scan.pdf", FileFormat::Pdf, "not a pdf at all"},
        {"", "empty.txt", FileFormat::Text, ""},
        {"", "readme.md", FileFormat::Markdown, "# Title\n"},
        {"", "letter.doc", FileFormat::Rtf, "{\\rtf1 hello}"},
    };
    for (const Case& c : cases) {
        ByteVector bytes = c.fixture.empty() ? ByteVector(c.raw.begin(), c.raw.end()) : fixture(c.fixture);
        auto opened = open_document_file(put(c.name, bytes), std::nullopt);
        if (opened.ok())
            EXPECT_EQ(opened->format, c.expected) << c.name;
        else
            EXPECT_EQ(opened.message(), open_unsupported_text(c.expected)) << c.name;
    }
}

TEST_F(OpenTest, FailuresGiveTheirTexts) {
    struct Case {
        fs::path path;
        std::string expected;
    };
    fs::create_directories(dir_ / "folder.xlsx");
    const Case cases[] = {
        {dir_ / "missing.xlsx", os_error_text(ENOENT)},
        {dir_ / "missing.csv", os_error_text(ENOENT)},
        {dir_ / "folder.xlsx", os_error_text(EISDIR)},
        {put("noextension", {'z', 'z', 'z'}), "unrecognized file format"},
        {dir_ / "data.mdb", open_unsupported_text(FileFormat::AccessDatabase)},
    };
    for (const Case& c : cases) {
        auto opened = open_document_file(c.path, std::nullopt);
        ASSERT_FALSE(opened.ok()) << c.path;
        EXPECT_EQ(opened.message(), c.expected) << c.path;
    }
    EXPECT_TRUE(os_error_text(ENOENT).ends_with(" (os error 2)"));
}

TEST_F(OpenTest, DamagedWorkbooksGiveAnErrorText) {
    ByteVector good = fixture("table.xlsx");
    ByteVector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    ByteVector scrambled = good;
    for (size_t i = 200; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
    for (const ByteVector& bytes : {cut, scrambled, ByteVector{'P', 'K', 3, 4}}) {
        auto opened = open_document_file(put("damaged.xlsx", bytes), std::nullopt);
        if (!opened.ok()) {
            EXPECT_FALSE(opened.message().empty());
        }
    }
}

TEST_F(OpenTest, EncryptedPackagesNeedTheRightPassword) {
    auto encrypted = encrypt_ooxml_package(fixture("table.xlsx"), "secret");
    ASSERT_TRUE(encrypted.has_value());
    // Named .xls: the format comes from the decrypted content.
    fs::path path = put("locked.xls", *encrypted);

    auto no_password = open_document_file(path, std::nullopt);
    ASSERT_FALSE(no_password.ok());
    EXPECT_EQ(no_password.message(), "the file is protected with a password");
    for (std::string_view wrong : {"", "Secret", "wrong"}) {
        auto opened = open_document_file(path, wrong);
        ASSERT_FALSE(opened.ok()) << wrong;
        EXPECT_EQ(opened.message(), "the password is not correct") << wrong;
    }
    auto opened = open_document_file(path, "secret");
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(opened->format, FileFormat::Xlsx);
    EXPECT_EQ(workbook_of(*opened).sheets.size(), 1u);
}

TEST_F(OpenTest, EncryptedOpenDocumentPackagesAreDecryptedFirst) {
    auto encrypted = encrypt_odf_package(fixture("table.ods"), "pw");
    ASSERT_TRUE(encrypted.ok()) << encrypted.message();
    fs::path path = put("locked.ods", *encrypted);
    auto no_password = open_document_file(path, std::nullopt);
    ASSERT_FALSE(no_password.ok());
    EXPECT_EQ(no_password.message(), "the file is protected with a password");
    auto wrong = open_document_file(path, "nope");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.message(), "the password is not correct");
    // Past the password the spreadsheet reaches its reader.
    auto right = open_document_file(path, "pw");
    ASSERT_FALSE(right.ok());
    EXPECT_EQ(right.message(), open_unsupported_text(FileFormat::Ods));
}

TEST_F(OpenTest, RightsManagedFilesAreRefusedEvenWithAPassword) {
    CfbWriter writer;
    ASSERT_TRUE(cfb_create_storage(writer, "/\x06" "DataSpaces").ok());
    ASSERT_TRUE(cfb_create_storage(writer, "/\x06" "DataSpaces/TransformInfo").ok());
    const std::uint8_t payload[] = {1, 2, 3, 4};
    ASSERT_TRUE(cfb_write_stream(writer, "/\x06" "DataSpaces/TransformInfo/DRMEncryptedTransform", payload).ok());
    ASSERT_TRUE(cfb_write_stream(writer, "/WordDocument", payload).ok());
    auto bytes = cfb_finish(writer);
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    fs::path path = put("memo.doc", *bytes);
    for (std::optional<std::string_view> password : {std::optional<std::string_view>{}, std::optional<std::string_view>{"pw"}}) {
        auto opened = open_document_file(path, password);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.message(), "the file is protected with Information Rights Management");
    }
}

}  // namespace
}  // namespace zorv::io
