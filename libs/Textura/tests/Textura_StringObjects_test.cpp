/*
 * Tests the reference-counted objects that wrap strings and hand them out through several COM
 * interfaces. It pins down the interface and class ids, the rule that one object has one IUnknown
 * identity, and the reference counts after queries and releases. Equality is tried between owning
 * objects, viewing objects and an unrelated class, which meet through the wide view interface. The
 * last test shows the difference in ownership: a light object follows later changes to the
 * characters it points at, while a string taken from it does not.
 */
#include "Textura_TestSupport.h"

#include "Textura_StringObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Textura;
using Holdwell::CoPtr;
using Holdwell::CoPtrC;
using TexturaTest::PinnedLocale;

// Another class that hands out a wide view: Equal must accept any such object.
class ForeignView : public Holdwell::UnknownImplBase, public ISupportAsLightStringW
{
public:
    // Keeps the pointer without copying, so the text has to outlive the object.
    explicit ForeignView(const char16_t* text) : m_text(text) {}
    // Calls arriving through ISupportAsLightStringW land in these three overrides and are passed
    // on to UnknownImplBase, so that there is one reference count whichever base the caller holds.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }
    LightStringT<char16_t> AsLightString() const override { return m_text; }

protected:
    // Answers the single interface this class adds. On refusal the out pointer is set to null, as
    // COM requires, so a caller never sees a leftover address.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISupportAsLightStringW>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    const char16_t* m_text;
};

// Callers cast to one particular interface first: the string objects reach IUnknown through
// several bases, so a direct conversion would be ambiguous.
CoPtrC<IUnknown> Unknown(IUnknown* object)
{
    return CoPtrC<IUnknown>(object, true);
}

// Ids are a binary contract between separately built modules. They are written out as literals
// here so that a changed declaration fails the test instead of changing both sides at once.
TEST(StringObjectIds, InterfaceAndClassIds)
{
    struct Case
    {
        const GUID& id;
        GUID expected;
    } cases[] = {
        {uuidT<ISupportAsStringA>::uuid(),
         {0x05BB7392, 0x63BE, 0x43EA, {0x97, 0x5A, 0xC2, 0xA0, 0x82, 0x00, 0x48, 0x1F}}},
        {uuidT<ISupportAsStringW>::uuid(),
         {0xF08200FE, 0xD538, 0x43AA, {0xBB, 0x9D, 0xC7, 0xA4, 0x9C, 0x29, 0x44, 0xA8}}},
        {uuidT<ISupportAsLightStringA>::uuid(),
         {0xEAF099AA, 0xD0F9, 0x4878, {0x90, 0x22, 0xFE, 0xF6, 0x64, 0xC3, 0x41, 0xC9}}},
        {uuidT<ISupportAsLightStringW>::uuid(),
         {0xB1EB7C27, 0x6709, 0x4719, {0xA8, 0x26, 0xF9, 0xEF, 0xFF, 0x65, 0x9D, 0xD2}}},
        {uuidT<IHashObject>::uuid(),
         {0x7184FC05, 0xF17B, 0x4B19, {0x83, 0x12, 0xE3, 0x37, 0x16, 0x51, 0xE1, 0x37}}},
        {uuidT<StringObjectA>::uuid(),
         {0x79BBB582, 0x1EDE, 0x4D39, {0xAC, 0x0A, 0x19, 0xA2, 0x7D, 0x8D, 0x57, 0x68}}},
        {uuidT<StringObjectW>::uuid(),
         {0xB6EF9C87, 0xF0AE, 0x4526, {0xB5, 0xD1, 0x92, 0xE1, 0x14, 0x9A, 0xD9, 0x0A}}},
        {uuidT<LightStringObjectA>::uuid(),
         {0x74126E1C, 0x1B67, 0x4EE5, {0xB9, 0xF6, 0x42, 0x5C, 0xF3, 0x4F, 0x60, 0xAB}}},
        {uuidT<LightStringObjectW>::uuid(),
         {0x3755D7D5, 0x770C, 0x4A72, {0xAD, 0x1D, 0xE7, 0x56, 0x99, 0xCF, 0x81, 0x6D}}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(IsEqualGUID(c.expected, c.id));
}

TEST(StringObject, AnswersItsInterfacesWithOneIdentity)
{
    CoPtr<StringObjectW> object = StringObjectW::Create(u"abc");
    EXPECT_EQ(1, object->GetRefCount()); // Create hands over the only reference
    IUnknown* viaString = static_cast<ISupportAsStringW*>(object.Get());
    IUnknown* viaView = static_cast<ISupportAsLightStringW*>(object.Get());
    IUnknown* viaHash = static_cast<IHashObject*>(object.Get());
    // COM identity: whichever interface is asked for IID_IUnknown, the same address must come
    // back, although the three starting pointers belong to different bases.
    void* identity[3] = {};
    ASSERT_EQ(S_OK, viaString->QueryInterface(IID_IUnknown, &identity[0]));
    ASSERT_EQ(S_OK, viaView->QueryInterface(IID_IUnknown, &identity[1]));
    ASSERT_EQ(S_OK, viaHash->QueryInterface(IID_IUnknown, &identity[2]));
    EXPECT_EQ(identity[0], identity[1]);
    EXPECT_EQ(identity[0], identity[2]);
    // One reference from Create plus one for each of the three successful queries; the loop below
    // gives those three back.
    EXPECT_EQ(4, object->GetRefCount());
    for (void* p : identity)
        static_cast<IUnknown*>(p)->Release();

    void* answer = nullptr;
    EXPECT_EQ(S_OK, viaHash->QueryInterface(uuidT<StringObjectW>::uuid(), &answer));
    EXPECT_EQ(static_cast<ISupportAsStringW*>(object.Get()), answer); // the class id: the object itself
    static_cast<IUnknown*>(answer)->Release();
    // The variable still holds the address from the previous query, so the null check that follows
    // proves that a refusal overwrites it.
    EXPECT_EQ(E_NOINTERFACE, viaHash->QueryInterface(uuidT<ISupportAsLightStringA>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer); // the other width is not answered
    EXPECT_EQ(E_NOINTERFACE, viaHash->QueryInterface(uuidT<StringObjectA>::uuid(), &answer));

    // The light object and the plain string tests expect the same number for this text, so the
    // hash must not depend on which class holds the characters.
    EXPECT_EQ(3212384, object->HashValue());
    EXPECT_EQ(u"abc", std::u16string(object->AsString().c_str()));
    EXPECT_EQ(object->GetString().c_str(), object->AsString().c_str()); // shares the block
    object->SetString(u"xyz");
    EXPECT_EQ(u"xyz", std::u16string(object->AsLightString().c_str(), 3));
    // Created with one reference: one more, then two Releases, and the last ends it.
    StringObjectW* raw = object.Get();
    // The count goes from 1 to 2, assigning null to the smart pointer takes it back to 1, and the
    // Release below must report 0. After that the raw pointer is dead.
    raw->AddRef();
    object = nullptr;
    EXPECT_EQ(0u, raw->Release());
}

TEST(StringObject, EqualityAcrossObjects)
{
    PinnedLocale german(platform::kLcidGermanGermany);
    CoPtr<StringObjectW> wide = StringObjectW::Create(u"Stra\u00DFe");
    CoPtr<StringObjectW> same = StringObjectW::Create(u"Stra\u00DFe");
    CoPtr<StringObjectW> other = StringObjectW::Create(u"Strasse");
    CoPtr<StringObjectA> narrow = StringObjectA::Create("Stra\xDF"
                                                        "e");
    // A named array, because the light object and the foreign view keep pointing into it until the
    // test ends.
    const char16_t text[] = u"Stra\u00DFe";
    CoPtr<LightStringObjectW> light = LightStringObjectW::Create(LightStringW(text));
    CoPtr<ForeignView> foreign(new Holdwell::UnknownImplT<ForeignView>(text));

    // The argument is reached through different interfaces on purpose: Equal has to query for the
    // view it needs and not rely on the type of pointer it was given.
    EXPECT_TRUE(wide->Equal(Unknown(static_cast<ISupportAsStringW*>(same.Get()))));
    EXPECT_TRUE(wide->Equal(Unknown(static_cast<IHashObject*>(light.Get()))));
    EXPECT_TRUE(wide->Equal(Unknown(static_cast<ISupportAsLightStringW*>(foreign.Get()))));
    EXPECT_TRUE(light->Equal(Unknown(static_cast<IHashObject*>(wide.Get()))));
    EXPECT_FALSE(wide->Equal(Unknown(static_cast<IHashObject*>(other.Get()))));
    // The narrow object spells the same word, yet is unequal in both directions, as the two widths
    // offer no common view.
    EXPECT_FALSE(wide->Equal(Unknown(static_cast<IHashObject*>(narrow.Get())))); // no wide view
    EXPECT_FALSE(narrow->Equal(Unknown(static_cast<IHashObject*>(wide.Get()))));
    EXPECT_FALSE(wide->Equal(CoPtrC<IUnknown>()));
    // Objects that compare equal must hash equal, whether they own their characters or view them;
    // otherwise a hash lookup would miss.
    EXPECT_EQ(wide->HashValue(), light->HashValue());
    EXPECT_EQ(wide->HashValue(), same->HashValue());
    EXPECT_EQ(1, foreign->GetRefCount()); // Equal gave back what it took
}

TEST(LightStringObject, ViewsWithoutOwning)
{
    char16_t text[] = u"abc";
    CoPtr<LightStringObjectW> object = LightStringObjectW::Create(LightStringW(text, 3));
    EXPECT_EQ(text, object->GetString().c_str());
    EXPECT_EQ(3212384, object->HashValue());
    // The copy has to be taken before the array is changed, so that the next lines can tell the
    // copied text from the viewed one.
    StringW copy = object->AsString();
    text[0] = u'x';
    EXPECT_EQ(u"abc", std::u16string(copy.c_str())); // AsString copies the characters
    EXPECT_EQ(u'x', object->AsLightString()[0]);
}

} // namespace
