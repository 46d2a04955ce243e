#include <KelmarIdx_SectionSpec.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <gtest/gtest.h>

#include <string>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

TEST(KelmarIdxSectionSpec, FromString)
{
    const std::pair<std::u16string, std::pair<std::u16string, std::u16string>> good[] = {
        {u"Orte", {u"Orte", u""}},
        {u"Orte[ORT]", {u"Orte", u"ORT"}},
        {u"Alte Orte[ORT 1]", {u"Alte Orte", u"ORT 1"}},
    };
    for (const auto& [text, expected] : good) {
        SectionSpec spec;
        spec.SetSectionFromString(StringW(text.c_str()));
        EXPECT_EQ(Wide(spec.GetDisplayLabel()), expected.first);
        EXPECT_EQ(Wide(spec.GetID()), expected.second);
    }
    for (const char16_t* bad : {u"", u"[ORT]", u"Orte[]", u"Orte[ORT]x", u"Orte]ORT", u"Orte[O[RT]"}) {
        SectionSpec spec(u"L", u"I");
        EXPECT_EQ(KelmarTest::RaisedText([&] { spec.SetSectionFromString(StringW(bad)); }),
                  "Error: there is no indexsection - supported format is 'label' or 'label[id]' ");
        EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"L");
        EXPECT_EQ(Wide(spec.GetID()), u"I");
    }
    SectionSpec spec;
    spec.SetSectionFromCompoundKey(u"Orte");
    EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"Orte");
    EXPECT_EQ(Wide(spec.GetID()), u"Orte");
    spec.SetSectionFromCompoundKey(u"Orte\r");
    EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"Orte");
    EXPECT_EQ(Wide(spec.GetID()), u"");
    spec.SetSectionFromCompoundKey(u"Orte\rORT");
    EXPECT_EQ(Wide(spec.GetID()), u"ORT");
}

TEST(KelmarIdxSectionSpec, ComparisonsAndCache)
{
    const SectionSpec a(u"\u00c4pfel", u"a1");
    const SectionSpec b(u"Zwiebeln", u"B1");
    // IDs compare in one locale whatever the caller's language.
    EXPECT_EQ(a.CompareID(u"B1") < 0, b.CompareID(u"a1") > 0);
    EXPECT_LT(a.CompareLabel(1031, b), 0);
    EXPECT_EQ(
        SectionSpec(u"Ortsnamen", u"").CompareLabelPartial(1031, Textura::LightStringT<char16_t>(u"orts")),
        0);
    EXPECT_NE(SectionSpec(u"", u"ORT1").CompareIDPartial(u"ort"), 0);
    EXPECT_EQ(SectionSpec(u"", u"ORT1").CompareIDPartial(u"ORT"), 0);

    SectionSpec spec(u"Orte", u"ORT");
    spec.UpdateCachedSortKey(1031);
    spec.SetID(u"X");
    EXPECT_TRUE(spec.IsSortKeyValid());
    spec.SetDisplayLabel(u"Namen");
    EXPECT_FALSE(spec.IsSortKeyValid());
    EXPECT_FALSE(SectionSpec(u"", u"ID").IsEmpty());
    EXPECT_TRUE(SectionSpec().IsEmpty());
    EXPECT_EQ(SectionSpec(u"Orte", u"ORT").BinaryStreamSize(), (4 + 8) + (4 + 6));
    EXPECT_EQ(DescriptorLocation(SectionSpec(u"Orte", u"ORT"), 5).BinaryStreamSize(), (4 + 8) + (4 + 6) + 4);

    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    SectionSpec(u"Orte", u"ORT").dbg_WriteTo(Streams::ITextWriteStreamAPtr(text));
    EXPECT_EQ(Narrow(text->GetString()), "SectionSpec{ \"Orte\", \"ORT\" }");

    // Equal sections order by parent, the top (0) first.
    const DescriptorLocation top(SectionSpec(u"Orte", u"ORT"), 0);
    const DescriptorLocation child(SectionSpec(u"Orte", u"ORT"), 7);
    EXPECT_LT(top.Compare(1031, child), 0);
    EXPECT_GT(child.Compare(1031, top), 0);
    EXPECT_LT(DescriptorLocation(a, 9).Compare(1031, DescriptorLocation(b, 0)), 0);
}
