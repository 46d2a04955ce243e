#include "Hivemark_TestSupport.h"

#include <Hivemark_RegIterators.h>
#include <Hivemark_RegKey.h>
#include <Hivemark_Resources.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

using namespace Hivemark;
using HivemarkTest::Narrow;
using HivemarkTest::RaisedAssertion;
using HivemarkTest::RaisedText;
using StringW = Textura::StringT<char16_t>;
using Bytes = std::vector<unsigned char>;

namespace {

const HKEY kRoot = platform::HKEY_CURRENT_USER;

class RegKeyTest : public HivemarkTest::RegistryTest
{
protected:
    RegKeyTest() { m_key.Create(kRoot, u"Test", platform::KEY_ALL_ACCESS); }

    void WriteRaw(const char16_t* name, std::uint32_t type, const Bytes& bytes)
    {
        ASSERT_EQ(0u, platform::RegSetValueEx(m_key.HKey(), name, 0, type, bytes.data(),
                                              static_cast<std::uint32_t>(bytes.size())));
    }
    Bytes ReadRaw(const char16_t* name, std::uint32_t& type)
    {
        ByteArray data;
        EXPECT_TRUE(m_key.ReadData(name, data, type));
        return Bytes(data.GetData(), data.GetData() + data.Count());
    }
    static Bytes Utf16(const std::u16string& text)
    {
        Bytes bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        return bytes;
    }

    RegKey m_key{true};
};

// ---- storage forms ---------------------------------------------------------------

TEST_F(RegKeyTest, EachSetValueWritesItsStorageForm)
{
    m_key.SetValue(u"empty", StringW());
    m_key.SetValue(u"text", StringW(u"ab"));
    m_key.SetValue(u"int", -1);
    m_key.SetValue(u"unsigned", 0x01020304u);
    m_key.SetValue(u"int64", -5LL);
    m_key.SetValue(u"uint64", 18446744073709551615ULL);
    m_key.SetValue(u"double", 1.5);
    m_key.SetValue(u"float", -0.25f);

    struct Case
    {
        const char16_t* name;
        std::uint32_t type;
        Bytes bytes;
    };
    const Case cases[] = {
        {u"empty", platform::REG_SZ, {0}},
        {u"text", platform::REG_SZ, Utf16(std::u16string(u"ab") + u'\0')},
        {u"int", platform::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"unsigned", platform::REG_DWORD, {4, 3, 2, 1}},
        {u"int64", platform::REG_SZ, Utf16(std::u16string(u"-5") + u'\0')},
        {u"uint64", platform::REG_SZ, Utf16(std::u16string(u"18446744073709551615") + u'\0')},
        {u"double", platform::REG_SZ, Utf16(std::u16string(u"1.500000") + u'\0')},
        {u"float", platform::REG_SZ, Utf16(std::u16string(u"-0.250000") + u'\0')},
    };
    for (const Case& c : cases) {
        std::uint32_t type = 0;
        EXPECT_EQ(c.bytes, ReadRaw(c.name, type)) << Narrow(c.name);
        EXPECT_EQ(c.type, type) << Narrow(c.name);
    }
    StringW text;
    m_key.GetValue(u"empty", text, StringW(u"default"));
    EXPECT_EQ("", Narrow(text));
}

TEST_F(RegKeyTest, AllOnesDwordReadsByTheTypeAskedFor)
{
    WriteRaw(u"v", platform::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF});
    int i = 0;
    unsigned u = 0;
    long long i64 = 0;
    unsigned long long u64 = 0;
    double d = 0;
    StringW text;
    m_key.GetValue(u"v", i, 7);
    m_key.GetValue(u"v", u, 7u);
    m_key.GetValue(u"v", i64, 7LL);
    m_key.GetValue(u"v", u64, 7ULL);
    m_key.GetValue(u"v", d, 7.0);
    m_key.GetValue(u"v", text, StringW());
    EXPECT_EQ(-1, i);
    EXPECT_EQ(4294967295u, u);
    EXPECT_EQ(4294967295LL, i64);
    EXPECT_EQ(4294967295ULL, u64);
    EXPECT_EQ(4294967295.0, d);
    EXPECT_EQ("-1", Narrow(text));
}

TEST_F(RegKeyTest, NumbersAreParsedFromText)
{
    struct Case
    {
        std::u16string text;
        int asInt;       // default 99
        long long asI64; // default 99
        double asDouble; // default 99
    };
    const Case cases[] = {
        {u"12abc", 12, 12, 12},
        {u"  -7", -7, -7, -7},
        {u"abc", 99, 99, 99},
        {u"0x1F", 31, 31, 0},
        {u"010", 8, 8, 10},
        {u"2r101", 5, 5, 2},
        {u"4294967295", -1, 4294967295LL, 4294967295.0},
        {u"2.75", 2, 2, 2.75},
        {std::u16string(u"42") + u'\0' + u'\0', 42, 42, 42},
    };
    for (const Case& c : cases) {
        WriteRaw(u"v", platform::REG_SZ, Utf16(c.text));
        int i = 0;
        long long i64 = 0;
        double d = 0;
        m_key.GetValue(u"v", i, 99);
        m_key.GetValue(u"v", i64, 99LL);
        m_key.GetValue(u"v", d, 99.0);
        const std::string shown = Narrow(StringW(c.text.data(), static_cast<int>(c.text.size())));
        EXPECT_EQ(c.asInt, i) << shown;
        EXPECT_EQ(c.asI64, i64) << shown;
        EXPECT_EQ(c.asDouble, d) << shown;
    }
}

TEST_F(RegKeyTest, TextDropsEveryTrailingNulAndOtherTypesGiveTheDefault)
{
    WriteRaw(u"nuls", platform::REG_SZ, Utf16(std::u16string(u"ab") + u'\0' + u'\0' + u'\0'));
    WriteRaw(u"expand", platform::REG_EXPAND_SZ, Utf16(std::u16string(u"%PATH%") + u'\0'));
    WriteRaw(u"multi", platform::REG_MULTI_SZ, Utf16(std::u16string(u"a") + u'\0' + u'\0'));
    WriteRaw(u"short", platform::REG_DWORD, {1, 2});
    StringW text;
    m_key.GetValue(u"nuls", text, StringW(u"d"));
    EXPECT_EQ("ab", Narrow(text));
    for (const char16_t* other : {u"expand", u"multi", u"short", u"missing"}) {
        m_key.GetValue(other, text, StringW(u"d"));
        EXPECT_EQ("d", Narrow(text)) << Narrow(other);
    }
    int number = 0;
    m_key.GetValue(u"short", number, 5);
    EXPECT_EQ(5, number);
    Textura::StringT<char> narrow;
    m_key.GetValue(u"missing", narrow, Textura::StringT<char>("d\xE9"));
    EXPECT_EQ("d\xE9", std::string(narrow.c_str()));
}

TEST_F(RegKeyTest, BoolReadsNumbersAndWords)
{
    struct Case
    {
        const char* shown;
        std::uint32_t type;
        Bytes bytes;
        int expected; // -1: the default
    };
    const Case cases[] = {
        {"dword 2", platform::REG_DWORD, {2, 0, 0, 0}, 1},
        {"dword 0", platform::REG_DWORD, {0, 0, 0, 0}, 0},
        {"dword all ones", platform::REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"YeS", platform::REG_SZ, Utf16(u"YeS"), 1},
        {"t", platform::REG_SZ, Utf16(u"t"), 1},
        {"TRUE", platform::REG_SZ, Utf16(u"TRUE"), 1},
        {"n", platform::REG_SZ, Utf16(u"n"), 0},
        {"False", platform::REG_SZ, Utf16(u"False"), 0},
        {"maybe", platform::REG_SZ, Utf16(u"maybe"), -1},
        {"text -1", platform::REG_SZ, Utf16(u"-1"), -1},
        {"text 3", platform::REG_SZ, Utf16(u"3"), 1},
        {"binary", platform::REG_BINARY, {1}, -1},
    };
    for (const Case& c : cases) {
        WriteRaw(u"b", c.type, c.bytes);
        for (bool defaultValue : {false, true}) {
            bool value = !defaultValue;
            m_key.GetValue(u"b", value, defaultValue);
            EXPECT_EQ(c.expected == -1 ? defaultValue : c.expected == 1, value) << c.shown;
        }
    }
}

TEST_F(RegKeyTest, DateReadsTheDefaultWhenMissingAndZeroWhenNoDate)
{
    Chronel::DateTime stamp;
    stamp.Combine(2024, 2, 29, 13, 45, 10, 0);
    Chronel::DateTime read;
    m_key.GetValue(u"missing", read, stamp);
    EXPECT_TRUE(read == stamp);
    m_key.SetValue(u"date", stamp);
    m_key.GetValue(u"date", read, Chronel::DateTime());
    EXPECT_TRUE(read == stamp);
    m_key.SetValue(u"date", StringW(u"no date"));
    m_key.GetValue(u"date", read, stamp);
    EXPECT_TRUE(read == Chronel::DateTime());
}

TEST_F(RegKeyTest, RawDataOfAnySizeReadsBackWithItsType)
{
    for (std::size_t size : {0u, 1u, 255u, 256u, 257u, 70000u}) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7);
        WriteRaw(u"blob", platform::REG_BINARY, bytes);
        std::uint32_t type = 0;
        EXPECT_EQ(bytes, ReadRaw(u"blob", type)) << size;
        EXPECT_EQ(platform::REG_BINARY, type) << size;
    }
}

TEST_F(RegKeyTest, MissingValueGivesDefaultWithoutRaisingOrRecording)
{
    m_key.DeleteValue(u"missing"); // records 2
    ASSERT_EQ(2u, m_key.GetLastError());
    m_key.SetValue(u"present", 1); // records 0
    int value = 0;
    m_key.GetValue(u"missing", value, 42);
    EXPECT_EQ(42, value);
    EXPECT_EQ(0u, m_key.GetLastError());
    ByteArray data;
    data.Add(9);
    std::uint32_t type = 7;
    EXPECT_FALSE(m_key.ReadData(u"missing", data, type));
    EXPECT_EQ(0, data.Count());
    EXPECT_EQ(0u, type);
}

// ---- lists, snapshots -----------------------------------------------------------

TEST_F(RegKeyTest, OrderedValuesStopAtTheFirstGapAndShorterWritesLeaveTheRest)
{
    m_key.SetValue(u"0", StringW(u"a"));
    m_key.SetValue(u"1", StringW(u"b"));
    m_key.SetValue(u"3", StringW(u"d"));
    m_key.SetValue(u"other", StringW(u"x"));
    TextArray list;
    list.Add(u"stale");
    m_key.GetOrderedValues(list);
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("a", Narrow(list[0]));
    EXPECT_EQ("b", Narrow(list[1]));

    m_key.DeleteAllValues();
    TextArray five;
    for (const char16_t* s : {u"1", u"2", u"3", u"4", u"5"})
        five.Add(s);
    m_key.SetOrderedValues(five);
    TextArray two;
    two.Add(u"A");
    two.Add(u"B");
    m_key.SetOrderedValues(two);
    m_key.GetOrderedValues(list);
    std::vector<std::string> read;
    for (int i = 0; i < list.Count(); ++i)
        read.push_back(Narrow(list[i]));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "3", "4", "5"}), read);
}

TEST_F(RegKeyTest, DeleteAllValuesKeepsSubKeysAndSnapshotsRestoreOnlyTheirValues)
{
    m_key.SetValue(u"a", 1);
    m_key.SetValue(u"b", StringW(u"two"));
    RegKey sub(true);
    sub.Create(kRoot, u"Test\\Sub", platform::KEY_ALL_ACCESS);
    CachedKey cache;
    m_key.CacheAllValues(cache);
    ASSERT_EQ(2, cache.Count());
    EXPECT_EQ("a", Narrow(cache[0].m_strName));
    EXPECT_EQ(platform::REG_DWORD, cache[0].m_dwType);

    m_key.DeleteAllValues();
    EXPECT_TRUE(HivemarkTest::ValueNames(m_key).empty());
    EXPECT_TRUE(RegKey::Exists(kRoot, u"Test\\Sub"));
    m_key.SetValue(u"c", 3);
    m_key.SetValue(u"a", 100);
    m_key.RestoreCachedValues(cache);
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), HivemarkTest::ValueNames(m_key));
    int a = 0;
    m_key.GetValue(u"a", a, 0);
    EXPECT_EQ(1, a);
}

// A string list that records how it was driven.
class RecordingStrings : public IRegStrings
{
public:
    void Add(const StringW& text) override { m_calls += "+" + Narrow(text); }
    void BeginUpdate() override { m_calls += "[begin]"; }
    void Empty() override { m_calls += "[empty]"; }
    void EndUpdate() override { m_calls += "[end]"; }
    int GetCount() const override { return 2; }
    StringW Get(int index) const override { return index == 0 ? StringW(u"x") : StringW(u"y"); }
    std::string m_calls;
};

TEST_F(RegKeyTest, StringListsAreFilledBetweenBeginAndEndUpdate)
{
    auto* strings = new Holdwell::AutoObject<RecordingStrings>;
    IRegStringsPtr list(strings);
    m_key.SetOrderedValues(list);
    RegKey(true).Create(kRoot, u"Test\\Sub", platform::KEY_ALL_ACCESS);
    m_key.GetOrderedValues(list);
    m_key.GetValueNames(list);
    m_key.GetSubKeys(list);
    EXPECT_EQ("[begin][empty]+x+y[end][begin][empty]+0+1[end][begin][empty]+Sub[end]", strings->m_calls);
}

// ---- trees -----------------------------------------------------------------------

TEST_F(RegKeyTest, DeleteRemovesTheWholeTreeAndIgnoresMissingKeys)
{
    RegKey deep(true);
    deep.Create(kRoot, u"Test\\A\\B\\C", platform::KEY_ALL_ACCESS);
    deep.SetValue(u"v", 1);
    deep.Close();
    RegKey(true).Create(kRoot, u"Test\\A\\D", platform::KEY_ALL_ACCESS);
    RegKey::Delete(kRoot, u"Test\\A");
    EXPECT_FALSE(RegKey::Exists(kRoot, u"Test\\A"));
    EXPECT_TRUE(RegKey::Exists(kRoot, u"Test"));
    RegKey::Delete(kRoot, u"Test\\Missing");
    EXPECT_FALSE(RegKey::Exists(kRoot, u""));
}

TEST_F(RegKeyTest, CopyAndRenameMoveTreesAndIgnoreCaseOnlyChanges)
{
    {
        RegKey source(true);
        source.Create(kRoot, u"Test\\Src\\Inner", platform::KEY_ALL_ACCESS);
        source.SetValue(u"v", StringW(u"deep"));
    }
    RegKey::Copy(kRoot, u"Test\\Src", u"Test\\SRC");
    RegKey::Rename(kRoot, u"Test\\Src", u"Test\\sRc");
    TextArray subKeys;
    vosk::ArrayInserterT<StringW> inserter(&subKeys);
    m_key.GetSubKeys(inserter);
    ASSERT_EQ(1, subKeys.Count());
    EXPECT_EQ("Src", Narrow(subKeys[0]));

    RegKey::Copy(kRoot, u"Test\\Src", platform::HKEY_LOCAL_MACHINE, u"Copy");
    RegKey::Rename(kRoot, u"Test\\Src", u"Test\\Dst");
    EXPECT_FALSE(RegKey::Exists(kRoot, u"Test\\Src"));
    for (HKEY root : {kRoot, platform::HKEY_LOCAL_MACHINE}) {
        RegKey inner(true);
        inner.Open(root, root == kRoot ? u"Test\\Dst\\Inner" : u"Copy\\Inner", platform::KEY_READ);
        StringW text;
        inner.GetValue(u"v", text, StringW());
        EXPECT_EQ("deep", Narrow(text));
    }
}

TEST_F(RegKeyTest, RenameIntoItsOwnTreeIsRefusedAndLosesNothing)
{
    RegKey(true).Create(kRoot, u"Test\\Keep\\Child", platform::KEY_ALL_ACCESS);
    EXPECT_EQ("Could not rename registry key 'Test\\Keep' to 'Test\\keep\\Child\\New': the new key would lie "
              "inside the old one.\r\nThe parameter is incorrect.",
              RaisedText([] { RegKey::Rename(kRoot, u"Test\\Keep", u"Test\\keep\\Child\\New"); }));
    EXPECT_TRUE(RegKey::Exists(kRoot, u"Test\\Keep\\Child"));
    EXPECT_FALSE(RegKey::Exists(kRoot, u"Test\\Keep\\Child\\New"));
    RegKey::Copy(kRoot, u"Test\\Keep", u"Test\\Keep\\Child\\Copy"); // the tree as it was
    EXPECT_TRUE(RegKey::Exists(kRoot, u"Test\\Keep\\Child\\Copy\\Child"));
    EXPECT_FALSE(RegKey::Exists(kRoot, u"Test\\Keep\\Child\\Copy\\Child\\Copy"));
}

// ---- life ------------------------------------------------------------------------

TEST_F(RegKeyTest, OpenOnAnOpenKeyReopensOnTheNewPath)
{
    RegKey(true).Create(kRoot, u"Test\\Other", platform::KEY_ALL_ACCESS);
    EXPECT_EQ("HKEY_CURRENT_USER\\Test", Narrow(m_key.GetFullKeyName()));
    m_key.Open(kRoot, u"Test\\Other", platform::KEY_ALL_ACCESS);
    EXPECT_EQ("HKEY_CURRENT_USER\\Test\\Other", Narrow(m_key.GetFullKeyName()));
    m_key.Close();
    EXPECT_EQ(nullptr, m_key.HKey());
    EXPECT_EQ("", Narrow(m_key.GetFullKeyName()));
}

TEST_F(RegKeyTest, ProgrammingErrorsAreAssertions)
{
    RegKey closed(true);
    int value = 0;
    EXPECT_EQ("m_bIsOpen", RaisedAssertion([&] { closed.GetValue(u"v", value, 0); }));
    EXPECT_EQ("!strKeyName.IsEmpty()", RaisedAssertion([&] { closed.Open(kRoot, u"", platform::KEY_READ); }));
    EXPECT_EQ("bytes != NULL", RaisedAssertion([&] { m_key.WriteData(u"v", nullptr, 2, platform::REG_SZ); }));
    const unsigned char byte = 0;
    EXPECT_EQ("byteCount != 0", RaisedAssertion([&] { m_key.WriteData(u"v", &byte, 0, platform::REG_SZ); }));
}

TEST_F(RegKeyTest, NonThrowingKeyRecordsFailures)
{
    RegKey quiet(false);
    quiet.Open(kRoot, u"Test\\Missing", platform::KEY_READ);
    EXPECT_FALSE(quiet.IsOpen());
    EXPECT_EQ(2u, quiet.GetLastError());
    quiet.Open(kRoot, u"Test", platform::KEY_READ);
    ASSERT_TRUE(quiet.IsOpen());
    quiet.SetValue(u"v", 1);
    EXPECT_EQ(5u, quiet.GetLastError());
    EXPECT_FALSE(quiet.ValueExists(u"v"));
}

// ---- errors ------------------------------------------------------------------------

TEST(RegErrorText, TheTenMessages)
{
    platform::TemporaryRegistry registry; // no language setting: English
    const StringW key = u"'HKEY_CURRENT_USER\\K'";
    const StringW value = u"'V'";
    struct Case
    {
        unsigned id;
        bool withValue;
        const char* text;
    };
    const Case cases[] = {
        {1001, false, "Could not create registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1002, false, "Could not open registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1003, false, "Could not close registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1004, true,
         "Could not get value 'V' from registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1005, true, "Could not set value 'V' to registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1006, false,
         "Could not retrieve information on values of registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is "
         "denied."},
        {1007, false,
         "Could not get next value of registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1008, false,
         "Could not get type of next value of registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
        {1009, false,
         "Could not retrieve information on subkeys of registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is "
         "denied."},
        {1010, false,
         "Could not enumerate next subkey of registry key 'HKEY_CURRENT_USER\\K'.\r\nAccess is denied."},
    };
    for (const Case& c : cases) {
        const StringW text =
            c.withValue ? Private::RegErrorText(c.id, 5, value, &key) : Private::RegErrorText(c.id, 5, key);
        EXPECT_EQ(c.text, Narrow(text)) << c.id;
    }
}

TEST_F(RegKeyTest, RegistryFailuresRaiseTheirMessagesWithTheSystemText)
{
    RegKey key(true);
    EXPECT_EQ("Could not open registry key 'Test\\Missing'.\r\nThe system cannot find the file specified.",
              RaisedText([&] { key.Open(kRoot, u"Test\\Missing", platform::KEY_READ); }));
    key.Open(kRoot, u"Test", platform::KEY_READ);
    EXPECT_EQ("Could not set value 'v' to registry key 'HKEY_CURRENT_USER\\Test'.\r\nAccess is denied.",
              RaisedText([&] { key.SetValue(u"v", 1); }));
    EXPECT_EQ("Could not create registry key 'Sub'.\r\nAccess is denied.",
              RaisedText([&] { RegKey(true).Create(key.HKey(), u"Sub", platform::KEY_READ); }));
}

// ---- iterators -----------------------------------------------------------------

TEST_F(RegKeyTest, ValueIteratorCopyRestartsAndAssignmentKeepsThePosition)
{
    for (const char16_t* name : {u"one", u"two", u"three"})
        m_key.SetValue(name, StringW(name));
    RegValueIterator it(m_key);
    StringW name, text;
    it.GetValue(name, text);
    EXPECT_EQ("one", Narrow(name));
    RegValueIterator copy(it);
    copy.GetValueName(name);
    EXPECT_EQ("one", Narrow(name));
    RegValueIterator assigned(m_key);
    assigned = it;
    assigned.GetValue(name, text);
    EXPECT_EQ("two", Narrow(name));
    EXPECT_EQ(platform::REG_SZ, assigned.PeekValueType());
    assigned.GetValueName(name);
    EXPECT_FALSE(assigned);
    EXPECT_EQ("HKEY_CURRENT_USER\\Test", Narrow(assigned.GetKeyName()));

    RegKeyIterator keys(m_key.HKey(), true);
    EXPECT_FALSE(keys.OK());
    EXPECT_EQ("HKEY_CURRENT_USER", Narrow(RegKeyIterator(kRoot, true).GetKeyName()));
}

TEST_F(RegKeyTest, IteratorStepsAfterEntriesVanishFail)
{
    m_key.SetValue(u"v", 1);
    RegKey(true).Create(kRoot, u"Test\\Sub", platform::KEY_ALL_ACCESS);
    RegValueIterator values(m_key);
    RegKeyIterator keys(m_key);
    m_key.DeleteValue(u"v");
    RegKey::Delete(kRoot, u"Test\\Sub");
    StringW name;
    EXPECT_EQ(
        "Could not get next value of registry key 'HKEY_CURRENT_USER\\Test'.\r\nNo more data is available.",
        RaisedText([&] { values.GetValueName(name); }));
    EXPECT_EQ("Could not enumerate next subkey of registry key 'HKEY_CURRENT_USER\\Test'.\r\nNo more data is "
              "available.",
              RaisedText([&] { keys.Get(); }));

    RegValueIterator quiet(m_key.HKey(), false);
    m_key.SetValue(u"w", 1);
    quiet.Reset();
    m_key.DeleteValue(u"w");
    unsigned value = 0;
    quiet.GetValue(name, value, 7u);
    EXPECT_EQ(7u, value);
    EXPECT_EQ(259u, quiet.GetLastError());
    EXPECT_FALSE(quiet.OK()); // a loop over OK() ends
}

TEST(RootKeys, NamesAndSymbolicNames)
{
    EXPECT_EQ("HKEY_CLASSES_ROOT", Narrow(GetHKeyName(platform::HKEY_CLASSES_ROOT)));
    EXPECT_EQ("HKEY_DYN_DATA", Narrow(GetHKeyName(platform::HKEY_DYN_DATA)));
    EXPECT_EQ("0x00001234", Narrow(GetHKeyName(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}))));
    HKEY root = nullptr;
    EXPECT_TRUE(SymbolicNameToHKey(u"HKEY_LOCAL_MACHINE", root));
    EXPECT_EQ(platform::HKEY_LOCAL_MACHINE, root);
    EXPECT_FALSE(SymbolicNameToHKey(u"hkey_users", root));
    EXPECT_EQ(platform::HKEY_LOCAL_MACHINE, root);
}

} // namespace
