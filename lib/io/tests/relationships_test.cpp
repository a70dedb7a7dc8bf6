// Package relationships: the three read forms, target resolution both ways, the
// relationship element, content types, and keeping and marking parts for round trips.
#include "io/package/relationships.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "io/package/content_types.h"
#include "io/package/kept_parts.h"
#include "io/package/odf_macros.h"

namespace zorv::io {
namespace {

Bytes read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZORV_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_of(const KeptParts& parts) {
    std::vector<std::string> out;
    for (const KeptPart& p : parts) out.push_back(p.name);
    return out;
}

TEST(Relationships, ReadsTheThreeForms) {
    const std::string long_target(8193, 'a');
    const std::string max_target(8192, 'b');
    const std::string text = "\xEF\xBB\xBF<pr:Relationships xmlns:pr=\"x\">"
                             "<pr:Relationship Id=\"rId1\" Type=\"t/a\" Target=\"../media/a&amp;b.png\"/>"
                             "<Relationship Id=\"rId2\" Target=\"x.xml\"/>"
                             "<Relationship Target=\"no-id.xml\"/><Relationship Id=\"rId3\"/>"
                             "<Relationship Id=\"long\" Target=\"" + long_target + "\"/>"
                             "<Relationship Id=\"max\" Target=\"" + max_target + "\"/>"
                             "<Relationship Id=\"ext\" Target=\"https://e.com/\" TargetMode=\"External\"/>"
                             "<Relationship Id=\"low\" Target=\"y.xml\" TargetMode=\"external\"/>"
                             "<Relationship Id=\"rId2\" Type=\"t/again\" Target=\"z.xml\"/>"
                             "</pr:Relationships>";
    const auto by_id = parse_relationships(text);
    EXPECT_EQ(by_id.size(), 5u);
    EXPECT_EQ(by_id.at("rId1").target, "../media/a&b.png");
    EXPECT_EQ(by_id.at("rId1").type, "t/a");
    EXPECT_EQ(by_id.at("rId2").target, "z.xml");  // the later duplicate wins in the maps
    EXPECT_TRUE(by_id.at("ext").external);
    EXPECT_FALSE(by_id.at("low").external);
    EXPECT_EQ(by_id.count("long"), 0u);
    EXPECT_EQ(by_id.at("max").target.size(), 8192u);
    EXPECT_EQ(parse_rels_targets(text).at("rId2"), "z.xml");

    const auto list = parse_rels_list(text, "xl/worksheets");
    std::vector<std::string> targets;
    for (const auto& r : list) if (r.target.size() < 100) targets.push_back(r.id + "=" + r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"rId1=xl/media/a&b.png", "rId2=xl/worksheets/x.xml", "ext=https://e.com/",
                                                 "low=xl/worksheets/y.xml", "rId2=xl/worksheets/z.xml"}));
}

TEST(Relationships, ResolvesAndRelativisesTargets) {
    struct Resolve { const char* base; const char* target; const char* part; };
    const Resolve resolves[] = {
        {"xl/worksheets", "../media/image1.png", "xl/media/image1.png"},
        {"xl", "/xl/styles.xml", "xl/styles.xml"},
        {"word", "../../x.xml", "x.xml"},
        {"xl/worksheets", "../../../x.xml", "x.xml"},
        {"xl", "media//./a.png", "xl/media/a.png"},
        {"", "word/document.xml", "word/document.xml"},
    };
    for (const Resolve& r : resolves) EXPECT_EQ(resolve_part_target(r.base, r.target), r.part) << r.base << " " << r.target;

    struct Relative { const char* from; const char* to; const char* target; };
    const Relative relatives[] = {
        {"xl/worksheets", "xl/media/image1.png", "../media/image1.png"},
        {"xl", "xl/tables/table1.xml", "tables/table1.xml"},
        {"", "docProps/custom.xml", "docProps/custom.xml"},
        {"xl/worksheets", "xl/worksheets/sheet2.xml", "sheet2.xml"},
        {"word", "customXml/item1.xml", "../customXml/item1.xml"},
    };
    for (const Relative& r : relatives) EXPECT_EQ(relative_part_path(r.from, r.to), r.target) << r.from << " " << r.to;

    EXPECT_EQ(rels_part_name("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(rels_part_name(""), "_rels/.rels");
    EXPECT_EQ(write_relationship_element("rId\"9", {"t/a&b", "customXml/item1.xml", ""}, "word"),
              "<Relationship Id=\"rId&quot;9\" Type=\"t/a&amp;b\" Target=\"../customXml/item1.xml\"/>");
}

TEST(Relationships, ReadsAPartsRelationshipsFromThePackage) {
    const Bytes file = read_fixture("package.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    const auto rels = read_part_rels(*archive, "xl/workbook.xml");
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_EQ(rels[0].target, "xl/styles.xml");
    EXPECT_EQ(rels[1].target, "customXml/item1.xml");
    EXPECT_TRUE(read_part_rels(*archive, "xl/styles.xml").empty());
}

TEST(ContentTypes, LooksUpOverridesThenDefaults) {
    const ContentTypes types = parse_content_types(
        "<Types><Default Extension=\"XML\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/Workbook.xml\" ContentType=\"wb\"/></Types>");
    EXPECT_EQ(content_type_for_part(types, "XL/workbook.xml"), "wb");
    EXPECT_EQ(content_type_for_part(types, "a/b.Xml"), "application/xml");
    EXPECT_EQ(content_type_for_part(types, "a/noext"), "application/octet-stream");
}

TEST(KeptParts, KeepsUnknownPartsWithWhatTheyReferTo) {
    const Bytes file = read_fixture("package.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    const ContentTypes types = parse_content_types(zip_read_text(*archive, "[Content_Types].xml").value());
    KeptParts kept;
    for (const char* own : {"xl/styles.xml", "XL/Theme/theme1.xml", "xl/vbaProject.bin", "/xl/workbook.xml", "missing.xml"})
        EXPECT_FALSE(keep_part(*archive, types, own, kept)) << own;
    EXPECT_TRUE(kept.empty());

    EXPECT_TRUE(keep_part(*archive, types, "customXml/item1.xml", kept));
    EXPECT_EQ(names_of(kept), (std::vector<std::string>{"customXml/item1.xml", "customXml/_rels/item1.xml.rels",
                                                        "customXml/itemProps1.xml"}));
    EXPECT_EQ(kept[0].content_type, "application/xml");
    EXPECT_EQ(kept[1].content_type, "");
    EXPECT_EQ(kept[2].content_type, "application/vnd.openxmlformats-officedocument.customXmlProperties+xml");
    EXPECT_EQ(std::string(kept[2].data->begin(), kept[2].data->end()), "<props/>");
    EXPECT_TRUE(keep_part(*archive, types, "customXml/item1.xml", kept));
    EXPECT_EQ(kept.size(), 3u);

    // Two parts that refer to each other (and an external link) are each kept once.
    KeptParts loop;
    EXPECT_TRUE(keep_part(*archive, types, "loop/a.xml", loop));
    EXPECT_EQ(names_of(loop), (std::vector<std::string>{"loop/a.xml", "loop/_rels/a.xml.rels", "loop/b.xml",
                                                        "loop/_rels/b.xml.rels"}));
}

TEST(KeptParts, MarksKeptPartsAndWhatTheyReferTo) {
    const Bytes file = read_fixture("package.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    KeptParts kept;
    ASSERT_TRUE(keep_part(*archive, {}, "customXml/item1.xml", kept));
    KeptPartTracker tracker{&kept, {}, {}};
    EXPECT_FALSE(kept_parts_mark(tracker, "customxml/item1.xml"));  // another letter case is another name
    EXPECT_TRUE(tracker.marked.empty());
    EXPECT_TRUE(kept_parts_mark(tracker, "customXml/item1.xml"));
    EXPECT_EQ(tracker.marked, (std::set<std::string>{"customXml/item1.xml", "customXml/_rels/item1.xml.rels",
                                                     "customXml/itemProps1.xml"}));
    EXPECT_TRUE(kept_parts_mark(tracker, "customXml/item1.xml"));

    kept_parts_add(kept, KeptPart{"customXml/item1.xml", "other", nullptr});
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].content_type, "application/octet-stream");  // kept without content types
}

TEST(OdfMacros, CollectsMacroLibraryFiles) {
    const Bytes file = read_fixture("odf_macros.zip");
    auto archive = zip_read_archive(file);
    ASSERT_TRUE(archive.ok());
    const auto files = collect_odf_macro_entries(*archive);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "Basic/Standard/Module1.xml");
    EXPECT_EQ(files[0].media_type, "text/xml");
    EXPECT_EQ(files[0].kind, kOdfKeptMacroFile);
    EXPECT_EQ(files[1].name, "Scripts/python/tool.py");
    EXPECT_EQ(files[1].media_type, "");
    EXPECT_EQ(std::string(files[1].data->begin(), files[1].data->end()), "print(1)");
}

}  // namespace
}  // namespace zorv::io
