/*
 * Pins the in-memory bytes and comparisons of GUIDs, read back through uuidT from a test-only
 * interface, and the HRESULT macros' results.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

namespace sample {
struct IThing : IUnknown
{
    virtual int Value() = 0;
};
} // namespace sample

PLATFORM_DEFINE_UUID(sample::IThing, 0x3F4DACA4, 0x160D, 0x11D2, 0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C,
                     0x9F);

namespace {

TEST(Com, GuidLayoutIsTheWindowsOne)
{
    static_assert(sizeof(GUID) == 16);
    const GUID& id = uuidT<sample::IThing>::uuid();
    // Viewing the object as unsigned char is allowed by the aliasing rules and exposes byte order,
    // which comparing fields would hide.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&id);
    // Data1-3 lie little-endian, Data4 as written.
    const unsigned char expected[16] = {0xA4, 0xAC, 0x4D, 0x3F, 0x0D, 0x16, 0xD2, 0x11,
                                        0xA8, 0xE9, 0x00, 0x10, 0x4B, 0x36, 0x5C, 0x9F};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 16));
    EXPECT_TRUE(uuidT<IUnknown>::uuid() == IID_IUnknown);
    EXPECT_TRUE(id != IID_IUnknown);
    EXPECT_TRUE(GUID_NULL < id);
}

TEST(Com, HResultHelpers)
{
    // S_FALSE is 1, and success means non-negative, not equal to S_OK.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_NOINTERFACE));
    EXPECT_EQ(MakeHResult(0x80070005), HRESULT_FROM_WIN32(5));
    // Zero must pass through unchanged: packed like 5 above, it would become the failure
    // 0x80070000.
    EXPECT_EQ(S_OK, HRESULT_FROM_WIN32(0));
    EXPECT_EQ(E_INVALIDARG, HRESULT_FROM_WIN32(87));
}

} // namespace
