/*
 * Exercises the SAFEARRAY functions on arrays the tests set up themselves: bounds and element
 * order, copying of strings and VARIANTs, resizing, locking, and data that lies in memory the
 * caller supplies. A test typically makes an array, works on it through the API, then looks
 * straight into pvData or the descriptor to see what the calls did. The tests share no state, so
 * each has to free its own strings and arrays. Locks must be undone before an array can be
 * destroyed or resized.
 */
#include "variant_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace oleaut_test;

// The length comes from the BSTR's own prefix rather than from a terminator, so embedded null
// characters survive the conversion.
std::u16string Text(BSTR s)
{
    return std::u16string(s, SysStringLen(s));
}

TEST(SafeArray, DescriptorAndBounds)
{
    // Dimension 1: 2..4, dimension 2: -1..0.
    SAFEARRAYBOUND bounds[] = {{3, 2}, {2, -1}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(nullptr, psa);
    EXPECT_EQ(2u, SafeArrayGetDim(psa));
    EXPECT_EQ(4u, SafeArrayGetElemsize(psa));
    EXPECT_EQ(FADF_HAVEVARTYPE, psa->fFeatures);
    // Stored last dimension first.
    EXPECT_EQ(2u, psa->rgsabound[0].cElements);
    EXPECT_EQ(-1, psa->rgsabound[0].lLbound);
    LONG bound = 0;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(psa, 1, &bound));
    EXPECT_EQ(2, bound);
    // An upper bound is the lower bound plus the count minus one: -1 + 2 - 1 = 0.
    EXPECT_EQ(S_OK, SafeArrayGetUBound(psa, 2, &bound));
    EXPECT_EQ(0, bound);
    // Dimensions are numbered from 1, so with two of them both 3 and 0 are out of range.
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetUBound(psa, 3, &bound));
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(psa, 0, &bound));
    VARTYPE vt = 0;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(psa, &vt));
    EXPECT_EQ(VT_I4, vt);

    // The first dimension varies fastest.
    for (LONG j = -1; j <= 0; ++j)
        for (LONG i = 2; i <= 4; ++i) {
            LONG indices[] = {i, j};
            LONG value = i * 10 + j;
            ASSERT_EQ(S_OK, SafeArrayPutElement(psa, indices, &value));
        }
    // With j = -1 the inner loop gives 2 * 10 - 1 = 19, then 29 and 39; j = 0 gives 20, 30, 40.
    // Element (i, j) therefore lies at offset (i - 2) + 3 * (j + 1).
    const LONG expected[] = {19, 29, 39, 20, 30, 40};
    EXPECT_EQ(0, std::memcmp(expected, psa->pvData, sizeof expected));

    // Each index is checked against its own dimension: 5 is one past the upper bound 4 of the
    // first, and -2 below is one under the lower bound of the second.
    LONG outside[] = {5, 0};
    LONG value;
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(psa, outside, &value));
    LONG below[] = {2, -2};
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(psa, below, &value));
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa));

    // Creation has no HRESULT to return, so a type that cannot be an element and a size that is
    // too large both show up as a null array.
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_EMPTY, 0, 1));
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_I4, 0, 0x7FFFFFFF)); // beyond 2 GiB
}

TEST(SafeArray, StringAndVariantElementsAreCopied)
{
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    EXPECT_EQ(FADF_BSTR | FADF_HAVEVARTYPE, strings->fFeatures);
    BSTR text = SysAllocString(u"one");
    LONG index = 1;
    // A BSTR is passed as itself, not by address as the LONG was in the test above.
    ASSERT_EQ(S_OK, SafeArrayPutElement(strings, &index, text));
    SysFreeString(text); // the array holds its own copy
    // Storing null over "one" must free the array's copy, since nothing else points to it any
    // more.
    ASSERT_EQ(S_OK, SafeArrayPutElement(strings, &index, static_cast<BSTR>(nullptr)));
    BSTR two = SysAllocString(u"two");
    ASSERT_EQ(S_OK, SafeArrayPutElement(strings, &index, two));
    BSTR got = nullptr;
    // The element comes back as a new string that the caller frees; it is neither the array's own
    // nor `two`.
    ASSERT_EQ(S_OK, SafeArrayGetElement(strings, &index, &got));
    EXPECT_NE(two, got);
    EXPECT_EQ(u"two", Text(got));
    SysFreeString(got);
    SysFreeString(two);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT v = Str(u"inside");
    index = 0;
    ASSERT_EQ(S_OK, SafeArrayPutElement(variants, &index, &v));
    // The source is cleared before the element is read back, so "inside" can only come from the
    // array's own copy.
    VariantClear(&v);
    VARIANT out;
    ASSERT_EQ(S_OK, SafeArrayGetElement(variants, &index, &out));
    EXPECT_EQ("8:\"inside\"", Describe(out));
    VariantClear(&out);

    // A deep copy: the copy's strings are its own.
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(S_OK, SafeArrayCopy(strings, &copy));
    BSTR* original = static_cast<BSTR*>(strings->pvData);
    BSTR* copied = static_cast<BSTR*>(copy->pvData);
    EXPECT_NE(original[1], copied[1]);
    EXPECT_EQ(u"two", Text(copied[1]));
    VARTYPE vt = 0;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(copy, &vt));
    EXPECT_EQ(VT_BSTR, vt);
    for (SAFEARRAY* psa : {strings, variants, copy})
        EXPECT_EQ(S_OK, SafeArrayDestroy(psa)); // leaks would be reported at exit
    // The array is already destroyed; only a non-null starting value matters here, to show that
    // copying a null array stores null.
    SAFEARRAY* none = strings;
    EXPECT_EQ(S_OK, SafeArrayCopy(nullptr, &none));
    EXPECT_EQ(nullptr, none);
}

TEST(SafeArray, RedimKeepsElementsAndFreesTheCut)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 3);
    for (LONG i = 1; i <= 3; ++i) {
        // A one-letter string for each index: i = 1 gives "a", i = 3 gives "c".
        const char16_t text[] = {static_cast<char16_t>(u'a' + i - 1), 0};
        BSTR s = SysAllocString(text);
        SafeArrayPutElement(psa, &i, s);
        SysFreeString(s);
    }
    SAFEARRAYBOUND smaller = {2, 1};
    ASSERT_EQ(S_OK, SafeArrayRedim(psa, &smaller)); // "c" is freed
    SAFEARRAYBOUND larger = {4, 1};
    ASSERT_EQ(S_OK, SafeArrayRedim(psa, &larger));
    BSTR* data = static_cast<BSTR*>(psa->pvData);
    EXPECT_EQ(u"a", Text(data[0]));
    EXPECT_EQ(u"b", Text(data[1]));
    // Slots gained by growing start as null, so the "c" cut off before does not come back.
    EXPECT_EQ(nullptr, data[2]);
    EXPECT_EQ(nullptr, data[3]);

    // Two dimensions: the last one changes, the elements stay in place.
    SAFEARRAYBOUND bounds[] = {{2, 0}, {1, 0}};
    SAFEARRAY* grid = SafeArrayCreate(VT_I2, 2, bounds);
    // The first dimension has two elements, so offset 1 in the data is element (1, 0).
    static_cast<SHORT*>(grid->pvData)[1] = 9;
    SAFEARRAYBOUND rows = {3, 0};
    // Redim replaces the bound of the last dimension only. That dimension varies slowest, so new
    // rows go after the old data: (1, 0) stays at offset 1, and (1, 2) is at 1 + 2 * 2 = 5.
    ASSERT_EQ(S_OK, SafeArrayRedim(grid, &rows));
    LONG indices[] = {1, 0};
    SHORT value = 0;
    EXPECT_EQ(S_OK, SafeArrayGetElement(grid, indices, &value));
    EXPECT_EQ(9, value);
    LONG lastRow[] = {1, 2};
    EXPECT_EQ(S_OK, SafeArrayGetElement(grid, lastRow, &value));
    EXPECT_EQ(0, value);

    // The very bound accepted above is refused once the array is marked as fixed in size.
    grid->fFeatures |= FADF_FIXEDSIZE;
    EXPECT_EQ(E_INVALIDARG, SafeArrayRedim(grid, &rows));
    SafeArrayDestroy(grid);
    SafeArrayDestroy(psa);
}

TEST(SafeArray, LockedArraysRefuseDestructionAndRedim)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    void* data = nullptr;
    // Accessing the data takes a lock as well, so the explicit lock below brings the count to 2
    // and both have to be undone.
    ASSERT_EQ(S_OK, SafeArrayAccessData(psa, &data));
    EXPECT_EQ(psa->pvData, data);
    ASSERT_EQ(S_OK, SafeArrayLock(psa));
    EXPECT_EQ(2u, psa->cLocks);
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(psa));
    SAFEARRAYBOUND bound = {5, 0};
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayRedim(psa, &bound));
    // Elements can still be written while locked.
    VARIANT v = I4(3);
    LONG index = 1;
    EXPECT_EQ(S_OK, SafeArrayPutElement(psa, &index, &v));
    EXPECT_EQ(S_OK, SafeArrayUnlock(psa));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(psa));
    // The count is back at zero here; one unlock too many is reported instead of taking it below
    // zero.
    EXPECT_EQ(E_UNEXPECTED, SafeArrayUnlock(psa));
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa));
}

TEST(SafeArray, StaticDataIsClearedButNotFreed)
{
    BSTR cells[2] = {SysAllocString(u"x"), nullptr};
    SAFEARRAY* psa = nullptr;
    // This makes a descriptor without data; bounds and pvData are filled in by hand. FADF_STATIC
    // keeps SafeArrayDestroy from freeing `cells`, which is on the stack.
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_BSTR, 1, &psa));
    psa->fFeatures |= FADF_STATIC;
    psa->rgsabound[0] = {2, 0};
    psa->pvData = cells;
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa)); // frees "x", leaves `cells` alone
    // The slot is set to null, so the caller's memory keeps no pointer to the freed string.
    EXPECT_EQ(nullptr, cells[0]);
}

// A vector laid in its caller's memory reads as a made one, goes without freeing
// what it lies in, and is copied into an array that owns its elements.
TEST(SafeArray, LaidVectorsLieInTheirCallersMemory)
{
    // The descriptor is laid in this buffer, which must be aligned for the pointers in it and must
    // outlive `psa`.
    alignas(void*) unsigned char room[kLaidVectorBytes];
    unsigned char data[] = {1, 2, 3};
    SAFEARRAY* psa = SafeArrayLayVector(room, VT_UI1, 5, 3, data);
    ASSERT_NE(nullptr, psa);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(psa, &vt));
    EXPECT_EQ(VT_UI1, vt);
    LONG low = 0, high = 0;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(psa, 1, &low));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(psa, 1, &high));
    EXPECT_EQ(5, low);
    EXPECT_EQ(7, high);
    void* at = nullptr;
    EXPECT_EQ(S_OK, SafeArrayAccessData(psa, &at));
    EXPECT_EQ(data, at);
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(psa));
    // Bounds 5..8 would need a fourth byte that `data` does not have. The same bound succeeds
    // below on the copy.
    SAFEARRAYBOUND wider = {4, 5};
    EXPECT_EQ(E_INVALIDARG, SafeArrayRedim(psa, &wider));

    VARIANT held, copy;
    VariantInit(&held);
    VariantInit(&copy);
    // `held` only borrows the array: it is never cleared, and `psa` is destroyed directly.
    held.vt = VT_ARRAY | VT_UI1;
    held.parray = psa;
    ASSERT_EQ(S_OK, VariantCopy(&copy, &held));
    EXPECT_NE(data, copy.parray->pvData);
    EXPECT_EQ(0, std::memcmp(data, copy.parray->pvData, sizeof data));
    EXPECT_EQ(S_OK, SafeArrayGetVartype(copy.parray, &vt));
    EXPECT_EQ(VT_UI1, vt);
    EXPECT_EQ(S_OK, SafeArrayRedim(copy.parray, &wider)); // the copy's data is its own
    EXPECT_EQ(S_OK, VariantClear(&copy));
    EXPECT_EQ(S_OK, SafeArrayDestroy(psa)); // frees nothing (AddressSanitizer would tell)

    for (VARTYPE owning : {VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH, VT_RECORD})
        EXPECT_EQ(nullptr, SafeArrayLayVector(room, owning, 0, 1, data)) << owning;
}

TEST(SafeArray, BytesAndText)
{
    // Three bytes are not a whole number of UTF-16 units, so the round trip works only if the
    // length is carried in bytes.
    BSTR text = SysAllocStringByteLen("abc", 3);
    SAFEARRAY* bytes = nullptr;
    ASSERT_EQ(S_OK, VectorFromBstr(text, &bytes));
    EXPECT_EQ(3u, bytes->rgsabound[0].cElements);
    EXPECT_EQ(0, bytes->rgsabound[0].lLbound);
    BSTR back = nullptr;
    ASSERT_EQ(S_OK, BstrFromVector(bytes, &back));
    EXPECT_EQ(3u, SysStringByteLen(back));
    EXPECT_EQ(0, std::memcmp("abc", back, 3));
    SysFreeString(back);
    SysFreeString(text);
    SafeArrayDestroy(bytes);

    SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 1);
    EXPECT_EQ(E_INVALIDARG, BstrFromVector(longs, &back));
    SafeArrayDestroy(longs);
}

} // namespace
