/*
 * Checks that an index pointer survives the trip through ZEPT's variant values. The first test
 * lets Close() send a message to a recorder, converts the recorded payload back into pointers and
 * counts the references held on the way. The others wrap pointers through Value() and check how
 * the wrapped values order, hash and convert, including the conversions they must refuse.
 */
#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_IndexValue.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::IndexPtr;
using KelmarIdxStream::IndexValue;

ZEPT::IValuePtr Value(const IndexPtr& index)
{
    return ZEPT::IValuePtr(new IndexValue(index));
}

class PayloadRecorder : public ZEPT::Notifications::Receiver
{
public:
    // The destructor body runs before the members go, so the links are cut while payloads can
    // still take a message.
    ~PayloadRecorder() override { UnlinkAllBroadcasters(); }
    mutable std::vector<ZEPT::VariantValue> payloads;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        payloads.push_back(message.value);
    }
};

TEST(IndexValue, TheClosingMessageCarriesTheIndexBackToItsReceivers)
{
    const auto index = NewTestIndex();
    PayloadRecorder receiver;
    index->RegisterReceiver_Changed(&receiver, true);
    index->Close();
    ASSERT_EQ(receiver.payloads.size(), 1u);
    const ZEPT::VariantValue& payload = receiver.payloads[0];
    EXPECT_EQ(Text(String(payload.GetTypeName())), "Holdwell::CoPtr<KelmarIdxStream::Index>");
    IndexPtr extracted;
    ZEPT::Convert(extracted, payload);
    EXPECT_EQ(extracted.Get(), static_cast<KelmarIdxStream::Index*>(index.Get()));
    // A receiver that does not know the index gets the object's identity.
    Holdwell::CoPtr<IUnknown> unknown;
    ZEPT::Convert(unknown, payload);
    // COM gives an object one IUnknown address, so equal pointers prove both routes reached the
    // same object. The Release() below returns the reference QueryInterface took; without it the
    // counts checked next would be one too high.
    void* identity = nullptr;
    ASSERT_EQ(extracted->QueryInterface(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(unknown.Get(), identity);
    static_cast<IUnknown*>(identity)->Release();
    // The recorded payload keeps the index alive, beside the three pointers here.
    EXPECT_EQ(index->GetRefCount(), 4);
    // Destroys the variant that payload refers to, so payload must not be read from here on. The
    // drop from 4 to 3 shows the variant held exactly one reference.
    receiver.payloads.clear();
    EXPECT_EQ(index->GetRefCount(), 3);
}

TEST(IndexValue, ComparesByObjectThenByTypeName)
{
    const auto first = NewTestIndex();
    const auto second = NewTestIndex();
    const ZEPT::IValuePtr a = Value(IndexPtr(first));
    const ZEPT::IValuePtr b = Value(IndexPtr(second));
    // Which index lies lower in memory can differ from run to run, so the expected sign is worked
    // out from the addresses.
    const int byAddress =
        static_cast<KelmarIdxStream::Index*>(first.Get()) < static_cast<KelmarIdxStream::Index*>(second.Get())
            ? -1
            : 1;
    const struct
    {
        const char* name;
        // Compare() is called through left, which therefore must not be null; right may be, as the
        // "nothing" case needs.
        ZEPT::IValuePtr left;
        ZEPT::IValuePtrC right;
        int sign;
    } cases[] = {
        {"itself", a, a, 0},
        {"another value of the same index", a, Value(IndexPtr(first)), 0},
        {"a clone", a, a->Clone(), 0},
        {"two indexes", a, b, byAddress},
        {"two indexes, reversed", b, a, -byAddress},
        {"two empty pointers", Value(IndexPtr()), Value(IndexPtr()), 0},
        // "Holdwell::CoPtr<KelmarIdxStream::Index>" against "Textura::StringT<wchar_t>"
        {"a string", a, ZEPT::IValuePtr(new ZEPT::StringWValue(String(u"x"))), -1},
        // ... and against the empty variant's "NULL"
        {"nothing", a, ZEPT::IValuePtrC(), -1},
    };
    for (const auto& c : cases) {
        const int result = c.left->Compare(c.right);
        // Only the sign counts: a result of 5 gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
    }
    EXPECT_EQ(a->GetCategory(), 7);
    EXPECT_FALSE(a->IsBinary());
    EXPECT_EQ(a->GetHashValue(), Value(IndexPtr(first))->GetHashValue());
    EXPECT_EQ(ZEPT::Value<ZEPT::IValuePtr>(a).GetCategory(), 7);
}

TEST(IndexValue, ReadsBackOnlyFromAnIndexValue)
{
    const auto index = NewTestIndex();
    IndexPtr extracted;
    EXPECT_EQ(RaisedText([&] { ZEPT::Convert(extracted, ZEPT::VariantValue()); }),
              "Could not convert null variant to type Holdwell::CoPtr<KelmarIdxStream::Index>");
    EXPECT_EQ(RaisedText([&] { ZEPT::Convert(extracted, ZEPT::VariantValue(String(u"x"))); }),
              "Could not convert value of type ZEPT::Value<Textura::StringT<wchar_t> > to type "
              "Holdwell::CoPtr<KelmarIdxStream::Index>");
    // The same string that made Convert raise above is here only answered with false.
    EXPECT_FALSE(ZEPT::CanConvert<IndexPtr>(ZEPT::VariantValue(String(u"x"))));
    EXPECT_TRUE(ZEPT::CanConvert<IndexPtr>(ZEPT::VariantValue(IndexPtr(index))));

    // An empty index pointer converts, to an empty pointer.
    const ZEPT::IValuePtr empty = Value(IndexPtr());
    EXPECT_TRUE(ZEPT::CanConvert<Holdwell::CoPtr<IUnknown>>(empty));
    // Filled first, so that the null found afterwards must come from the conversion.
    extracted = IndexPtr(index);
    ZEPT::Convert(extracted, empty);
    EXPECT_TRUE(extracted.IsNull());

    // The conversion object answers the two pointer targets and nothing else.
    const Holdwell::CoPtrC<IUnknown> conversion = empty->GetConversion();
    void* object = nullptr;
    auto* unknown = const_cast<IUnknown*>(conversion.Get());
    for (const GUID* id : {&uuidT<ZEPT::IConversion<Holdwell::CoPtr<IUnknown>>>::uuid(),
                           &uuidT<ZEPT::IConversion<Holdwell::CoPtrC<IUnknown>>>::uuid()}) {
        EXPECT_EQ(unknown->QueryInterface(*id, &object), S_OK);
        static_cast<IUnknown*>(object)->Release();
    }
    EXPECT_EQ(unknown->QueryInterface(uuidT<ZEPT::IConversion<int>>::uuid(), &object), E_NOINTERFACE);
    // The loop left an old address in object, so null here shows that the refused query cleared
    // it.
    EXPECT_EQ(object, nullptr);
}

} // namespace
} // namespace KelmarIdxStreamTest
