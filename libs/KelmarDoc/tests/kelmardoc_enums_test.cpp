#include <kelmardoc_enums.h>

#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace KelmarDoc;

template <class E>
void ExpectTexts(const std::vector<std::pair<E, std::string>>& members,
                 vosk::IteratorT_<Textura::StringT<char>> narrowTexts,
                 vosk::IteratorT_<Textura::StringT<char16_t>> wideTexts)
{
    std::multiset<std::string> expected;
    for (const auto& [value, text] : members) {
        expected.insert(text);
        EXPECT_EQ(KelmarTest::Narrow(EnumToStringA(value)), text);
        EXPECT_EQ(KelmarTest::Wide(EnumToStringW(value)), std::u16string(text.begin(), text.end()));
        E read = static_cast<E>(99);
        EXPECT_TRUE(StringAToEnum(Textura::LightStringT<char>(text.c_str()), read)) << text;
        EXPECT_EQ(read, value);
        read = static_cast<E>(99);
        const std::u16string wide(text.begin(), text.end());
        EXPECT_TRUE(StringWToEnum(Textura::LightStringT<char16_t>(wide.c_str()), read)) << text;
        EXPECT_EQ(read, value);
    }
    std::multiset<std::string> narrow;
    for (; !narrowTexts.AtEnd(); narrowTexts.Next())
        narrow.insert(KelmarTest::Narrow(narrowTexts.c_At()));
    EXPECT_EQ(narrow, expected);
    std::multiset<std::string> wide;
    for (; !wideTexts.AtEnd(); wideTexts.Next()) {
        const std::u16string w = KelmarTest::Wide(wideTexts.c_At());
        wide.insert(std::string(w.begin(), w.end()));
    }
    EXPECT_EQ(wide, expected);
}

TEST(DocumentEnums, EveryMemberBothWaysInBothWidths)
{
    ExpectTexts<DocumentStatusEnum>({{dsNew, "dsNew"},
                                     {dsUpdated, "dsUpdated"},
                                     {dsReviewed, "dsReviewed"},
                                     {dsPublished, "dsPublished"}},
                                    DocumentStatusEnum_GetEnumStringsA(),
                                    DocumentStatusEnum_GetEnumStringsW());
    ExpectTexts<DocAdditionCriterionEnum>(
        {{dacIgnoreLockState, "dacIgnoreLockState"}, {dacConsiderLockState, "dacConsiderLockState"}},
        DocAdditionCriterionEnum_GetEnumStringsA(), DocAdditionCriterionEnum_GetEnumStringsW());
    ExpectTexts<EnumLockState>(
        {{lsFree, "lsFree"}, {lsReadOnly, "lsReadOnly"}, {lsNoReadWrite, "lsNoReadWrite"}},
        EnumLockState_GetEnumStringsA(), EnumLockState_GetEnumStringsW());
}

TEST(DocumentEnums, OtherTextsAreRefusedAndOtherValuesHaveNoText)
{
    for (const char* text : {"DSNEW", " dsNew", "New", "dsNew ", ""}) {
        DocumentStatusEnum value = dsReviewed;
        EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>(text), value)) << text;
        EXPECT_EQ(value, dsReviewed) << text;
        const std::string narrow(text);
        const std::u16string wide(narrow.begin(), narrow.end());
        EXPECT_FALSE(StringWToEnum(Textura::LightStringT<char16_t>(wide.c_str()), value)) << text;
        EXPECT_EQ(value, dsReviewed) << text;
    }
    EXPECT_TRUE(EnumToStringA(static_cast<DocumentStatusEnum>(4)).IsEmpty());
    EXPECT_TRUE(EnumToStringW(static_cast<EnumLockState>(-1)).IsEmpty());

    const auto narrow = Streams::DynamicMemTextWriteStreamT<char>::Create();
    *Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(narrow)
        << dsPublished << static_cast<DocumentStatusEnum>(4) << lsFree;
    EXPECT_EQ(KelmarTest::Narrow(narrow->GetString()), "dsPublishedlsFree");
    const auto wide = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    *Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide)
        << dacConsiderLockState << static_cast<DocAdditionCriterionEnum>(4);
    EXPECT_EQ(KelmarTest::Wide(wide->GetString()), u"dacConsiderLockState");
}

} // namespace
