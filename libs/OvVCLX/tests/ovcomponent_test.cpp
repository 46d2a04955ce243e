// The base component: its change brackets, the activation's discarded changes and
// failures, its identity, and the library's palette bitmap.
#include "ovvclx_bitmaphelpers.h"
#include "ovvclx_testcomponents.h"

#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/resources.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvComponent;
using Lines = std::vector<std::string>;

// Drives one component, a, through its change, load and interface calls and compares the lines its
// hooks leave in Log() with an exact expected list. SetUp builds a fresh root and a fresh a for
// each test. A test that does several things in a row has to clear the log between them, because
// lines only accumulate.
class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log outlives the components that write to it, so lines from earlier work would spoil
        // the exact comparisons.
        Log().clear();
        // root is the owner and frees a along with itself. The member a is a plain pointer, so a
        // test that frees the component must not touch it afterwards.
        a = Create<TTestLoadComponent>(root.get());
        a->SetName("A");
        // Without this flag the hooks run but leave no BeforeChange, AfterChange or Changed lines.
        // The name set above is the prefix of the lines, as in "A:Changed".
        a->LogChanges = true;
    }

    TOwnedPtr<TComponent> root = MakeRoot();
    TTestLoadComponent* a = nullptr;
};

// The cases share one component, so each must end with a count of 0 and no pending change, or the
// next case would start with a foreign state.
TEST_F(ComponentTest, BracketsTurnChangesIntoTheHooks)
{
    // B BeginUpdate, E EndUpdate, C Changed; 1 and 2 an UpdatableLock of that mode,
    // the second around a Changed.
    struct Case
    {
        const char* script;
        // When set, the Changed hook signals another change from inside itself.
        bool changeAgainInChanged;
        Lines expected;
    };
    // In "BBCEE" the nested brackets count as one: a single BeforeChange, a single AfterChange,
    // and the change made inside is held back until after AfterChange. "E" without a begin must
    // call no hook and leave the count at 0, not below it. Mode 1 reports a change although none
    // was signalled; mode 2 drops the one that was.
    const Case cases[] = {
        {"BBCEE", false, {"A:BeforeChange", "A:AfterChange", "A:Changed"}},
        {"BBEE", false, {"A:BeforeChange", "A:AfterChange"}},
        {"C", false, {"A:Changed"}},
        // The Changed from inside DoChanged waits for the next outermost bracket.
        {"C", true, {"A:Changed"}},
        {"CBBEE", true, {"A:Changed", "A:BeforeChange", "A:AfterChange", "A:Changed"}},
        {"E", false, {}},
        {"2", false, {"A:BeforeChange", "A:AfterChange"}},
        {"1", false, {"A:BeforeChange", "A:AfterChange", "A:Changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Log().clear();
        a->ChangeAgainInChanged = c.changeAgainInChanged;
        const auto updatable = a->Updatable();
        for (const char* op = c.script; *op; ++op) {
            switch (*op) {
            case 'B':
                updatable->BeginUpdate();
                break;
            case 'E':
                updatable->EndUpdate();
                break;
            case 'C':
                updatable->Changed();
                break;
            // The braces give the lock its own scope: its destructor ends the bracket on the way
            // out of the case, before the log is compared.
            case '1': {
                const vosk::UpdatableLock lock(updatable.Get(), 1);
                break;
            }
            case '2': {
                const vosk::UpdatableLock lock(updatable.Get(), 2);
                updatable->Changed();
                break;
            }
            }
        }
        EXPECT_EQ(c.expected, Log());
        EXPECT_EQ(0, updatable->GetUpdateCount());
        // A case with changeAgainInChanged can leave a change pending. This bracket delivers it,
        // the hook signals yet another, and the discard drops that one. The extra log lines do no
        // harm, since the comparison is done and the next case clears the log.
        updatable->BeginUpdate();
        updatable->EndUpdate();
        updatable->DiscardChange(); // what the case left pending goes
        a->ChangeAgainInChanged = false;
    }
}

// If the exception left the count raised, the second Changed would be held back as if inside a
// bracket and its line would be missing.
TEST_F(ComponentTest, AChangedHookThatRaisesLeavesTheCountAsItWas)
{
    const auto updatable = a->Updatable();
    a->RaiseInChanged = true;
    EXPECT_THROW(updatable->Changed(), std::runtime_error);
    EXPECT_EQ(0, updatable->GetUpdateCount());
    a->RaiseInChanged = false;
    updatable->Changed();
    // The first line comes from the call that raised: the hook logs before it throws.
    EXPECT_EQ((Lines{"A:Changed", "A:Changed"}), Log());
}

// LogChanges is on from SetUp, so a hook called during destruction would show up in the log.
TEST_F(ComponentTest, AChangeWhileBeingDestroyedCallsNoHook)
{
    a->ChangeWhenDestroyed = true;
    a->Free();
    EXPECT_TRUE(Log().empty());
}

TEST_F(ComponentTest, TheActivationDiscardsTheChangesItSignals)
{
    // aaChange makes L signal a change while it is activated. The activation runs between
    // BeforeChange and AfterChange, and no "L:Changed" may follow.
    ReadForm(root.get(), FormText({{"L", {"AwakeAction = aaChange", "LogChanges = True"}}}));
    EXPECT_EQ((Lines{"L:BeforeLoad", "L:BeforeChange", "L:AwakeAfterLoad", "L:AfterChange", "L:AfterLoad",
                     "L:Loaded"}),
              Log());
    // Nothing is left pending either.
    const auto updatable = Find(root.get(), "L")->Updatable();
    // The count is checked first because a leftover count would turn the bracket below into an
    // inner one that calls no hooks. With the count at 0, a change still pending would add
    // "L:Changed" as a third line.
    EXPECT_EQ(0, updatable->GetUpdateCount());
    Log().clear();
    updatable->BeginUpdate();
    updatable->EndUpdate();
    EXPECT_EQ((Lines{"L:BeforeChange", "L:AfterChange"}), Log());
}

TEST_F(ComponentTest, AnActivationThatRaisesStillEndsItsLoadAndFailsTheRead)
{
    // Into a root the reader makes, so that the read's own cleanup frees what it read,
    // M still waiting for L; the sanitizers check that no table points at what went.
    TOwnedPtr<TComponent> made;
    // The exception leaves ReadForm before reset is entered, so made stays empty. AfterLoad is
    // still logged for L, but Loaded is not, and M logs nothing because the activation it depends
    // on failed.
    EXPECT_THROW(
        made.reset(ReadForm(nullptr, FormText({{"L", {"AwakeAction = aaRaise"}}, {"M", {"DependsOn = L"}}}))),
        std::runtime_error);
    EXPECT_FALSE(made);
    EXPECT_EQ((Lines{"L:BeforeLoad", "L:AwakeAfterLoad", "L:AfterLoad"}), Log());
}

TEST_F(ComponentTest, QueryInterfaceSendsTheClassLibraryIdsToTComponent)
{
    constexpr GUID kVclOwnId = {0xB971E807, 0xE3A6, 0x11D1, {0xAA, 0xB1, 0x00, 0xC0, 0x4F, 0xB1, 0x6F, 0xBC}};
    constexpr GUID kNobodys = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    struct Case
    {
        const char* what;
        GUID iid;
        HRESULT result;
        bool reachesOwn; // QueryInterface_ is asked
    };
    // The first three ids are answered without asking QueryInterface_, even the one that ends in
    // E_NOINTERFACE: a refusal there does not fall through to the component's own lookup. The
    // remaining ids must reach it, including the unknown one.
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, S_OK, false},
        {"IInterfaceComponentReference", uuidT<IInterfaceComponentReference>::uuid(), S_OK, false},
        {"B971E807", kVclOwnId, E_NOINTERFACE, false},
        {"IUpdatable",
         {0x63EE289B, 0x5DC7, 0x4806, {0xAC, 0x1F, 0x18, 0x83, 0x64, 0xCA, 0x59, 0x4D}},
         S_OK,
         true},
        {"IActivateAfterLoad", uuidT<orvBasePkg::IActivateAfterLoad>::uuid(), S_OK, true},
        {"ILoadSequensor", uuidT<orvBasePkg::ILoadSequensor>::uuid(), S_OK, true},
        {"ILoadSource", uuidT<orvBasePkg::ILoadSource>::uuid(), S_OK, true},
        {"ILoadTarget", uuidT<orvBasePkg::ILoadTarget>::uuid(), S_OK, true},
        {"nobody's", kNobodys, E_NOINTERFACE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter runs on across the cases, so only its growth during this query counts.
        const int before = a->OwnQueries;
        int dummy = 0;
        void* out = &dummy; // a failure must clear it
        EXPECT_EQ(c.result, a->QueryInterface(c.iid, &out));
        EXPECT_EQ(c.reachesOwn, a->OwnQueries > before);
        EXPECT_EQ(c.result == S_OK, out != nullptr);
        if (!out)
            continue;
        // Every face has the component's identity.
        IUnknown* face = static_cast<IUnknown*>(out);
        void* identity = nullptr;
        // COM requires that asking any interface of an object for IUnknown gives the same pointer;
        // comparing the faces themselves would prove nothing, as their addresses may differ.
        ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, &identity));
        EXPECT_EQ(a->GetUnknown_(), identity);
        face->Release();
    }

    // The loop checks only results and identity. Calling through the pointers also shows that each
    // one points at the interface that was asked for.
    void* reference = nullptr;
    ASSERT_EQ(S_OK, a->QueryInterface(uuidT<IInterfaceComponentReference>::uuid(), &reference));
    EXPECT_EQ(a, static_cast<IInterfaceComponentReference*>(reference)->GetComponent());
    void* updatable = nullptr;
    ASSERT_EQ(S_OK, a->QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &updatable));
    EXPECT_EQ(0, static_cast<vosk::IUpdatable*>(updatable)->GetUpdateCount());
}

TEST_F(ComponentTest, TheUnknownFormsAllNameTheComponentsIdentity)
{
    // The const pointer selects the const forms of GetUnknown_, Self and SafeCast, which must
    // agree with the others.
    const TOvComponent* constant = a;
    // The cast goes through TComponent to name the IUnknown that serves as the identity.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<TComponent*>(a)), a->GetUnknown_());
    EXPECT_EQ(a->GetUnknown_(), constant->GetUnknown_());
    EXPECT_EQ(a->GetUnknown_(), a->GetUnknown().Get());
    EXPECT_EQ(a->GetUnknown_(), a->Self().Get());
    EXPECT_EQ(a->GetUnknown_(), constant->Self().Get());
    EXPECT_EQ(a->GetUnknown_(), TOvComponent::SafeCast(a).Get());
    EXPECT_EQ(a->GetUnknown_(), TOvComponent::SafeCast(constant).Get());
    // A null component gives an empty reference in both forms.
    EXPECT_FALSE(TOvComponent::SafeCast(static_cast<TOvComponent*>(nullptr)));
    EXPECT_FALSE(TOvComponent::SafeCast(static_cast<const TOvComponent*>(nullptr)));
}

// The packers' layout, on an 8 by 8 picture whose top row differs from the others:
// rows bottom-up, the left pixel in the high nibble, colours stored blue first.
TEST(OvVclxResources, PicturesArePackedBottomUp)
{
    // One hex digit is one pixel's colour index, so a row of eight takes four bytes at 4 bits per
    // pixel.
    constexpr orvBasePkg::BitmapPicture<8> picture = {"9CD00000", "DDDDDDDD", "DDDDDDDD", "DDDDDDDD",
                                                      "DDDDDDDD", "DDDDDDDD", "DDDDDDDD", "DDDDDDDF"};
    constexpr auto dib16 = orvBasePkg::PackedDib16(picture);
    // 40 bytes of header, 16 table entries of 4 bytes, and 8 rows of 4 bytes make 136. Being
    // static_assert, this also proves that the packer works at compile time.
    static_assert(dib16.size() == 40 + 64 + 32);
    std::int32_t width = 0, height = 0;
    // The header fields are copied out of a byte array, which has no alignment guarantee for a
    // 32-bit read.
    std::memcpy(&width, dib16.data() + 4, 4);
    std::memcpy(&height, dib16.data() + 8, 4);
    EXPECT_EQ(8, width);
    EXPECT_EQ(8, height); // positive: bottom-up
    EXPECT_EQ(4, dib16[14]);
    EXPECT_EQ(32, dib16[20]); // image size
    EXPECT_EQ(16, dib16[32]);
    // Entry 9 of the table is red as blue, green, red, 0.
    EXPECT_EQ(0x00, dib16[40 + 4 * 9]);
    EXPECT_EQ(0xFF, dib16[42 + 4 * 9]);
    // The pixels start at 40 + 64 = 104. The bottom row "DDDDDDDF" fills bytes 104 to 107, and the
    // top row "9CD00000" starts at 104 + 28 = 132.
    EXPECT_EQ(0xDD, dib16[104]); // the bottom row comes first...
    EXPECT_EQ(0xDF, dib16[107]);
    EXPECT_EQ(0x9C, dib16[104 + 4 * 7]); // ...the top row last
    EXPECT_EQ(0xD0, dib16[105 + 4 * 7]);

    constexpr auto dib24 = orvBasePkg::PackedDib24(picture, orvBasePkg::StandardColourOf);
    static_assert(dib24.size() == 40 + 8 * 8 * 3);
    EXPECT_EQ(24, dib24[14]);
    EXPECT_EQ(0, dib24[32]); // no colour table
    // A row takes 8 * 3 = 24 bytes, already a multiple of four, so no padding is needed and the
    // top row starts at 40 + 168. Its first two pixels are 9, red, and C, blue.
    const unsigned char* top = dib24.data() + 40 + 24 * 7;
    EXPECT_EQ((std::vector<int>{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}), (std::vector<int>(top, top + 6)));
    EXPECT_EQ(0xFF, dib24[40 + 21]); // the bottom row's last pixel: white
}

TEST(OvVclxResources, ThePaletteBitmapsArePicturesOf24By24)
{
    // The address of a library function leads to the module that contains the library, which need
    // not be the test program.
    const platform::HMODULE module = platform::ModuleFromAddress(
        reinterpret_cast<const void*>(&orvBasePkg::CreateAggregatedLoadSequensor));
    struct Case
    {
        const char* label;
        const char16_t* name;
        int bits;         // per pixel
        // At 4 bits a row of 24 pixels takes 12 bytes, so 40 + 64 + 288 = 392. At 24 bits it takes
        // 72 bytes and there is no table, so 40 + 1728 = 1768.
        std::size_t size; // the packed DIB's
    };
    for (const Case& c : {Case{"TOVCOMPONENT", u"TOVCOMPONENT", 4, 40u + 16 * 4 + 24 * 12},
                          Case{"TOVWINCONTROL", u"TOVWINCONTROL", 4, 40u + 16 * 4 + 24 * 12},
                          Case{"TOVGRID", u"TOVGRID", 4, 40u + 16 * 4 + 24 * 12},
                          Case{"TOVOPENFOLDERDIALOG", u"TOVOPENFOLDERDIALOG", 24, 40u + 24 * 24 * 3},
                          Case{"TOVCUSTOMCOMBOBOX", u"TOVCUSTOMCOMBOBOX", 4, 40u + 16 * 4 + 24 * 12},
                          Case{"TOVSTATICTEXT", u"TOVSTATICTEXT", 4, 40u + 16 * 4 + 24 * 12},
                          Case{"TOVCAPTIONBAR", u"TOVCAPTIONBAR", 4, 40u + 16 * 4 + 24 * 12}}) {
        SCOPED_TRACE(c.label);
        const char16_t* name = c.name;
        const platform::HRSRC found = platform::FindResourceByName(module, name, platform::RT_BITMAP);
        // These two are assertions because the reads below would otherwise go through a missing
        // resource or past the end of a short one.
        ASSERT_NE(nullptr, found);
        ASSERT_EQ(c.size, platform::SizeofResource(module, found));
        const auto* dib =
            static_cast<const unsigned char*>(platform::LockResource(platform::LoadResource(module, found)));
        std::int32_t width = 0, height = 0;
        std::memcpy(&width, dib + 4, 4);
        std::memcpy(&height, dib + 8, 4);
        EXPECT_EQ(24, width);
        EXPECT_EQ(24, height);
        EXPECT_EQ(c.bits, dib[14]);               // bits per pixel
        EXPECT_EQ(c.bits == 4 ? 16 : 0, dib[32]); // colours used
    }
}

} // namespace
} // namespace OvVclxTest
