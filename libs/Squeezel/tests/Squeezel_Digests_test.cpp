/*
 * Checks MD4 and MD5 digests, written as lower-case hex, of narrow, UTF-16, byte-array and file
 * input. Texts with known digests anchor the string forms; the file forms are then compared with
 * the narrow form over the same bytes. Each file test makes its own ScratchFolder, so none relies
 * on files another one wrote.
 */
#include "Squeezel_TestSupport.h"

#include <Squeezel_Digests.h>

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

using namespace SqueezelTest;

// The test suites of the two standards.
struct Vector
{
    const char* text;
    const char* md4;
    const char* md5;
};
const Vector kVectors[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "d9130a8164549fe818874806e1c7014b", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Digests, GiveTheStandardDigestsOfNarrowWideAndByteData)
{
    // The texts are pure ASCII, so the UTF-16 form must reach the same digests as the narrow one:
    // each unit narrows to one byte of the same value.
    for (const Vector& v : kVectors) {
        const Textura::LightStringT<char> narrow(v.text);
        EXPECT_EQ(v.md4, Std(Squeezel::CreateM4DigestFromString(narrow)));
        EXPECT_EQ(v.md5, Std(Squeezel::CreateM5DigestFromString(narrow)));
        EXPECT_EQ(v.md5, Std(Squeezel::CreateM5DigestFromString(Array(v.text))));

        const Textura::StringT<char16_t> wide = Wide(v.text);
        EXPECT_TRUE(Wide(v.md4) == Squeezel::CreateM4DigestFromString(Textura::LightStringT<char16_t>(wide)));
        EXPECT_TRUE(Wide(v.md5) == Squeezel::CreateM5DigestFromString(Textura::LightStringT<char16_t>(wide)));
    }
}

TEST(Digests, WideTextIsDigestedInTheAnsiCodePage)
{
    // "Käse" is K E4 s e in Windows-1252; a character it cannot hold becomes '?'.
    const std::pair<std::u16string, const char*> cases[] = {
        {u"K\u00e4se", "7debebe95d98944356dbb1c0de0d9e63"},
        {u"K\u0100se", "fe42ecc3d34ec26cb013f80c0d7576b2"},
        {u"\u20ac", "8d39dd7eef115ea6975446ef4082951f"}, // the euro sign is 0x80
    };
    for (const auto& [text, md5] : cases) {
        const Textura::LightStringT<char16_t> wide(text.data(), static_cast<int>(text.size()));
        // EXPECT_TRUE shows no operands on failure, so the expected digest is streamed to tell
        // which case broke.
        EXPECT_TRUE(Wide(md5) == Squeezel::CreateM5DigestFromString(wide)) << md5;
    }
}

TEST(Digests, DigestAFileAcrossManyBlocks)
{
    ScratchFolder folder;
    // Both digests work on 64-byte blocks: 200001 is 3125 * 64 + 1, so one byte is left for the
    // final padded block.
    const std::string data = SampleData(200001);
    WriteFile(folder.Path("data.bin"), data);
    // The same bytes digested whole as a narrow string.
    const Textura::LightStringT<char> whole(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(Std(Squeezel::CreateM5DigestFromString(whole)),
              Std(Squeezel::CreateM5DigestFromFile(folder.Name("data.bin"))));
    EXPECT_EQ(Std(Squeezel::CreateM4DigestFromString(whole)),
              Std(Squeezel::CreateM4DigestFromFile(folder.Name("data.bin"))));
    // A known digest for a file too, since the comparisons above would still pass if both forms
    // were wrong alike.
    WriteFile(folder.Path("abc.txt"), "abc");
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
              Std(Squeezel::CreateM5DigestFromFile(folder.Name("abc.txt"))));
}

TEST(Digests, AMissingFileHasAnEmptyDigestAndAnUnreadableOneRaises)
{
    ScratchFolder folder;
    EXPECT_EQ("", Std(Squeezel::CreateM4DigestFromFile(folder.Name("missing.def"))));
    EXPECT_EQ("", Std(Squeezel::CreateM5DigestFromFile(folder.Name("no-folder/missing.def"))));
    // A directory exists under that name but cannot be read as a file, which must raise an error
    // naming it, not return the empty digest of a missing file.
    std::filesystem::create_directory(folder.Path("folder"));
    EXPECT_THAT(RaisedText([&] { Squeezel::CreateM5DigestFromFile(folder.Name("folder")); }),
                testing::HasSubstr("folder'"));
}

} // namespace
