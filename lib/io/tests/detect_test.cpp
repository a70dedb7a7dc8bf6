// Format detection: extensions, content signatures in their fixed order, the
// password and rights-management probes, and the bounded compound-file walk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "io/cfb/compound_file.h"
#include "io/crypto/ooxml_encrypt.h"
#include "io/probe/detect.h"
#include "io/zip/zip_writer.h"

namespace zorv::io {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes zip_with(const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipWriter writer;
    for (const auto& [name, content] : entries) zip_add_entry(writer, name, std::string_view(content), false);
    return *zip_finish(std::move(writer));
}

struct CfbItem {
    std::string path;
    bool storage = false;
    Bytes data;
};

Bytes cfb_with(const std::vector<CfbItem>& items) {
    CfbWriter writer;
    for (const CfbItem& item : items) {
        const Status status = item.storage ? cfb_create_storage(writer, item.path) : cfb_write_stream(writer, item.path, item.data);
        EXPECT_TRUE(status.ok()) << item.path;
    }
    return *cfb_finish(writer);
}

TEST(Detect, ProbeFormatByExtension) {
    struct Case {
        std::string path;
        FileFormat expected;
    };
    for (const Case& c : {Case{"Report.XLSX", FileFormat::Xlsx}, Case{"archive.tar.gz", FileFormat::Unknown},
                          Case{".xlsx", FileFormat::Unknown}, Case{"notes.", FileFormat::Unknown},
                          Case{"main.c", FileFormat::Text}, Case{"data.tab", FileFormat::Tsv},
                          Case{"sheet.et", FileFormat::Xls}, Case{"letter.wps", FileFormat::Doc},
                          Case{"/home/a.b/file", FileFormat::Unknown}, Case{"dir/..", FileFormat::Unknown},
                          Case{"x.xlsx.bak", FileFormat::Unknown}, Case{"db.ACCDB", FileFormat::AccessDatabase},
                          Case{"m.msg", FileFormat::MailMessage}, Case{"build.cmake", FileFormat::Text},
                          Case{"show.ppsm", FileFormat::Pptx}, Case{"a.fods", FileFormat::FlatOds}}) {
        EXPECT_EQ(probe_format(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(static_cast<int>(FileFormat::Unknown), 255);
    EXPECT_EQ(static_cast<int>(FileFormat::MailMessage), 20);
    EXPECT_TRUE(has_code_text_extension("x.JSON"));
    EXPECT_FALSE(has_code_text_extension("notes.txt"));
    EXPECT_TRUE(is_template_path("Budget.XLTX"));
    EXPECT_TRUE(is_template_path("memo.ott"));
    EXPECT_FALSE(is_template_path("deck.ppsx"));
    EXPECT_TRUE(is_package_format(FileFormat::FlatOdt));
    EXPECT_FALSE(is_package_format(FileFormat::Xlsb));
    EXPECT_TRUE(is_binary_format(FileFormat::Xlsb));
}

TEST(Detect, SniffZipAndSignatures) {
    struct Case {
        std::string name;
        Bytes bytes;
        FileFormat expected;
    };
    std::string pdf_at_1019(1019, ' ');
    pdf_at_1019 += "%PDF-1.7";
    std::string pdf_at_1020(1020, ' ');
    pdf_at_1020 += "%PDF-1.7";
    const std::vector<Case> cases = {
        {"both parts", zip_with({{"word/document.xml", ""}, {"xl/workbook.xml", ""}}), FileFormat::Xlsx},
        {"xlsb", zip_with({{"xl/workbook.bin", ""}}), FileFormat::Xlsb},
        {"pptx", zip_with({{"ppt/presentation.xml", ""}}), FileFormat::Pptx},
        {"case differs", zip_with({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"XL/Workbook.xml", ""}}),
         FileFormat::Ods},
        {"text template", zip_with({{"mimetype", "application/vnd.oasis.opendocument.text-template"}}), FileFormat::Odt},
        {"graphics", zip_with({{"mimetype", "application/vnd.oasis.opendocument.graphics"}}), FileFormat::Unknown},
        {"no mimetype", zip_with({{"a.txt", "x"}}), FileFormat::Unknown},
        {"PK header only", Bytes{'P', 'K', 3, 4}, FileFormat::Unknown},
        {"short rtf", text_bytes("{\\rt"), FileFormat::Unknown},
        {"rtf", text_bytes("{\\rtf1 hello}"), FileFormat::Rtf},
        {"short pdf", text_bytes("%PDF"), FileFormat::Unknown},
        {"pdf at 1019", text_bytes(pdf_at_1019), FileFormat::Pdf},
        {"pdf at 1020", text_bytes(pdf_at_1020), FileFormat::Unknown},
        {"empty", Bytes{}, FileFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_format(c.bytes), c.expected) << c.name;
}

TEST(Detect, SniffFlatXml) {
    struct Case {
        std::string text;
        FileFormat expected;
    };
    const std::string spreadsheet = "<office:document office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF  \n<?xml version=\"1.0\"?><!-- c -->\n" + spreadsheet, FileFormat::FlatOds},
        {"<office:document office:mimetype=\"application/vnd.oasis.opendocument.text\">", FileFormat::FlatOdt},
        {"<office:document office:mimetype=\"application/vnd.oasis.opendocument.presentation\">", FileFormat::Unknown},
        {"<office:document-content office:mimetype=\"x-spreadsheet\">", FileFormat::Unknown},
        {"<office:document office:mimetype=\"spreadsheet\"/>", FileFormat::Unknown},
        {"hello <office:document>", FileFormat::Unknown},
        {std::string(16384, ' ') + spreadsheet, FileFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_format(text_bytes(c.text)), c.expected) << c.text.substr(0, 60);
}

TEST(Detect, SniffCompoundFiles) {
    struct Case {
        std::string name;
        std::vector<CfbItem> items;
        FileFormat expected;
    };
    const std::vector<Case> cases = {
        {"doc wins", {{"/Workbook", false, {1}}, {"/WordDocument", false, {1}}}, FileFormat::Doc},
        {"book", {{"/Book", false, {1}}}, FileFormat::Xls},
        {"storage only", {{"/Workbook", true, {}}}, FileFormat::Unknown},
        {"ppt", {{"/PowerPoint Document", false, {1}}}, FileFormat::Ppt},
        {"msg", {{"/__properties_version1.0", false, {1}}}, FileFormat::MailMessage},
        {"nothing known", {{"/Other", false, {1}}}, FileFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_format(cfb_with(c.items)), c.expected) << c.name;
    Bytes broken = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 'P', 'K'};
    EXPECT_EQ(sniff_format(broken), FileFormat::Unknown);
    EXPECT_EQ(sniff_format(read_fixture("lo_rc4.xls")), FileFormat::Xls);
    EXPECT_EQ(sniff_format(read_fixture("lo_encrypted.ods")), FileFormat::Ods);
}

TEST(Detect, PasswordProtection) {
    const Bytes encrypted_ooxml = read_fixture("ours_agile.xlsx");
    EXPECT_TRUE(is_encrypted_ooxml(encrypted_ooxml));
    EXPECT_TRUE(is_password_protected(encrypted_ooxml));
    EXPECT_FALSE(is_encrypted_odf(encrypted_ooxml));

    const Bytes odf = read_fixture("lo_encrypted.ods");
    EXPECT_TRUE(is_encrypted_odf(odf));
    EXPECT_TRUE(is_password_protected(odf));
    EXPECT_FALSE(is_encrypted_ooxml(odf));
    EXPECT_FALSE(is_password_protected(read_fixture("lo_plain.xlsx")));

    EXPECT_TRUE(is_password_protected(read_fixture("lo_rc4.xls")));

    Bytes fib(12, 0);
    fib[11] = 0x01;
    EXPECT_TRUE(is_password_protected(cfb_with({{"/WordDocument", false, fib}})));
    fib[11] = 0x02;
    EXPECT_FALSE(is_password_protected(cfb_with({{"/WordDocument", false, fib}})));
    EXPECT_FALSE(is_password_protected(cfb_with({{"/WordDocument", false, Bytes(11, 0xFF)}})));
    EXPECT_FALSE(is_password_protected(cfb_with({{"/Workbook", false, Bytes{0x09, 0x08, 0, 0}}})));
    EXPECT_FALSE(is_password_protected(text_bytes("plain text")));
}

TEST(Detect, RightsManagementAndTheWalk) {
    const std::string ds = "/\x06" "DataSpaces";
    const Bytes irm = cfb_with({{ds, true, {}},
                                {ds + "/TransformInfo", true, {}},
                                {ds + "/TransformInfo/DRMEncryptedTransform", true, {}},
                                {ds + "/TransformInfo/DRMEncryptedTransform/\x06Primary", false, {1}}});
    EXPECT_TRUE(is_irm_protected(*cfb_open(irm)));
    EXPECT_TRUE(is_irm_protected(*cfb_open(cfb_with({{"/\x09" "DRMContent", false, {1}}}))));
    EXPECT_FALSE(is_irm_protected(*cfb_open(cfb_with({{"/drmcontent", false, {1}}}))));

    // The walk goes down at most 8 storages below the root and stops when told to.
    CfbWriter writer;
    std::string path;
    for (int depth = 1; depth <= 10; ++depth) {
        path += "/S" + std::to_string(depth);
        ASSERT_TRUE(cfb_create_storage(writer, path).ok());
    }
    const Bytes deep = *cfb_finish(writer);
    const auto file = cfb_open(deep);
    std::vector<std::string> visited;
    walk_compound_entries(*file, [&](const CfbEntry& entry) {
        visited.push_back(entry.path);
        return true;
    });
    EXPECT_EQ(visited.size(), 9u);  // S1 at depth 0 .. S9 listed from depth 8
    std::size_t calls = 0;
    walk_compound_entries(*file, [&](const CfbEntry&) { return ++calls < 3; });
    EXPECT_EQ(calls, 3u);
}

}  // namespace
}  // namespace zorv::io
