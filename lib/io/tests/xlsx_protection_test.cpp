// Sheet, range and workbook protection through the real reader and writer:
// files by openpyxl (legacy and SHA-512 verifiers) read with every verifier,
// written back with the same verifier texts, and the attribute rules of both
// directions as a table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "io/xlsx/common/protection_attributes.h"
#include "io/xlsx/read/protection_read.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/write/protection_write.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/xml/xml_reader.h"
#include "io/zip/zip_reader.h"

namespace zorv::io {
namespace {

using sheet::LegacyHash;
using sheet::ProtectionHashes;
using sheet::SaltedHash;

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

sheet::Workbook read_fixture(const std::string& name) {
    const std::vector<std::uint8_t> bytes = fixture_bytes(name);
    auto read = read_xlsx(bytes);
    EXPECT_TRUE(read.ok()) << name << ": " << read.message();
    return read.ok() ? std::move(*read) : sheet::Workbook{};
}

using Attributes = std::map<std::string, std::string>;

// The attributes of every element named `local` in the part, in document order.
std::vector<Attributes> elements_in(std::span<const std::uint8_t> package, const std::string& part,
                                    std::string_view local) {
    std::vector<Attributes> found;
    auto archive = zip_read_archive(package);
    EXPECT_TRUE(archive.ok());
    if (!archive.ok()) return found;
    auto text = zip_read_text(*archive, part);
    EXPECT_TRUE(text.ok()) << part;
    if (!text.ok()) return found;
    XmlReader reader{*text};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const auto opening = xml_element_opening(event);
        if (!opening || xml_local_name(opening->name) != local) continue;
        Attributes attributes;
        std::string_view cursor = opening->attrs;
        while (auto attribute = xml_next_owned_attribute(cursor)) attributes.insert(std::move(*attribute));
        found.push_back(std::move(attributes));
    }
    return found;
}

// The verifier attributes (any prefix) of an element.
Attributes verifier_attributes(const Attributes& all) {
    Attributes out;
    for (const auto& [name, value] : all) {
        for (const char* tail : {"assword", "lgorithmName", "ashValue", "altValue", "pinCount"}) {
            if (name.ends_with(tail)) out[name] = value;
        }
    }
    return out;
}

TEST(XlsxProtection, ReadsLegacyVerifiersAndLocks) {
    const sheet::Workbook workbook = read_fixture("protection_legacy.xlsx");
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const sheet::Sheet& data = workbook.sheets[0];
    ASSERT_TRUE(data.protection);
    // openpyxl writes every action: locked except selecting unlocked cells,
    // formatting cells, sorting, objects and scenarios.
    EXPECT_EQ(data.protection->allowances, sheet::AllowSelectUnlockedCells | sheet::AllowFormatCells |
                                               sheet::AllowSort | sheet::AllowObjects | sheet::AllowScenarios);
    EXPECT_EQ(data.protection->hashes, (ProtectionHashes{LegacyHash{0x83AF}}));
    EXPECT_TRUE(sheet::protection_password_matches(data.protection->hashes, "password"));
    EXPECT_FALSE(sheet::protection_password_matches(data.protection->hashes, "Password"));
    ASSERT_TRUE(workbook.structure_protection);
    EXPECT_EQ(workbook.structure_protection->hashes, (ProtectionHashes{LegacyHash{0xDAA7}}));
    EXPECT_TRUE(sheet::protection_password_matches(workbook.structure_protection->hashes, "secret"));
    EXPECT_TRUE(workbook.workbook_locks.lock_windows);
    EXPECT_FALSE(workbook.workbook_locks.lock_revision);
    EXPECT_EQ(workbook.workbook_locks.revisions_hashes, (ProtectionHashes{LegacyHash{0xCC1A}}));
    EXPECT_TRUE(data.skipped.kinds.empty() ||
                std::find(data.skipped.kinds.begin(), data.skipped.kinds.end(), "protected ranges") ==
                    data.skipped.kinds.end());
}

TEST(XlsxProtection, ReadsSaltedVerifiersAndProtectedRanges) {
    const sheet::Workbook workbook = read_fixture("protection_sha512.xlsx");
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const sheet::Sheet& data = workbook.sheets[0];
    ASSERT_TRUE(data.protection);
    EXPECT_EQ(data.protection->allowances, sheet::AllowSelectLockedCells | sheet::AllowSelectUnlockedCells |
                                               sheet::AllowInsertRows | sheet::AllowScenarios);
    ASSERT_EQ(data.protection->hashes.size(), 1u);
    const auto& salted = std::get<SaltedHash>(data.protection->hashes[0]);
    EXPECT_EQ(salted.algorithm_name, "SHA-512");
    EXPECT_EQ(salted.salt_value, "AAECAwQFBgcICQoLDA0ODw==");
    EXPECT_EQ(salted.spin_count, 100000u);
    EXPECT_EQ(salted.hash_value.size(), 88u);
    EXPECT_TRUE(sheet::protection_password_matches(data.protection->hashes, "Zorvalen"));
    EXPECT_FALSE(sheet::protection_password_matches(data.protection->hashes, "zorvalen"));

    ASSERT_TRUE(workbook.structure_protection);
    EXPECT_TRUE(sheet::protection_password_matches(workbook.structure_protection->hashes, "Book pw"));
    EXPECT_EQ(std::get<SaltedHash>(workbook.structure_protection->hashes.at(0)).spin_count, 1000u);
    EXPECT_TRUE(workbook.workbook_locks.lock_revision);
    EXPECT_FALSE(workbook.workbook_locks.lock_windows);
    EXPECT_TRUE(sheet::protection_password_matches(workbook.workbook_locks.revisions_hashes, "rev"));

    ASSERT_EQ(data.edit_ranges.size(), 3u);
    EXPECT_EQ(data.edit_ranges[0].title, "Open");
    EXPECT_EQ(sheet::range_list_text(data.edit_ranges[0].ranges), "D1:D5,F1");
    EXPECT_TRUE(data.edit_ranges[0].hashes.empty());
    EXPECT_EQ(data.edit_ranges[1].title, "Salted");
    EXPECT_EQ(sheet::range_list_text(data.edit_ranges[1].ranges), "E1:E3");
    EXPECT_TRUE(sheet::protection_password_matches(data.edit_ranges[1].hashes, "range pw"));
    EXPECT_EQ(data.edit_ranges[1].security_descriptors, std::vector<std::string>{"O:WDG:WDD:(A;;CC;;;WD)"});
    EXPECT_FALSE(data.edit_ranges[1].unlocked);
    EXPECT_EQ(data.edit_ranges[2].title, "Legacy & old");
    EXPECT_EQ(data.edit_ranges[2].hashes, (ProtectionHashes{LegacyHash{0x83AF}}));
}

// Every attribute of the protection elements comes back: verifiers as the same
// text, locks and allowed actions with the same meaning (openpyxl writes the
// defaults out; the writer leaves them implicit).
TEST(XlsxProtection, WriteBackKeepsEveryAttribute) {
    const std::map<std::string, bool> action_default_locked = {
        {"selectLockedCells", false}, {"selectUnlockedCells", false}, {"formatCells", true},
        {"formatColumns", true},      {"formatRows", true},           {"insertColumns", true},
        {"insertRows", true},         {"insertHyperlinks", true},     {"deleteColumns", true},
        {"deleteRows", true},         {"sort", true},                 {"autoFilter", true},
        {"pivotTables", true},        {"objects", false},             {"scenarios", false},
        {"sheet", false},             {"lockStructure", false},       {"lockWindows", false},
        {"lockRevision", false}};
    const auto flag = [&](const Attributes& all, const std::string& name) {
        const auto it = all.find(name);
        return it == all.end() ? action_default_locked.at(name) : (it->second == "1" || it->second == "true");
    };
    for (const char* name : {"protection_legacy.xlsx", "protection_sha512.xlsx"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> original = fixture_bytes(name);
        const sheet::Workbook workbook = read_fixture(name);
        auto saved = write_xlsx(workbook, false, false);
        ASSERT_TRUE(saved.ok()) << saved.message();
        for (const auto& [part, element] : {std::pair{std::string("xl/worksheets/sheet1.xml"), "sheetProtection"},
                                            std::pair{std::string("xl/workbook.xml"), "workbookProtection"}}) {
            const auto before = elements_in(original, part, element);
            const auto after = elements_in(*saved, part, element);
            ASSERT_EQ(before.size(), 1u);
            ASSERT_EQ(after.size(), 1u) << element;
            EXPECT_EQ(verifier_attributes(after[0]), verifier_attributes(before[0])) << element;
            for (const auto& [flag_name, locked_by_default] : action_default_locked) {
                EXPECT_EQ(flag(after[0], flag_name), flag(before[0], flag_name)) << element << " " << flag_name;
            }
        }
        const auto ranges_before = elements_in(original, "xl/worksheets/sheet1.xml", "protectedRange");
        const auto ranges_after = elements_in(*saved, "xl/worksheets/sheet1.xml", "protectedRange");
        ASSERT_EQ(ranges_after.size(), ranges_before.size());
        for (std::size_t i = 0; i < ranges_before.size(); ++i) {
            EXPECT_EQ(verifier_attributes(ranges_after[i]), verifier_attributes(ranges_before[i]));
            EXPECT_EQ(ranges_after[i].at("name"), ranges_before[i].at("name"));
            EXPECT_EQ(sheet::parse_range_list(ranges_after[i].at("sqref")),
                      sheet::parse_range_list(ranges_before[i].at("sqref")));
        }
        // Read again, the model is the same.
        auto again = read_xlsx(*saved);
        ASSERT_TRUE(again.ok()) << again.message();
        EXPECT_EQ(again->sheets[0].protection, workbook.sheets[0].protection);
        EXPECT_EQ(again->sheets[0].edit_ranges, workbook.sheets[0].edit_ranges);
        EXPECT_EQ(again->structure_protection, workbook.structure_protection);
        EXPECT_EQ(again->workbook_locks, workbook.workbook_locks);
    }
}

TEST(XlsxProtection, SheetProtectionAttributesReadAndWritten) {
    struct Case {
        const char* attrs;
        bool is_protected;
        uint16_t allowances;
        ProtectionHashes hashes;
        const char* written;  // the element written back
    };
    const std::string hash(88, 'h');
    const Case cases[] = {
        {R"( sheet="1")", true, 0x6003, {}, R"(<sheetProtection sheet="1"/>)"},
        {R"( sheet="true" formatCells="0")", true, 0x6007, {}, R"(<sheetProtection sheet="1" formatCells="0"/>)"},
        {R"( sheet="1" selectLockedCells="1" formatCells="false")", true, 0x6006, {},
         R"(<sheetProtection sheet="1" selectLockedCells="1" formatCells="0"/>)"},
        {R"( sheet="false" password="83AF")", false, 0, {}, ""},
        {R"( password="83AF")", false, 0, {}, ""},
        {R"( sheet="1" password="cc1a")", true, 0x6003, {LegacyHash{0xCC1A}},
         R"(<sheetProtection password="CC1A" sheet="1"/>)"},
        {R"( sheet="1" password=" +0000CC1A ")", true, 0x6003, {LegacyHash{0xCC1A}},
         R"(<sheetProtection password="CC1A" sheet="1"/>)"},
        {R"( sheet="1" password="1A")", true, 0x6003, {LegacyHash{0x1A}},
         R"(<sheetProtection password="001A" sheet="1"/>)"},
        {R"( sheet="1" password="1CC1A")", true, 0x6003, {}, R"(<sheetProtection sheet="1"/>)"},
        {R"( sheet="1" password="xyz")", true, 0x6003, {}, R"(<sheetProtection sheet="1"/>)"},
        {R"( sheet="1" algorithmName="SHA-512" hashValue="h" spinCount="100000")", true, 0x6003, {},
         R"(<sheetProtection sheet="1"/>)"},
        {R"( sheet="1" algorithmName="SHA-512" hashValue="a&amp;b" saltValue="s=" spinCount="+100000" password="83af")",
         true, 0x6003, {LegacyHash{0x83AF}, SaltedHash{"SHA-512", "a&b", "s=", 100000}},
         R"(<sheetProtection password="83AF" algorithmName="SHA-512" hashValue="a&amp;b" saltValue="s=" )"
         R"(spinCount="100000" sheet="1"/>)"},
        {R"( sheet="1" algorithmName="X" hashValue="h" saltValue="s" spinCount="many")", true, 0x6003,
         {SaltedHash{"X", "h", "s", 0}},
         R"(<sheetProtection algorithmName="X" hashValue="h" saltValue="s" spinCount="0" sheet="1"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        sheet::Sheet sheet = sheet::sheet_new("S");
        read_sheet_protection(c.attrs, sheet);
        ASSERT_EQ(sheet.protection.has_value(), c.is_protected);
        std::string out;
        write_sheet_protection(out, sheet);
        EXPECT_EQ(out, c.written);
        if (!c.is_protected) continue;
        EXPECT_EQ(sheet.protection->allowances, c.allowances);
        EXPECT_EQ(sheet.protection->hashes, c.hashes);
    }
}

TEST(XlsxProtection, ProtectedRangesReadAndWritten) {
    const char* text =
        R"(<protectedRanges><protectedRange sqref="A1:B2 D4" name="Two"/>)"
        R"(<protectedRange sqref="A1:B2 x" name="Bad"/>)"
        R"(<protectedRange password="83AF" securityDescriptor="O:WD" sqref="Sheet1!$C$3;C5" name="P">)"
        R"(<securityDescriptor>D:(A;;CC;;;WD)</securityDescriptor><securityDescriptor/></protectedRange>)"
        R"(</protectedRanges>)";
    sheet::Sheet sheet = sheet::sheet_new("S");
    XmlReader reader{text};
    while (true) {
        const XmlEvent event = xml_next_event(reader);
        if (std::holds_alternative<XmlEof>(event)) break;
        const auto opening = xml_element_opening(event);
        if (opening && xml_local_name(opening->name) == "protectedRange")
            read_protected_range(reader, opening->attrs, std::holds_alternative<XmlStart>(event), sheet);
    }
    ASSERT_EQ(sheet.edit_ranges.size(), 2u);
    EXPECT_EQ(sheet::range_list_text(sheet.edit_ranges[0].ranges), "A1:B2,D4");
    EXPECT_EQ(sheet.edit_ranges[1].security_descriptors, (std::vector<std::string>{"O:WD", "D:(A;;CC;;;WD)", ""}));
    // The range that does not read is not dropped quietly: a save must refuse.
    EXPECT_EQ(sheet.skipped.kinds, std::vector<std::string>{"protected ranges"});
    std::string out;
    write_protected_ranges(out, sheet);
    EXPECT_EQ(out,
              R"(<protectedRanges><protectedRange sqref="A1:B2 D4" name="Two"/>)"
              R"(<protectedRange password="83AF" sqref="C3 C5" name="P" securityDescriptor="O:WD">)"
              R"(<securityDescriptor>D:(A;;CC;;;WD)</securityDescriptor><securityDescriptor></securityDescriptor>)"
              R"(</protectedRange></protectedRanges>)");
}

TEST(XlsxProtection, WorkbookProtectionReadAndWritten) {
    struct Case {
        const char* attrs;
        bool structure;
        const char* written;
    };
    const Case cases[] = {
        {R"( lockStructure="1")", true, R"(<workbookProtection lockStructure="1"/>)"},
        {R"( lockStructure="true" workbookPassword="0C1A")", true,
         R"(<workbookProtection workbookPassword="0C1A" lockStructure="1"/>)"},
        {R"( lockStructure="1" workbookAlgorithmName="SHA-512" workbookHashValue="H" workbookSaltValue="S" )"
         R"(workbookSpinCount="100000")",
         true,
         R"(<workbookProtection workbookAlgorithmName="SHA-512" workbookHashValue="H" workbookSaltValue="S" )"
         R"(workbookSpinCount="100000" lockStructure="1"/>)"},
        {R"( lockStructure="0" lockWindows="1" workbookPassword="83AF" revisionsPassword="CC1A" )"
         R"(workbookPasswordCharacterSet="x")",
         false,
         R"(<workbookProtection workbookPassword="83AF" workbookPasswordCharacterSet="x" )"
         R"(revisionsPassword="CC1A" lockWindows="1"/>)"},
        {R"( lockRevision="1" revisionsAlgorithmName="SHA-512" revisionsHashValue="H" revisionsSaltValue="S" )"
         R"(revisionsSpinCount="7")",
         false,
         R"(<workbookProtection revisionsAlgorithmName="SHA-512" revisionsHashValue="H" revisionsSaltValue="S" )"
         R"(revisionsSpinCount="7" lockRevision="1"/>)"},
        {R"( lockStructure="false")", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        sheet::Workbook workbook;
        read_workbook_protection(c.attrs, workbook);
        EXPECT_EQ(workbook.structure_protection.has_value(), c.structure);
        std::string out;
        write_workbook_protection(out, workbook);
        EXPECT_EQ(out, c.written);
    }
    EXPECT_EQ(prefixed_attr_name("", "password"), "password");
    EXPECT_EQ(prefixed_attr_name("workbook", "password"), "workbookPassword");
    EXPECT_EQ(prefixed_attr_name("revisions", "spinCount"), "revisionsSpinCount");
}

}  // namespace
}  // namespace zorv::io
