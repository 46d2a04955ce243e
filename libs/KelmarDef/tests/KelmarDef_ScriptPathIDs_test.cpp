// IDs that a script path cannot hold as one of its parts ('/', '\', a control
// character, "." or ".."): both readers read them unchanged and warn once for each,
// with the kind of object and the line.
#include "KelmarDef_DefReaderTestSupport.h"
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <gtest/gtest.h>

namespace {

using namespace KelmarDef;
using KelmarDefTest::Cols;
using KelmarDefTest::Lines;

std::string Warned(const std::string& kind, const std::string& id)
{
    return "The " + kind + " ID '" + id +
           "' holds '/', '\\' or a control character or is '.' or '..': a script path cannot hold it";
}

void ExpectReadAsGiven(const DefinitionSetPtr& set)
{
    TagPtr tag;
    for (const char16_t* id : {u"../../x", u"a/b", u"a\\b"})
        EXPECT_TRUE(set->FindTag(id, tag)) << KelmarDefTest::Narrowed(Textura::StringT<char16_t>(id));
    SegmentPtr segment;
    ASSERT_TRUE(set->FindSegment(u"../S", segment));
    EXPECT_EQ(4, segment->GetRootFieldDefCount());
}

TEST(ScriptPathIDs, TheXMLReaderWarnsOfEachIDAScriptPathCannotHoldAndKeepsIt)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    const std::string xml = "<kx:DefinitionSet xmlns:kx='" + KelmarDefTest::NameSpace() +
                            "' Name='../../etc/x'>\n"
                            "<kx:Tags>\n"
                            "<kx:Tag ID='K'/>\n"
                            "<kx:Tag ID='../../x'/>\n"
                            "<kx:Tag ID='a/b'/>\n"
                            "<kx:Tag ID='a\\b'/>\n"
                            "<kx:Tag ID='a'/>\n"
                            "<kx:Tag ID='a/OnEnter'/>\n"
                            "<kx:Tag ID='..'/>\n"
                            "<kx:Tag ID='.x.'/>\n"
                            "</kx:Tags>\n"
                            "<kx:Segments>\n"
                            "<kx:Segment ID='../S' KeyTag='K'><kx:FieldDefs>\n"
                            "<kx:FieldDef Tag='K'/><kx:FieldDef Tag='../../x'/>\n"
                            "<kx:FieldDef Tag='a/b'/><kx:FieldDef Tag='a\\b'/>\n"
                            "</kx:FieldDefs></kx:Segment>\n"
                            "</kx:Segments>\n"
                            "</kx:DefinitionSet>";
    KelmarDefTest::ReportingReader reader;
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    ASSERT_TRUE(reader.Read(xml, set));
    EXPECT_EQ(reader.errors, std::vector<std::string>{});
    EXPECT_EQ(reader.warnings, (std::vector<std::string>{
                                   "1: " + Warned("definition set", "../../etc/x"),
                                   "4: " + Warned("tag", "../../x"),
                                   "5: " + Warned("tag", "a/b"),
                                   "6: " + Warned("tag", "a\\b"),
                                   "8: " + Warned("tag", "a/OnEnter"),
                                   "9: " + Warned("tag", ".."),
                                   "13: " + Warned("segment", "../S"),
                               }));
    ExpectReadAsGiven(set);

    KelmarDefTest::ReportingReader plain;
    ASSERT_TRUE(plain.Read(KelmarDefTest::Document("<kx:Tags><kx:Tag ID='K.1'/><kx:Tag ID='a b'/></kx:Tags>"),
                           CreateDefinitionSet(true)));
    EXPECT_EQ(plain.warnings, std::vector<std::string>{});
}

TEST(ScriptPathIDs, TheLegacyReaderWarnsOfEachIDAScriptPathCannotHoldAndKeepsIt)
{
    KelmarTest::SetResourceLanguage(u"ENU");
    KelmarDefTest::Recorder events;
    const DefinitionSetPtr set =
        KelmarDefTest::ReadText(Lines({
                                    Cols({{1, "tag"}, {5, "K"}, {32, "Text"}, {41, "5"}}),
                                    Cols({{1, "tag"}, {5, "../../x"}, {32, "Text"}, {41, "5"}}),
                                    Cols({{1, "tag"}, {5, "a/b"}, {32, "Text"}, {41, "5"}}),
                                    Cols({{1, "tag"}, {5, "a\\b"}, {32, "Text"}, {41, "5"}}),
                                    Cols({{1, "tag"}, {5, "plain"}, {32, "Text"}, {41, "5"}}),
                                    Cols({{1, "seg"}, {5, "../S"}, {32, "K"}}),
                                    Cols({{1, "sgt"}, {9, "K"}, {17, "../../x"}, {25, "a/b"}, {33, "a\\b"}}),
                                }),
                                events);
    EXPECT_EQ(events.Reports(), (std::vector<std::string>{
                                    "warning 2:5 " + Warned("tag", "../../x"),
                                    "warning 3:5 " + Warned("tag", "a/b"),
                                    "warning 4:5 " + Warned("tag", "a\\b"),
                                    "warning 6:5 " + Warned("segment", "../S"),
                                }));
    ExpectReadAsGiven(set);
}

} // namespace
