// Tables of objects with ids: elements hash and compare through the objects' own ids,
// and are found and removed by an id text.
#include <vosk_HashTables.h>
#include <vosk_ObjectWithIDTraits.h>

#include "vosk_TestSupport.h"

#include <Holdwell_ComObj.h>
#include <Textura_Compare.h>

#include <gtest/gtest.h>

#include <string>

namespace voskObjectWithIDTest {

struct IThing : public IUnknown
{
    virtual int Number() const = 0;

protected:
    // Protected and not virtual: nobody can delete a thing through this interface, so its life
    // ends through Release.
    ~IThing() = default;
};

} // namespace voskObjectWithIDTest

PLATFORM_DEFINE_UUID(voskObjectWithIDTest::IThing, 0x5C0FFEE1, 0x0B1E, 0x4C7D, 0x9A, 0x11, 0x0C, 0x0D, 0x1D,
                     0x00, 0x00, 0x01);

namespace voskObjectWithIDTest {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using voskTest::RaisedText;

// A thing with an id, compared exactly; `withID` false answers no IObjectWithID.
class Thing : public Holdwell::UnknownImplBase, public IThing, public vosk::IObjectWithID
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    Thing(const char16_t* id, int number, bool withID = true) : m_ID(id), m_Number(number), m_WithID(withID)
    {}

    int Number() const override { return m_Number; }
    // A binary comparison with lengths, so "{A}" and "{a}" are different ids.
    int CompareID(const LightString& id) const override
    {
        return Textura::StrCompareBinary(m_ID.c_str(), m_ID.Length(), id.c_str(), id.Length());
    }
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override
    {
        // The other object's id is kept in a named local so that the text outlives the comparison
        // made on it.
        const String id = other->GetID();
        return CompareID(LightString(id));
    }
    String GetID() const override { return m_ID; }
    // Has to agree with CompareID and with the hash of a plain text key: equal ids with different
    // hashes would land in different buckets, and a lookup by text would miss the object.
    int GetIDHashValue() const override { return m_ID.GetHashValue(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The class derives from IObjectWithID either way; with m_WithID false it denies the
        // interface when asked, which makes the table's cast fail.
        if (Holdwell::AnswerInterface<IThing>(iid, this, object) ||
            (m_WithID && Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    const String m_ID;
    const int m_Number;
    const bool m_WithID;
};

using ThingPtr = Holdwell::CoPtr<IThing>;
using Table = vosk::HashTableT<ThingPtr, vosk::HashTableTraits_ByObjectWithID<ThingPtr>>;

ThingPtr Make(const char16_t* id, int number, bool withID = true)
{
    return ThingPtr(new Holdwell::UnknownImplT<Thing>(id, number, withID));
}

// The number of the element the text finds, or 0.
template <class Key>
int Found(const Table& table, const Key& id)
{
    // Left unset and read only after Find has returned true. As 0 stands for not found, the things
    // in these tests carry numbers from 1 up.
    Table::Item* item;
    return table.Find(id, item) ? item->m_Value->Number() : 0;
}

TEST(HashTableTraits_ByObjectWithID, ElementsAreOneEntryPerIDAndAreFoundByTheIDTextExactly)
{
    Table table;
    for (int i = 1; i <= 40; ++i) { // enough to make the table grow its buckets
        const std::string id = "{ID-" + std::to_string(i) + "}";
        // The id is built as narrow ASCII and widened character by character, which is exact for
        // ASCII.
        ASSERT_TRUE(table.Add(Make(std::u16string(id.begin(), id.end()).c_str(), i)));
    }
    const ThingPtr first = Make(u"{A}", 100);
    EXPECT_TRUE(table.Add(first));
    // The refused object does not replace the first: the lookups below still give 100, not 200,
    // and the count is 40 + 1 = 41.
    EXPECT_FALSE(table.Add(Make(u"{A}", 200))) << "another object with the same id";
    EXPECT_EQ(table.GetCount(), 41);

    EXPECT_EQ(Found(table, LightString(u"{A}")), 100);
    EXPECT_EQ(Found(table, String(u"{A}")), 100);
    EXPECT_EQ(Found(table, String(u"{ID-17}")), 17);
    EXPECT_EQ(Found(table, String(u"{a}")), 0) << "letter case counts";
    EXPECT_EQ(Found(table, String(u"{B}")), 0);

    // Removal takes both kinds of text as well. The second call finds nothing and answers false
    // without raising.
    EXPECT_TRUE(table.RemoveByKey(LightString(u"{A}")));
    EXPECT_FALSE(table.RemoveByKey(String(u"{A}")));
    EXPECT_EQ(Found(table, String(u"{A}")), 0);
    EXPECT_EQ(table.GetCount(), 40);
}

TEST(HashTableTraits_ByObjectWithID, AnObjectWithoutAnIDRaisesTheInvalidCastAndIsNotAdded)
{
    Table table;
    // The table asks the object for its id interface while adding, and the failed cast must leave
    // no half-made entry, hence the count of 0.
    EXPECT_NE(RaisedText([&] { table.Add(Make(u"{A}", 1, false)); }).find("Could not cast"),
              std::string::npos);
    EXPECT_EQ(table.GetCount(), 0);
}

} // namespace voskObjectWithIDTest
