/*
 * Checks how a paragraph works with its views, its required view and the field definition it
 * belongs to, and what element it writes. TestView stands for a real view and answers from a fixed
 * set of tag IDs, while Field builds a definition with a tag and a label. The paragraph does not
 * keep its field definition alive, so a test has to hold the definition for as long as it wants
 * labels or XML from the paragraph.
 */
#include "KelmarDef_TestSupport.h"
#include "fields/KelmarDef_ParagraphDef.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionObjects.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// A view that shows a fixed set of tag IDs.
class TestView : public View
{
public:
    TestView(std::u16string id, std::set<std::u16string> fields)
        : View(false), m_ID(std::move(id)), m_Fields(std::move(fields))
    {}
    Textura::StringT<char16_t> GetID() const override { return S(m_ID); }
    bool ContainsFieldDef(const Textura::LightStringT<char16_t>& tagID) const override
    {
        // The set compares exactly, so "P" is found and "p" is not.
        return m_Fields.count(Textura::ToStdString(tagID)) != 0;
    }

private:
    std::u16string m_ID;
    std::set<std::u16string> m_Fields;
};

// Each call gives a new object, even for an ID already used, which lets the tests tell identity
// from equal IDs.
Holdwell::AutoPtr<View> MakeView(std::u16string id, std::set<std::u16string> fields = {})
{
    return Holdwell::AutoPtr<View>(new Holdwell::AutoObjectBase<TestView>(std::move(id), std::move(fields)));
}

FieldDefPtr Field(const std::u16string& tagID)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(tagID));
    // The label is set for language 0x409 alone; for "P" it reads "Label of P".
    tag->SetDisplayLabel(0x409, S(u"Label of " + tagID));
    field->SetTag(tag);
    return field;
}

} // namespace

TEST(ParagraphDef, ViewsAndTheRequiredView)
{
    // Held in a local for the whole test, because the paragraph would otherwise lose its
    // definition.
    const FieldDefPtr field = Field(u"P");
    const IParagraphDefPtr paragraph = CreateParagraph(true, field);
    EXPECT_EQ(CurrentLevel, paragraph->GetLocation());
    EXPECT_EQ(0, paragraph->GetViewCount());
    EXPECT_FALSE(paragraph->HasRequiredView());
    EXPECT_FALSE(paragraph->ContainsFieldDef(S(u"P")));
    EXPECT_FALSE(paragraph->RequiredViewContainsFieldDef(S(u"P")));
    EXPECT_EQ("<kx:Paragraph FieldDef=\"P\"/>", Written(*paragraph));
    EXPECT_EQ(u"Label of P", Wide(paragraph->GetDisplayLabel(0x409)));
    EXPECT_EQ(field.Get(), paragraph->GetFieldDef().Get());
    EXPECT_EQ(0, paragraph->CompareID(S(u"P")));
    EXPECT_EQ("!tagID.IsEmpty()", KelmarTest::AssertedCondition(
                                      KelmarTest::RaisedText([&] { paragraph->ContainsFieldDef(S(u"")); })));
    EXPECT_EQ("!pView.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                      [&] { paragraph->AddView(Holdwell::AutoPtr<View>()); })));

    const auto first = MakeView(u"Short", {u"P"});
    const auto sameID = MakeView(u"Short");
    const auto other = MakeView(u"Long");
    paragraph->AddView(first);
    // This view has the ID of the first one, so it is not added: the count stays 1, and "P" is
    // still found, which only the first view shows.
    paragraph->AddView(sameID);
    EXPECT_EQ(1, paragraph->GetViewCount());
    EXPECT_TRUE(paragraph->ContainsFieldDef(S(u"P")));
    EXPECT_FALSE(paragraph->ContainsFieldDef(S(u"p")));
    paragraph->SetRequiredView(first);
    EXPECT_TRUE(paragraph->IsRequiredView(first));
    EXPECT_FALSE(paragraph->IsRequiredView(sameID)); // objects, not IDs
    EXPECT_TRUE(paragraph->RequiredViewContainsFieldDef(S(u"P")));
    // This view was never added and is not the required one. The expectations below fix that the
    // call clears the required view all the same, while the list keeps its single entry.
    paragraph->RemoveView(other);
    EXPECT_FALSE(paragraph->HasRequiredView());
    EXPECT_EQ(1, paragraph->GetViewCount());
    EXPECT_EQ(first.Get(), paragraph->GetViews().c_At().Get());
}

TEST(ParagraphDef, WritesItsElement)
{
    const FieldDefPtr field = Field(u"P&\"1\"");
    const IParagraphDefPtr paragraph = CreateParagraph(false, field);
    void* object = nullptr;
    // The location is set through the implementing class, which the object hands out under that
    // class's own ID. The reference gained by the query is released once the location is set.
    ASSERT_EQ(S_OK, paragraph->QueryInterface(uuidT<ParagraphDef>::uuid(), &object));
    ParagraphDef* impl = static_cast<ParagraphDef*>(object);
    impl->SetLocation(RootSubBlock);
    impl->Release();
    paragraph->AddView(MakeView(u"A"));
    // "B<" is made the required view without being added, yet a ViewRef is written for it too. The
    // fragments are searched for one by one, so the order of the two references is left open.
    paragraph->SetRequiredView(MakeView(u"B<"));
    const std::string written = Written(*paragraph);
    EXPECT_NE(std::string::npos,
              written.find("<kx:Paragraph FieldDef=\"P&amp;&quot;1&quot;\" Location=\"RootSubBlock\">"))
        << written;
    EXPECT_NE(std::string::npos, written.find("<kx:ViewRef Tag=\"A\"/>")) << written;
    EXPECT_NE(std::string::npos, written.find("<kx:ViewRef Tag=\"B&lt;\" Required=\"true\"/>")) << written;

    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, paragraph->QueryInterface(uuidT<ITag>::uuid(), &object));
    EXPECT_EQ(nullptr, object);
    ASSERT_EQ(S_OK, paragraph->QueryInterface(uuidT<vosk::IObjectWithID>::uuid(), &object));
    static_cast<vosk::IObjectWithID*>(object)->Release();
}

TEST(ParagraphDef, OutlivesItsFieldDefinition)
{
    IParagraphDefPtr paragraph;
    {
        // The block ends the life of the test's only reference to the definition. Afterwards the
        // paragraph still knows its tag ID, answers a null definition and an empty label, and
        // raises an error when it is written.
        const FieldDefPtr field = Field(u"P");
        paragraph = CreateParagraph(false, field);
    }
    EXPECT_TRUE(paragraph->GetFieldDef().IsNull());
    EXPECT_EQ(u"P", Wide(paragraph->GetTagID()));
    EXPECT_EQ(u"", Wide(paragraph->GetDisplayLabel(0x409)));
    EXPECT_EQ(
        "The paragraph of field definition 'P' cannot be written: the field definition no longer exists.",
        KelmarTest::RaisedText([&] { Written(*paragraph); }));
}
