// Template files: what the export writes the import reads back whole, in order; bytes that are not a
// template file (foreign, cut short, lengthened, wrong kinds, missing items) are refused.
#include <gtest/gtest.h>

#include <functional>

#include "data/TemplateFile.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;
using templatevalues::Refusal;
using Cause = templatevalues::Fault::Cause;

namespace {

// A PNG picture of w x h pixels.
Bytes Png(int w = 64, int h = 64) { return DrawingSurface::NewImage(w, h)->EncodePng(); }

TemplateFile Sample() {
    TemplateFile t;
    t.Image = Png();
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
    Refusal refusal;
    auto back = TemplateFile::FromBytes(t.ToBytes(), &refusal);
    ASSERT_TRUE(back) << templatevalues::Text(refusal);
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
        FileOf({{"Image", Variant(Png())}, {"Description", Variant("d")}, {"Content", Variant("{}")}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Opacity, 100);
    EXPECT_FALSE(t->UseOpacity);
    EXPECT_EQ(t->Contents.size(), 1u);
    // Any non-zero switch counts as on; a Long that fits is a whole number.
    t = TemplateFile::FromBytes(FileOf({{"Image", Variant(Png(1, 1))},
                                        {"Description", Variant("")},
                                        {"Opacity", Variant(static_cast<long long>(55))},
                                        {"UseOpacity", Variant(1)},
                                        {"Content", Variant("{}")}}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Opacity, 55);
    EXPECT_TRUE(t->UseOpacity);
}

TEST(TemplateFile, RefusesWhatIsNoTemplateNamingTheItemAndTheCause) {
    const Variant png(Png()), text("d"), entry("{}");
    struct Case {
        const char* what;
        Bytes bytes;
        Refusal refusal;
    };
    const Bytes good = Sample().ToBytes();
    Bytes longer = good;
    longer.push_back(0);
    Bytes damaged = Png();
    damaged[damaged.size() / 2 + 20] ^= 0xFF; // inside the picture's data: its check sum no longer holds
    const auto file = [&](std::vector<std::pair<std::string, Variant>> items) { return FileOf(items); };
    const std::vector<Case> cases = {
        {"empty", {}, {0, {Cause::NotFile, ""}}},
        {"a PNG picture", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, {0, {Cause::NotFile, ""}}},
        {"text", Bytes{'{', '"', 'a', '"', '}'}, {0, {Cause::NotFile, ""}}},
        {"a byte after the end", longer, {0, {Cause::NotFile, ""}}},
        {"too big", Bytes(TemplateFile::MaxFileSize + 1, 0), {0, {Cause::TooBig, "", 0, 16}}},
        {"no description", file({{"Image", png}, {"Content", entry}}), {0, {Cause::Missing, "Description"}}},
        {"no picture", file({{"Description", text}, {"Content", entry}}), {0, {Cause::Missing, "Image"}}},
        {"no entry", file({{"Image", png}, {"Description", text}}), {0, {Cause::Missing, "Content"}}},
        {"entries under another spelling", file({{"Image", png}, {"Description", text}, {"content", entry}}),
         {0, {Cause::Unknown, "content"}}},
        {"an item no reader knows", file({{"Image", png}, {"Description", text}, {"Content", entry}, {"Name", text}}),
         {0, {Cause::Unknown, "Name"}}},
        {"two pictures", file({{"Image", png}, {"Image", png}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::Twice, "Image"}}},
        {"two descriptions", file({{"Image", png}, {"Description", text}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::Twice, "Description"}}},
        {"a picture that is text", file({{"Image", text}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::NotPicture, "Image", 0, 1024}}},
        {"a picture that is no PNG", file({{"Image", Variant(Bytes{1, 2})}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::NotPicture, "Image", 0, 1024}}},
        {"a damaged picture", file({{"Image", Variant(damaged)}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::NotPicture, "Image", 0, 1024}}},
        {"a picture wider than 1024 pixels", file({{"Image", Variant(Png(1025, 1))}, {"Description", text}, {"Content", entry}}),
         {0, {Cause::NotPicture, "Image", 0, 1024}}},
        {"an entry that is a number", file({{"Image", png}, {"Description", text}, {"Content", entry}, {"Content", Variant(3)}}),
         {2, {Cause::NotText, "Content"}}},
        {"a description that is bytes", file({{"Image", png}, {"Description", png}, {"Content", entry}}),
         {0, {Cause::NotText, "Description"}}},
        {"a description of 1001 characters",
         file({{"Image", png}, {"Description", Variant(std::string(1001, 'd'))}, {"Content", entry}}),
         {0, {Cause::TooLong, "Description", 0, 1000}}},
        {"an opacity that is text", file({{"Image", png}, {"Description", text}, {"Opacity", text}, {"Content", entry}}),
         {0, {Cause::NotWhole, "Opacity"}}},
        {"an opacity of 101", file({{"Image", png}, {"Description", text}, {"Opacity", Variant(101)}, {"Content", entry}}),
         {0, {Cause::OutOfRange, "Opacity", 0, 100}}},
        {"an opacity beyond 32 bits",
         file({{"Image", png}, {"Description", text}, {"Opacity", Variant(static_cast<long long>(1) << 40)}, {"Content", entry}}),
         {0, {Cause::OutOfRange, "Opacity", 0, 100}}},
        {"a switch of 2", file({{"Image", png}, {"Description", text}, {"UseOpacity", Variant(2)}, {"Content", entry}}),
         {0, {Cause::NotFlag, "UseOpacity"}}},
        {"an entry that is no JSON object",
         file({{"Image", png}, {"Description", text}, {"Content", entry}, {"Content", entry}, {"Content", Variant("[1]")}}),
         {3, {Cause::NotObject, "Content"}}},
    };
    for (const Case& c : cases) {
        Refusal refusal;
        EXPECT_FALSE(TemplateFile::FromBytes(c.bytes, &refusal)) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what << ": " << templatevalues::Text(refusal);
    }
    // Cut short anywhere.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(TemplateFile::FromBytes(Bytes(good.begin(), good.begin() + long(n)))) << "cut at " << n;
    // At the bounds: 1000 characters of a description, 0 and 100 percent, 1000 layers.
    TemplateFile most = Sample();
    most.Description = std::string(1000, 'd');
    most.Contents.assign(1000, "{}");
    for (int32_t opacity : {0, 100}) {
        most.Opacity = opacity;
        EXPECT_TRUE(TemplateFile::FromBytes(most.ToBytes())) << opacity;
    }
    most.Contents.push_back("{}");
    Refusal refusal;
    EXPECT_FALSE(TemplateFile::FromBytes(most.ToBytes(), &refusal));
    EXPECT_EQ(refusal, (Refusal{0, {Cause::TooMany, "Content", 0, 1000}}));
}

// Every entry is checked before anything is stored: the keys of the entry and of the layer's bag known,
// texts bounded (a text layer's text by what the text editor takes), numbers in the ranges their readers
// take, codes the program's, lists of whole numbers.
TEST(TemplateFile, EveryEntryIsCheckedWithTheBagItCarries) {
    const auto bag = [](const std::string& json) {
        std::string quoted;
        for (char c : json) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return R"({"Key":"T1","ImageIDs":"T1","Settings":")" + quoted + R"("})";
    };
    const auto times = [](const std::string& piece, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string stops = R"({"GradStops":[)";
    for (int i = 0; i < 1001; ++i) stops += std::string(i ? "," : "") + R"({"Offset":0.5,"Color":255,"Alpha":1})";
    stops += "]}";
    const std::vector<std::pair<std::string, templatevalues::Fault>> cases = {
        // Taken: entries as the store writes them, and values at their bounds.
        {R"({"Key":"_BaseIco","IsBaseEntry":true,"ImageIDs":"1,2","ShownImageID":"2","Settings":"{\"ZoomPercent\":80}","Visible":true,"ColorFilter":-1,"FillOptions":2})", {}},
        {R"({"Key":"4","ImageIDs":"4","Settings":"","Visible":false,"ColorFilter":0,"FillOptions":24,"R":255,"G":0,"B":12.5,"H":360,"S":100,"L":0,"LayerUid":"18446744073709551615"})", {}},
        {R"({"Key":"150126101500Long Shadow","ImageIDs":"150126101500Long Shadow","R":null,"H":null})", {}},
        {bag(R"({"TextContent":")" + times(emoji, 1000) + R"(","TextFontSize":256,"TextFontBold":-1,"Angle":-360})"), {}},
        {bag(R"({"TextContent":"a\nb","RCOldColor":"16744448, -1","RCNewColor":"255","EffType":5,"ClipDX":0.00390625})"), {}},
        {bag(R"({"GradStops":[{"Offset":0,"Color":-1,"Alpha":1}],"textcontent":"keys in any case"})"), {}},
        // Refused.
        {"[]", {Cause::NotObject, "Content"}},
        {"{\"Key\":", {Cause::NotObject, "Content"}},
        {R"({"Key":"a","Colour":1})", {Cause::Unknown, "Colour"}},
        {R"({"Key":")" + std::string(256, 'k') + R"("})", {Cause::TooLong, "Key", 0, 255}},
        {R"({"Key":"a\tb"})", {Cause::Control, "Key"}},
        {R"({"Key":5})", {Cause::NotText, "Key"}},
        {R"({"ImageIDs":"1,x"})", {Cause::NotList, "ImageIDs"}},
        {R"({"ImageIDs":"1,,2"})", {Cause::NotList, "ImageIDs"}},
        {R"({"ImageIDs":")" + times("1,", 65536) + R"(1"})", {Cause::TooMany, "ImageIDs", 0, 65536}},
        {R"({"ShownImageID":"two"})", {Cause::NotWhole, "ShownImageID"}},
        {R"({"IsBaseEntry":2})", {Cause::NotFlag, "IsBaseEntry"}},
        {R"({"Visible":"yes"})", {Cause::NotFlag, "Visible"}},
        {R"({"ColorFilter":-7})", {Cause::NotCode, "ColorFilter"}},
        {R"({"ColorFilter":"red"})", {Cause::NotNumber, "ColorFilter"}},
        {R"({"FillOptions":13})", {Cause::NotCode, "FillOptions"}},
        {R"({"G":256})", {Cause::OutOfRange, "G", 0, 255}},
        {R"({"H":361})", {Cause::OutOfRange, "H", 0, 360}},
        {R"({"L":-1})", {Cause::OutOfRange, "L", 0, 100}},
        {R"({"R":"255"})", {Cause::NotNumber, "R"}},
        {R"({"EffBGUid":"-3"})", {Cause::NotWhole, "EffBGUid"}},
        {R"({"Settings":{"Angle":0}})", {Cause::NotText, "Settings"}},
        {R"({"Settings":"[]"})", {Cause::NotObject, "Settings"}},
        {R"({"Settings":"{\"Angle\":"})", {Cause::NotObject, "Settings"}},
        {bag(R"({"TextContent":")" + times(emoji, 1001) + R"("})"), {Cause::TooLong, "TextContent", 0, 1000}},
        {bag(R"({"TextContent":")" + std::string(60000, 'W') + R"("})"), {Cause::TooLong, "TextContent", 0, 1000}},
        {bag(R"({"TextContent":7})"), {Cause::NotText, "TextContent"}},
        {bag(R"({"TextFontName":"Arial\u0007"})"), {Cause::Control, "TextFontName"}},
        {bag(R"({"Style":")" + std::string(256, 's') + R"("})"), {Cause::TooLong, "Style", 0, 255}},
        {bag(R"({"ZoomPercent":100.5})"), {Cause::OutOfRange, "ZoomPercent", 0, 100}},
        {bag(R"({"TextFontSize":0})"), {Cause::OutOfRange, "TextFontSize", 1, 256}},
        {bag(R"({"EffBlur":21})"), {Cause::OutOfRange, "EffBlur", 0, 20}},
        {bag(R"({"Opacity":"50"})"), {Cause::NotNumber, "Opacity"}},
        {bag(R"({"OffsetX":null})"), {Cause::NotNumber, "OffsetX"}},
        {bag(R"({"EffIsLine":0.5})"), {Cause::NotFlag, "EffIsLine"}},
        {bag(R"({"RCOldColor":"255,abc"})"), {Cause::NotList, "RCOldColor"}},
        {bag(R"({"RCNewColor":"4294967296"})"), {Cause::NotList, "RCNewColor"}},
        {bag(R"({"MoveX":3})"), {Cause::Unknown, "MoveX"}},
        {bag(R"({"GradStops":{"Offset":0}})"), {Cause::NotList, "GradStops"}},
        {bag(R"({"GradStops":[1]})"), {Cause::NotObject, "GradStops"}},
        {bag(R"({"GradStops":[{"Offset":0,"Color":1}]})"), {Cause::Missing, "Alpha"}},
        {bag(R"({"GradStops":[{"Offset":1.5,"Color":1,"Alpha":1}]})"), {Cause::OutOfRange, "Offset", 0, 1}},
        {bag(R"({"GradStops":[{"Offset":0,"Color":1,"Alpha":1,"Note":"x"}]})"), {Cause::Unknown, "Note"}},
        {bag(stops), {Cause::TooMany, "GradStops", 0, 1000}},
    };
    for (const auto& [content, fault] : cases) {
        SCOPED_TRACE(content.substr(0, 120));
        EXPECT_EQ(templatevalues::CheckEntry(content), fault) << templatevalues::Text({1, templatevalues::CheckEntry(content)});
    }
    // The seeds of the fuzzing targets, laid down as the program writes files, are taken whole.
    for (const char* seed : {"template_file/sunset.tpl", "template_file/minimal.tpl", "template_render/text.tpl",
                             "template_render/effects.tpl", "template_render/clips.tpl"}) {
        Refusal refusal;
        EXPECT_TRUE(TemplateFile::Read(std::string(PV_FIXTURES) + "/../../fuzz/corpus/" + seed, &refusal))
            << seed << ": " << templatevalues::Text(refusal);
    }
}

// The refusal as the import's box tells it, in the user's language.
TEST(TemplateFile, ARefusalNamesTheLayerAndTheCause) {
    const Refusal text{3, {Cause::TooLong, "TextContent", 0, 1000}};
    EXPECT_EQ(templatevalues::Text(text), "Layer 3: TextContent has more than 1000 characters.");
    const auto german = [](const char* key) -> std::string {
        const std::string k = key;
        return k == "TemplateLayer" ? "Ebene %1" : k == "ValueTooLong" ? "%1 hat mehr als %3 Zeichen." : "%1 %2 %3";
    };
    EXPECT_EQ(templatevalues::Text(text, german), "Ebene 3: TextContent hat mehr als 1000 Zeichen.");
    EXPECT_EQ(templatevalues::Text({0, {Cause::NotPicture, "Image", 0, 1024}}),
              "Image is not a PNG picture of at most 1024 x 1024 pixels.");
    EXPECT_EQ(templatevalues::Text({0, {Cause::TooBig, "", 0, 16}}), "The file is larger than 16 MiB.");
}

} // namespace
