/*
 * Exercises the one- and two-dimensional SAFEARRAY holders: element access with its conversions,
 * bulk byte copies, locking, deep copies, and handing arrays to and from VARIANTs. A holder either
 * owns its array or only views one that belongs to a VARIANT, and the attach tests follow who
 * frees it. Elements and the Chars overloads turn contents into standard strings so that whole
 * arrays can be compared. Failures are checked by message, by code or by the text of the failed
 * assertion.
 */
#include "Vexbind_TestSupport.h"

#include "Vexbind_SafeArray.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Vexbind::ComVariant;
using Vexbind::SafeArray1;
using Vexbind::SafeArray2;
using StringW = Textura::StringT<char16_t>;

std::u16string Chars(const StringW& s)
{
    return Textura::ToStdString(s);
}

// An empty ComString may hold a null pointer, so a literal stands in for it.
std::u16string Chars(const vosk::ComString& s)
{
    return std::u16string(s.Get() ? s.Get() : u"", s.Length());
}

std::vector<std::u16string> Elements(const SafeArray1& array)
{
    std::vector<std::u16string> out;
    // Both bounds are inclusive, and starting from the array's own lower bound lets this work for
    // arrays that do not begin at 0.
    for (LONG i = array.GetLBound(); i <= array.GetUBound(); ++i) {
        StringW s;
        array.GetElement(s, static_cast<int>(i));
        out.push_back(Chars(s));
    }
    return out;
}

TEST(SafeArray1, AddElementAppendsInOrder)
{
    SafeArray1 strings;
    // The holder has no array yet, so the first element creates one from index 0 and its type
    // fixes the element type: text gives VT_BSTR, while a ComVariant gives VT_VARIANT further
    // down.
    strings.AddElement(u"one");
    strings.AddElement(StringW(u"two"));
    strings.AddElement(vosk::ComString(u"three", 5));
    EXPECT_EQ(VT_BSTR, strings.GetElementType());
    EXPECT_EQ(0, strings.GetLBound());
    EXPECT_EQ(2, strings.GetUBound());
    EXPECT_EQ(3, strings.GetCount());
    EXPECT_EQ((std::vector<std::u16string>{u"one", u"two", u"three"}), Elements(strings));

    SafeArray1 variants;
    variants.AddElement(ComVariant(7));
    // Later elements adapt to the existing type: the text is wrapped in a VARIANT here.
    variants.AddElement(u"x");
    EXPECT_EQ(VT_VARIANT, variants.GetElementType());
    EXPECT_EQ((std::vector<std::u16string>{u"7", u"x"}), Elements(variants));
}

TEST(SafeArray1, FindIsCaseSensitiveAndAMissGivesTheLowerBoundMinusOne)
{
    SafeArray1 empty;
    // A value that no search below can produce, so a miss that failed to write index would show.
    int index = 5;
    EXPECT_FALSE(empty.Find(vosk::ComString(u"a", 1), index));
    EXPECT_EQ(-1, index);

    // A miss gives -1 for lower bound 0 but 0 for lower bound 1. Callers must therefore compare
    // with the array's own lower bound or use the returned bool, not test for a negative index.
    for (int lower : {0, 1}) {
        SCOPED_TRACE(lower);
        SafeArray1 words(VT_BSTR, lower, lower + 2);
        words.PutElement(u"Alpha", lower);
        words.PutElement(u"Beta", lower + 1);
        words.PutElement(u"Beta", lower + 2);
        EXPECT_TRUE(words.Find(vosk::ComString(u"Beta", 4), index));
        EXPECT_EQ(lower + 1, index); // the first of two
        EXPECT_FALSE(words.Find(vosk::ComString(u"alpha", 5), index));
        EXPECT_EQ(lower - 1, index);
        // The beginning of an element is no match, and the index argument may be left out.
        EXPECT_FALSE(words.Find(vosk::ComString(u"Alph", 4)));
    }
}

TEST(SafeArray, ElementsReadAndWriteAsStringsAndVariants)
{
    // Both supported element types must give the same strings back, whatever kind of source was
    // stored.
    for (VARTYPE type : {VT_BSTR, VT_VARIANT}) {
        SCOPED_TRACE(type);
        SafeArray1 array(type, 0, 3);
        array.PutElement(u"text", 0);
        array.PutElement(StringW(u"string"), 1);
        array.PutElement(vosk::ComString(u"com", 3), 2);
        array.PutElement(ComVariant(42), 3);

        vosk::ComString com(u"old", 3); // former content is released
        array.GetElement(com, 0);
        EXPECT_EQ(u"text", Chars(com));
        StringW string(u"old");
        array.GetElement(string, 1);
        EXPECT_EQ(u"string", Chars(string));
        // GetElement accepts a variant that is already filled and replaces its content, whereas
        // ConvertToVariant insists on an empty one.
        ComVariant variant(u"old");
        array.GetElement(variant, 2);
        ASSERT_EQ(VT_BSTR, variant.VarType());
        EXPECT_EQ(u"com", std::u16string(variant.GetBSTR()));
        ComVariant number;
        array.GetElement(number, 3);
        EXPECT_EQ(type == VT_BSTR ? VT_BSTR : VT_I4, number.VarType()); // a string array stores "42"
        array.GetElement(string, 3);
        EXPECT_EQ(u"42", Chars(string));
    }
}

TEST(SafeArray, OtherElementTypesAreRefusedWithTheirType)
{
    // One element, as the upper bound is inclusive. VT_I4 is 3, the number that both messages show
    // in hexadecimal.
    SafeArray1 numbers(VT_I4, 0, 0);
    StringW s;
    EXPECT_EQ("Error in SafeArray::GetElement:\r\nElement type 0x000003 is not supported.",
              VexbindTest::Catch([&] { numbers.GetElement(s, 0); }).message);
    EXPECT_EQ("Error in SafeArray::PutElement:\r\nElement type 0x000003 is not supported.",
              VexbindTest::Catch([&] { numbers.PutElement(u"x", 0); }).message);
    SafeArray1 strings(VT_BSTR, 0, 0);
    // Index 1 lies just past the only element, and the system's own code is passed on.
    EXPECT_EQ(DISP_E_BADINDEX, VexbindTest::Catch([&] { strings.GetElement(s, 1); }).code);
}

TEST(SafeArray1, ByteCopies)
{
    const unsigned char ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SafeArray1 bytes;
    bytes.CopyByteArray(ten, 10);
    EXPECT_EQ(VT_UI1, bytes.GetElementType());
    EXPECT_EQ(0, bytes.GetLBound());
    EXPECT_EQ(10, bytes.GetCount());

    unsigned char four[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // The size is that of the buffer, not a demand on the array: the smaller of the two is copied.
    // With 4 of 10 bytes the two 0xEE behind them stay, and with room for 12 only 10 are written.
    bytes.CopyByteArrayTo(four, 4);
    EXPECT_EQ(0, std::memcmp("\x00\x01\x02\x03\xEE\xEE", four, 6));
    unsigned char all[12] = {};
    bytes.CopyByteArrayTo(all, 12);
    EXPECT_EQ(0, std::memcmp(ten, all, 10));

    BSTR text = SysAllocString(u"replaced");
    // The variable already holds a string and ends up with a new one that the caller frees. Its
    // ten raw bytes need not be readable text.
    bytes.CopyByteArrayToBSTR(&text);
    EXPECT_EQ(10u, SysStringByteLen(text));
    EXPECT_EQ(0, std::memcmp(ten, text, 10));

    SafeArray1 odd;
    // The byte length of the BSTR decides, so the array gets 10 elements and not the 5 of its
    // character count.
    odd.CopyByteArrayFromBSTR(text);
    EXPECT_EQ(10, odd.GetCount());
    SysFreeString(text);

    SafeArray1 none;
    // A null pointer is accepted with a count of 0 and still makes a real byte array, one without
    // elements. That is why the BSTR made from it below is empty but not null.
    none.CopyByteArray(nullptr, 0);
    EXPECT_EQ(VT_UI1, none.GetElementType());
    EXPECT_EQ(0, none.GetCount());
    BSTR empty = nullptr;
    none.CopyByteArrayToBSTR(&empty);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, SysStringByteLen(empty));
    SysFreeString(empty);

    // Ten elements, but not bytes. The copy to a buffer then leaves it alone without raising, and
    // the copy to a BSTR sets the result to null, which tells this case from an empty byte array.
    SafeArray1 strings(VT_BSTR, 0, 9);
    std::memset(four, 0xEE, 4);
    strings.CopyByteArrayTo(four, 4);
    EXPECT_EQ(0xEE, four[0]);
    BSTR nothing = SysAllocString(u"x");
    strings.CopyByteArrayToBSTR(&nothing);
    EXPECT_EQ(nullptr, nothing);

    EXPECT_EQ("nBufSize >= 0", VexbindTest::AssertedCondition(
                                   VexbindTest::Catch([&] { bytes.CopyByteArrayTo(four, -1); }).message));
    EXPECT_EQ("bstrResult != NULL", VexbindTest::AssertedCondition(VexbindTest::Catch([&] {
                                                                       bytes.CopyByteArrayToBSTR(nullptr);
                                                                   }).message));
}

TEST(SafeArray, AttachTakesOrViewsTheArrayOfAVariant)
{
    // A bare VARIANT has no destructor, so the array is freed only if the holder really takes it.
    VARIANT plain;
    VariantInit(&plain);
    plain.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    plain.vt = VT_ARRAY | VT_BSTR;
    {
        SafeArray1 taken;
        // Taking empties the source, so that two owners never free the same array.
        taken.Attach(plain, true);
        EXPECT_EQ(VT_EMPTY, plain.vt);
        EXPECT_EQ(nullptr, plain.parray);
        EXPECT_EQ(2, taken.GetCount());
    } // destroyed once, by the holder

    ComVariant owner;
    // The arguments are lower bound and count: indices 1 to 3.
    owner.parray = SafeArrayCreateVector(VT_VARIANT, 1, 3);
    owner.vt = VT_ARRAY | VT_VARIANT;
    {
        SafeArray1 viewed;
        // With false the holder only looks at the array, and owner still has to free it.
        viewed.Attach(owner, false);
        EXPECT_EQ(VT_VARIANT, viewed.GetElementType());
        EXPECT_EQ(3, viewed.GetCount());
    } // left alone
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, owner.VarType());

    // An array the VARIANT only refers to is viewed even when asked to take it.
    ComVariant reference;
    SAFEARRAY* target = owner.parray;
    reference.pparray = &target;
    reference.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    {
        SafeArray1 viewed;
        viewed.Attach(reference, true);
        EXPECT_EQ(target, viewed.GetSafeArray());
    }
    // Drops the pointer to the local target. The array itself still belongs to owner.
    reference.vt = VT_EMPTY;

    SafeArray1 holder;
    ComVariant nullArray;
    nullArray.parray = nullptr;
    nullArray.vt = VT_ARRAY | VT_BSTR; // an array VARIANT without an array
    // Attaching succeeds but leaves the holder as it was, without an array, and its element type
    // reads as 0, VT_EMPTY.
    holder.Attach(nullArray, true);
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_EQ(0, holder.GetElementType());

    ComVariant number(1);
    EXPECT_EQ("var.IsArray()", VexbindTest::AssertedCondition(
                                   VexbindTest::Catch([&] { holder.Attach(number, true); }).message));
    // The cast selects the overload for a bare VARIANT, which checks the type with its own
    // condition.
    EXPECT_EQ("V_ISARRAY(&var)",
              VexbindTest::AssertedCondition(
                  VexbindTest::Catch([&] { holder.Attach(static_cast<VARIANT&>(number), true); }).message));
}

TEST(SafeArray, AttachToHandsTheArrayOverOrShares)
{
    SafeArray1 bytes;
    bytes.CopyByteArray("abc", 3);
    ComVariant target(u"old");
    // With false the array moves: bytes ends up empty, and the string in target gives way to the
    // array.
    bytes.AttachTo(target, false);
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(VT_UI1 | VT_ARRAY, target.VarType());

    SafeArray1 shared;
    shared.Attach(target, false);
    VARIANT plain;
    VariantInit(&plain);
    // With true both sides hold the same SAFEARRAY pointer and nothing is copied. Only one of them
    // may free it, here target.
    shared.AttachTo(plain, true);
    EXPECT_EQ(target.parray, plain.parray);
    EXPECT_EQ(VT_UI1 | VT_ARRAY, plain.vt);
    EXPECT_FALSE(shared.IsEmpty());
    plain.vt = VT_EMPTY; // the caller detaches one of the two holders
}

TEST(SafeArray, LocksNestAndMustBeReleasedBeforeEmpty)
{
    SafeArray1 bytes;
    bytes.CopyByteArray("ab", 2);
    EXPECT_EQ(0, std::memcmp("ab", bytes.Lock(), 2));
    bytes.Lock();
    EXPECT_EQ(2u, bytes.GetSafeArray()->cLocks);
    // Emptying a locked array is refused, since the pointer that Lock gave out would be left
    // dangling.
    EXPECT_EQ("m_nLockCount == 0",
              VexbindTest::AssertedCondition(VexbindTest::Catch([&] { bytes.Empty(); }).message));
    bytes.Unlock();
    bytes.Unlock();
    // One more Unlock than Lock must not push the count below zero.
    bytes.Unlock(); // nothing to undo
    EXPECT_EQ(0u, bytes.GetSafeArray()->cLocks);
    bytes.Empty();
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(0, bytes.GetCount());

    SafeArray1 left;
    left.CopyByteArray("x", 1);
    left.Lock(); // the destructor still frees the array
}

TEST(SafeArray, CopyIsDeep)
{
    SafeArray1 original;
    original.AddElement(u"a");
    SafeArray1 copy;
    copy.Copy(original);
    // Writing to the copy must not show in the original, so the strings are duplicated and not
    // only the array.
    copy.PutElement(u"b", 0);
    EXPECT_EQ(std::vector<std::u16string>{u"a"}, Elements(original));
    EXPECT_EQ(std::vector<std::u16string>{u"b"}, Elements(copy));
    // Copying onto itself must keep the content; emptying the destination first would destroy the
    // source.
    copy.Copy(copy);
    EXPECT_EQ(VT_BSTR, copy.GetElementType());
    // An empty source is valid and clears what the destination held.
    copy.Copy(SafeArray1());
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(SafeArray2, TwoIndicesInOrderAndTheLastDimensionGrows)
{
    // The bounds come in pairs: the first index runs from 0 to 1, the second from 1 to 2.
    // Dimensions are numbered from 1.
    SafeArray2 grid(VT_VARIANT, 0, 1, 1, 2);
    EXPECT_EQ(2u, grid.GetDim());
    EXPECT_EQ(0, grid.GetLBound(1));
    EXPECT_EQ(1, grid.GetUBound(1));
    EXPECT_EQ(1, grid.GetLBound(2));
    EXPECT_EQ(2, grid.GetUBound(2));
    grid.PutElement(u"r0c1", 0, 1);
    grid.PutElement(u"r1c2", 1, 2);
    // New bounds for the second index only. The elements already stored keep their places, as the
    // reads below show.
    grid.ReAllocate(1, 3);
    EXPECT_EQ(3, grid.GetUBound(2));
    StringW s;
    grid.GetElement(s, 0, 1);
    EXPECT_EQ(u"r0c1", Chars(s));
    grid.GetElement(s, 1, 2);
    EXPECT_EQ(u"r1c2", Chars(s));
    // 2 is above the first index's upper bound, although it would be valid as a second index.
    EXPECT_EQ(DISP_E_BADINDEX, VexbindTest::Catch([&] { grid.GetElement(s, 2, 1); }).code);
}

TEST(SafeArray1, ImpossibleSizesRaiseOutOfMemory)
{
    SafeArray1 huge;
    // Nearly 2^31 VARIANTs of at least 16 bytes each come to about 32 GB or more.
    EXPECT_EQ("Error in SafeArray1::Allocate: Out of memory.",
              VexbindTest::Catch([&] { huge.Allocate(VT_VARIANT, 0, 0x7FFFFFF0); }).message);
    SafeArray2 grid;
    // Each dimension is modest alone, but 0x10000 * 0x10000 is already 2^32 bytes, so the product
    // of the sizes is what fails.
    EXPECT_EQ("Error in SafeArray2::Allocate: Out of memory.",
              VexbindTest::Catch([&] { grid.Allocate(VT_UI1, 0, 0x10000, 0, 0x10000); }).message);
    // A failed allocation leaves the holder without an array.
    EXPECT_TRUE(huge.IsEmpty());
}

} // namespace
