// Template files: what the export writes the import reads back whole, in order; bytes that are not a
// template file (foreign, cut short, lengthened, wrong kinds, missing items) are refused.
#include <gtest/gtest.h>

#include <functional>

#include "data/TemplateFile.h"
#include "platform/core/KeyedCollection.h"

using namespace pv;

namespace {

TemplateFile Sample() {
    TemplateFile t;
    t.Image = {0x89, 'P', 'N', 'G', 0, 1, 2};
    t.Description = "Evening \"sky\" {with} stars";
    t.Opacity = 40;
    t.UseOpacity = true;
    t.Contents = {R"({"Key":"_BaseIco","IsBaseEntry":true,"ImageIDs":"1,2"})",
                  R"({"Key":"4","ImageIDs":"4"})", R"({"Key":"T1","Settings":"{\"TextContent\":\"Hi\"}"})"};
    return t;
}

// A collection of items as the file holds them.
Bytes FileOf(const std::vector<std::pair<std::string, Variant>>& items) {
    KeyedCollection c(false);
    for (auto& [key, value] : items)
        c.Add(value, key);
    return c.ContentBytes();
}

TEST(TemplateFile, WhatIsWrittenReadsBackWholeAndInOrder) {
    const TemplateFile t = Sample();
    std::string problem;
    auto back = TemplateFile::FromBytes(t.ToBytes(), &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->Image, t.Image);
    EXPECT_EQ(back->Description, t.Description);
    EXPECT_EQ(back->Opacity, 40);
    EXPECT_TRUE(back->UseOpacity);
    EXPECT_EQ(back->Contents, t.Contents);

    // The items as the file format lays them down: the picture, the texts, then one "Content" each.
    KeyedCollection c(false);
    c.ContentBytes(t.ToBytes());
    EXPECT_EQ(c.Keys(), (std::vector<std::string>{"Image", "Description", "Opacity", "UseOpacity", "Content",
                                                  "Content", "Content"}));
    EXPECT_EQ(c.Item("UseOpacity").ToInt(), -1);
}

TEST(TemplateFile, FilesOfTheFormatAsItStandsKeepReading) {
    // A file laid down byte by byte (the fuzzing seed): a change of the format would strand users' files.
    auto t = TemplateFile::Read(std::string(PV_FIXTURES) + "/../../fuzz/corpus/template_file/sunset.tpl");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Description, "Sunset over the sea");
    EXPECT_EQ(t->Opacity, 40);
    EXPECT_TRUE(t->UseOpacity);
    ASSERT_EQ(t->Contents.size(), 2u);
    EXPECT_EQ(t->Contents[1].substr(0, 11), "{\"Key\":\"T1\"");
    EXPECT_EQ(t->Image.size(), 69u);
}

TEST(TemplateFile, OpacityItemsAreOptional) {
    auto t = TemplateFile::FromBytes(
        FileOf({{"Image", Variant(Bytes{1})}, {"Description", Variant("d")}, {"Content", Variant("{}")}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Opacity, 100);
    EXPECT_FALSE(t->UseOpacity);
    EXPECT_EQ(t->Contents.size(), 1u);
    // Any non-zero switch counts as on; a Long that fits is a whole number.
    t = TemplateFile::FromBytes(FileOf({{"Image", Variant(Bytes{})},
                                        {"Description", Variant("")},
                                        {"Opacity", Variant(static_cast<long long>(55))},
                                        {"UseOpacity", Variant(1)},
                                        {"Content", Variant("{}")}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Opacity, 55);
    EXPECT_TRUE(t->UseOpacity);
}

TEST(TemplateFile, RefusesWhatIsNoTemplate) {
    const Variant png(Bytes{1, 2}), text("d"), entry("{}");
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Bytes good = Sample().ToBytes();
    Bytes longer = good;
    longer.push_back(0);
    const std::vector<Case> cases = {
        {"empty", {}},
        {"a PNG picture", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}},
        {"text", Bytes{'{', '"', 'a', '"', '}'}},
        {"a byte after the end", longer},
        {"no description", FileOf({{"Image", png}, {"Content", entry}})},
        {"no picture", FileOf({{"Description", text}, {"Content", entry}})},
        {"no entry", FileOf({{"Image", png}, {"Description", text}})},
        {"entries under another spelling",
         FileOf({{"Image", png}, {"Description", text}, {"content", entry}})},
        {"a picture that is text", FileOf({{"Image", text}, {"Description", text}, {"Content", entry}})},
        {"an entry that is a number",
         FileOf({{"Image", png}, {"Description", text}, {"Content", Variant(3)}})},
        {"a description that is bytes", FileOf({{"Image", png}, {"Description", png}, {"Content", entry}})},
        {"an opacity that is text",
         FileOf({{"Image", png}, {"Description", text}, {"Opacity", text}, {"Content", entry}})},
        {"an opacity beyond 32 bits", FileOf({{"Image", png},
                                              {"Description", text},
                                              {"Opacity", Variant(static_cast<long long>(1) << 40)},
                                              {"Content", entry}})},
        {"too big", Bytes(TemplateFile::MaxFileSize + 1, 0)},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(TemplateFile::FromBytes(c.bytes, &problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
    // Cut short anywhere.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(TemplateFile::FromBytes(Bytes(good.begin(), good.begin() + long(n)))) << "cut at " << n;
}

} // namespace
