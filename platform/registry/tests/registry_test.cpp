// The registry calls as callers see them: values, names, order, access, deletion.
#include "registry_test_util.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

namespace {

using namespace platform;
using namespace regtest;

// The names an enumeration gives, index by index until it answers 259.
template <class Enumerate>
std::vector<std::u16string> Names(Enumerate enumerate)
{
    // Holds what was gathered even when the loop ends on an error, so the caller's comparison then
    // shows how far the enumeration came.
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0;; ++i) {
        char16_t name[256];
        // Room on entry, name length on return: it has to be 256 again for every call, or a short
        // name would shrink the room for the next one.
        std::uint32_t length = 256;
        LSTATUS rc = enumerate(i, name, &length);
        if (rc == err::NoMoreItems)
            break;
        // Codes other than 0 and 259 fail the test, and leaving the loop keeps a call that fails
        // at every index from running forever.
        EXPECT_EQ(0u, rc);
        if (rc)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

// The key needs the right to enumerate, so a handle opened for KEY_SET_VALUE alone would fail
// here.
std::vector<std::u16string> SubKeyNames(HKEY key)
{
    return Names([&](std::uint32_t i, char16_t* name, std::uint32_t* length) {
        return RegEnumKeyEx(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::u16string> ValueNames(HKEY key)
{
    return Names([&](std::uint32_t i, char16_t* name, std::uint32_t* length) {
        return RegEnumValue(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
    });
}

using RegistryValues = RegistryTest;

TEST_F(RegistryValues, KeepTheirTypeAndRawBytesInMemoryAndOnDisk)
{
    struct Case
    {
        // Null means the default value, which the hive file keeps under an empty name.
        const char16_t* name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {u"Text", REG_SZ, Utf16(u"Kelmar")},        // 2 x 6 + 2 bytes
        {u"Empty", REG_SZ, Bytes{0}},               // one single zero byte
        {u"Nuls", REG_SZ, Utf16(u"ab", 3)},         // several terminators kept
        {u"NoTerminator", REG_SZ, Utf16(u"xy", 0)}, // nothing added either
        {u"Expand", REG_EXPAND_SZ, Utf16(u"%HOME%\\x")},
        {u"Multi", REG_MULTI_SZ, Utf16(u"a\0b\0", 1)},
        {u"Binary", REG_BINARY, Bytes{0, 1, 0, 0xFF, 0}},
        {u"Dword", REG_DWORD, Bytes{0x78, 0x56, 0x34, 0x12}},
        {u"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes{0x12, 0x34, 0x56, 0x78}},
        {u"Qword", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {u"None", REG_NONE, Bytes{}},
        {u"OddType", 0xCAFE, Bytes{9}},
        {nullptr, REG_SZ, Utf16(u"default value")},
    };
    {
        // The key lives in its own block because the second half of the test reads the file and
        // must not depend on an open handle.
        Handle key;
        key.key = Create(HKEY_CURRENT_USER, u"Software\\Kelmar");
        // All values are set before the first is read, so a value that overwrote another would
        // show up.
        for (const Case& c : cases)
            ASSERT_EQ(0u, Set(key, c.name, c.type, c.data));
        for (const Case& c : cases) {
            std::uint32_t type = 0;
            Bytes data;
            ASSERT_EQ(0u, Get(key, c.name, type, data));
            EXPECT_EQ(c.type, type);
            EXPECT_EQ(c.data, data);
        }
        // Closed by hand to check the code; the destructor then finds a null key and does nothing.
        // No flush is asked for, so the file must hold the values once this returns.
        ASSERT_EQ(0u, key.Close());
    }
    auto disk = OnDisk();
    ASSERT_TRUE(disk);
    hive::Key* kelmar = disk->FindSubKey(u"software")->FindSubKey(u"kelmar");
    ASSERT_NE(nullptr, kelmar);
    // Values keep their creation order, so once the counts agree, entry i of the file belongs to
    // case i.
    ASSERT_EQ(std::size(cases), kelmar->values.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].name ? cases[i].name : u"", kelmar->values[i].name);
        EXPECT_EQ(cases[i].type, kelmar->values[i].type);
        EXPECT_EQ(cases[i].data, kelmar->values[i].data);
    }
}

TEST_F(RegistryValues, QueryAnswersSizesAndRefusesShortBuffers)
{
    Handle key;
    key.key = Create(HKEY_CURRENT_USER, u"Q");
    // Three units and a terminator make 4 x 2 = 8 bytes, the size that the checks below count on.
    Bytes text = Utf16(u"abc");
    ASSERT_EQ(0u, Set(key, u"v", REG_SZ, text));

    std::uint32_t type = 0, size = 0;
    // Without a data buffer the call only reports type and size, and answers 0 rather than
    // MoreData.
    EXPECT_EQ(0u, RegQueryValueEx(key, u"v", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(8u, size);
    EXPECT_EQ(0u, RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr, nullptr)); // exists

    std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // One byte too few is enough for a refusal. The call puts the needed 8 into size, so the query
    // after it can pass size on unchanged.
    size = 7;
    EXPECT_EQ(err::MoreData, RegQueryValueEx(key, u"v", nullptr, &type, buffer, &size));
    EXPECT_EQ(8u, size);
    EXPECT_EQ(0xEE, buffer[0]); // a short buffer is left alone
    EXPECT_EQ(0u, RegQueryValueEx(key, u"v", nullptr, &type, buffer, &size));
    EXPECT_EQ(text, Bytes(buffer, buffer + 8));

    EXPECT_EQ(err::FileNotFound, RegQueryValueEx(key, u"missing", nullptr, &type, nullptr, &size));
    // A null name asks for the default value. It was never set on this key, so the answer is the
    // same as for a missing name.
    EXPECT_EQ(err::FileNotFound, RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size));
    // A buffer without a size leaves its room unknown, which is a bad parameter even though the
    // value exists.
    EXPECT_EQ(err::InvalidParameter, RegQueryValueEx(key, u"v", nullptr, &type, buffer, nullptr));
    EXPECT_EQ(err::FileNotFound, RegDeleteValue(key, u"missing"));
    // Deletion ignores case as well: "V" removes "v", and the query after it no longer finds the
    // value.
    EXPECT_EQ(0u, RegDeleteValue(key, u"V"));
    EXPECT_EQ(err::FileNotFound, RegQueryValueEx(key, u"v", nullptr, &type, nullptr, &size));
}

using RegistryNames = RegistryTest;

TEST_F(RegistryNames, CompareIgnoringCaseAndKeepTheFirstSpelling)
{
    Handle created, again, opened;
    std::uint32_t disposition = 0;
    // One call creates all three levels; the disposition speaks of the last one.
    ASSERT_EQ(0u, RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Ärger\\ΣΊΣΥΦΟΣ", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &created, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    // Each part differs in case from the first call. The last letter is the final sigma, which
    // folds to the same letter as the capital; plain lower-casing would keep the two apart and
    // create a second key.
    ASSERT_EQ(0u, RegCreateKeyEx(HKEY_CURRENT_USER, u"SOFTWARE\\ärger\\σίσυφος", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &again, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\ÄRGER", 0, KEY_READ, &opened));
    // A single name shows that the second call added no sibling, and its capitals that the first
    // spelling stayed.
    EXPECT_EQ(std::vector<std::u16string>{u"ΣΊΣΥΦΟΣ"}, SubKeyNames(opened));

    ASSERT_EQ(0u, Set(created, u"Width", REG_DWORD, Bytes{1, 0, 0, 0}));
    // Both handles stand for the same key, so this replaces the data written through the other one
    // while the name stays "Width".
    ASSERT_EQ(0u, Set(again, u"WIDTH", REG_DWORD, Bytes{2, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::u16string>{u"Width"}, ValueNames(created));
    std::uint32_t type = 0;
    Bytes data;
    ASSERT_EQ(0u, Get(created, u"wIdTh", type, data));
    EXPECT_EQ((Bytes{2, 0, 0, 0}), data);

    // Simple folding, not full: "ß" and "ẞ" are one name, "ß" and "ss" are two.
    Handle sharp, capitalSharp, doubleS;
    sharp.key = Create(created, u"Maß");
    ASSERT_EQ(0u,
              RegCreateKeyEx(created, u"MAẞ", 0, nullptr, 0, KEY_READ, nullptr, &capitalSharp, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    // Full folding would turn "ß" into "ss" and open "Maß" here; a new key shows that it is not
    // used.
    ASSERT_EQ(0u, RegCreateKeyEx(created, u"mass", 0, nullptr, 0, KEY_READ, nullptr, &doubleS, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
}

TEST_F(RegistryNames, SubKeysEnumerateSortedIgnoringCaseAndValuesInCreationOrder)
{
    Handle key;
    key.key = Create(HKEY_CURRENT_USER, u"Order");
    // Created out of order on purpose, so creation order cannot pass for sorted order. "Alpha"
    // comes before "ALPHA2" because it is a prefix of it once case is ignored.
    for (const char16_t* name : {u"beta", u"ALPHA2", u"gamma", u"_x", u"Alpha"}) {
        Handle sub;
        sub.key = Create(key, name);
    }
    // Folded, '_' (0x5F) sorts before letters; compared in upper case it would not.
    EXPECT_EQ((std::vector<std::u16string>{u"_x", u"Alpha", u"ALPHA2", u"beta", u"gamma"}), SubKeyNames(key));

    // Traced through: z, a, M; setting "A" changes only the data of a; deleting z leaves a, M;
    // setting "Z" appends, which gives a, M, Z.
    for (const char16_t* name : {u"z", u"a", u"M"})
        ASSERT_EQ(0u, Set(key, name, REG_DWORD, Bytes{0, 0, 0, 0}));
    ASSERT_EQ(0u, Set(key, u"A", REG_DWORD, Bytes{1, 0, 0, 0})); // replacing keeps the place
    ASSERT_EQ(0u, RegDeleteValue(key, u"z"));
    ASSERT_EQ(0u, Set(key, u"Z", REG_DWORD, Bytes{0, 0, 0, 0})); // created again: last
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"M", u"Z"}), ValueNames(key));

    // The same order after the file was written and read back by a fresh view.
    ASSERT_EQ(0u, RegFlushKey(key));
    auto disk = OnDisk();
    ASSERT_TRUE(disk);
    hive::Key* order = disk->FindSubKey(u"order");
    ASSERT_NE(nullptr, order);
    std::vector<std::u16string> onDisk;
    // Walks the map in its own order, without sorting here, so the check covers the order the
    // parsed tree has.
    for (const auto& [folded, sub] : order->subKeys)
        onDisk.push_back(sub->name);
    EXPECT_EQ((std::vector<std::u16string>{u"_x", u"Alpha", u"ALPHA2", u"beta", u"gamma"}), onDisk);
}

TEST_F(RegistryNames, EnumerationAndInfoFollowTheBufferRules)
{
    Handle key;
    key.key = Create(HKEY_CURRENT_USER, u"Info");
    Handle a, b;
    a.key = Create(key, u"abc");
    b.key = Create(key, u"LongerName");
    // Ten bytes of value 7. This is the longest data of the key, as the text "x" with its
    // terminator takes only 4 bytes.
    ASSERT_EQ(0u, Set(key, u"v1", REG_BINARY, Bytes(10, 7)));
    ASSERT_EQ(0u, Set(key, u"value-two", REG_SZ, Utf16(u"x")));

    // classLength starts at 99 so that the 0 expected below must have been written by the call.
    std::uint32_t subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0, classLength = 99;
    std::uint64_t lastWrite = 0;
    // Name lengths are counted in UTF-16 units and data in bytes; null is passed for whatever is
    // not wanted.
    ASSERT_EQ(0u, RegQueryInfoKey(key, nullptr, &classLength, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                                  &maxName, &maxData, nullptr, &lastWrite));
    EXPECT_EQ(0u, classLength);
    EXPECT_EQ(2u, subKeys);
    EXPECT_EQ(10u, maxSubKey); // "LongerName", without terminator
    EXPECT_EQ(2u, values);
    EXPECT_EQ(9u, maxName); // "value-two"
    EXPECT_EQ(10u, maxData);
    EXPECT_GT(lastWrite, 130000000000000000ull); // after 2012, in ticks since 1601

    char16_t name[16];
    std::uint32_t length = 10; // room for 9 units and the terminator: "LongerName" does not fit
    // Sub-keys come sorted, so index 1 is "LongerName" after "abc".
    EXPECT_EQ(err::MoreData, RegEnumKeyEx(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
    // Ten units and the terminator fit exactly. The length that comes back is 10, as it leaves the
    // terminator out.
    length = 11;
    ASSERT_EQ(0u, RegEnumKeyEx(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(u"LongerName", std::u16string(name));
    length = 16;
    EXPECT_EQ(err::NoMoreItems, RegEnumKeyEx(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr));

    std::uint32_t type = 0;
    std::uint8_t data[16];
    std::uint32_t size = 4;
    length = 16;
    // Here the name fits but the data does not: "v1" has 10 bytes and there is room for 4. The
    // needed size is reported, as in a plain query.
    EXPECT_EQ(err::MoreData, RegEnumValue(key, 0, name, &length, nullptr, &type, data, &size));
    EXPECT_EQ(10u, size);
    // Both counts were overwritten by the refused call and must state the real room again.
    size = 16;
    length = 16;
    ASSERT_EQ(0u, RegEnumValue(key, 1, name, &length, nullptr, &type, data, &size));
    EXPECT_EQ(u"value-two", std::u16string(name, length));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(Utf16(u"x"), Bytes(data, data + size));
    EXPECT_EQ(err::NoMoreItems, RegEnumValue(key, 2, name, &length, nullptr, &type, data, &size));
}

TEST_F(RegistryNames, BadPathsAndHandlesGiveTheirCodes)
{
    Handle key;
    struct Case
    {
        const char16_t* path;
        LSTATUS code;
    } cases[] = {
        {u"\\Leading", err::BadPathname},
        {u"a\\\\b", err::BadPathname},
        {u"\\", err::BadPathname},
        {u"Trailing\\", 0},
    };
    // Creating and opening must agree on each path. The create comes first, so that "Trailing\\"
    // exists by the time it is opened; its last backslash is ignored and the key is named
    // "Trailing".
    for (const Case& c : cases) {
        Handle h;
        EXPECT_EQ(c.code,
                  RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr))
            << platform::ToUtf8(c.path);
        Handle o;
        EXPECT_EQ(c.code, RegOpenKeyEx(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &o));
    }
    // One unit more than the 255 a registry key name may have.
    std::u16string tooLong(256, u'k');
    EXPECT_EQ(err::InvalidParameter, RegCreateKeyEx(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0,
                                                    KEY_READ, nullptr, &key, nullptr));
    EXPECT_EQ(err::InvalidParameter, RegCreateKeyEx(HKEY_CURRENT_USER, u"v", 0, nullptr, REG_OPTION_VOLATILE,
                                                    KEY_READ, nullptr, &key, nullptr));
    // "Trailing" is there from the table above, so it is the second part that is not found.
    EXPECT_EQ(err::FileNotFound, RegOpenKeyEx(HKEY_CURRENT_USER, u"Trailing\\Missing", 0, KEY_READ, &key));
    // The failed calls left the handle null, so the destructor has nothing to close.
    EXPECT_EQ(nullptr, key.key);

    // A plain HKEY, because Handle forgets its key on closing and the checks below need the stale
    // one.
    HKEY closed = Create(HKEY_CURRENT_USER, u"Closed");
    ASSERT_EQ(0u, RegCloseKey(closed));
    EXPECT_EQ(err::InvalidHandle, RegCloseKey(closed));
    EXPECT_EQ(err::InvalidHandle, RegQueryValueEx(closed, u"x", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(err::InvalidHandle, RegOpenKeyEx(nullptr, u"x", 0, KEY_READ, &key));
    // A number that was not handed out as a handle must be recognised as such and not followed as
    // a pointer.
    EXPECT_EQ(err::InvalidHandle, RegFlushKey(reinterpret_cast<HKEY>(std::uintptr_t{0x1234})));
    // Predefined roots are not opened by the caller, and closing one answers 0.
    EXPECT_EQ(0u, RegCloseKey(HKEY_LOCAL_MACHINE));
}

TEST_F(RegistryNames, EachPredefinedRootIsItsOwnHive)
{
    // Listed in the order of the handle values, 0x80000000 to 0x80000006, so i picks both the root
    // and the name of its file.
    const char* roots[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                           "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    for (std::uintptr_t i = 0; i < 7; ++i) {
        HKEY root = reinterpret_cast<HKEY>(0x80000000u + i);
        Handle key;
        key.key = Create(root, u"Shared\\Name");
        // Path and value name are the same under every root and only the data differs. If two
        // roots shared a tree, the later write would replace the earlier one.
        ASSERT_EQ(0u, Set(key, u"root", REG_DWORD, Bytes{static_cast<std::uint8_t>(i), 0, 0, 0}));
    }
    // A second loop, so that all seven writes are done before the first file is compared.
    for (std::uintptr_t i = 0; i < 7; ++i) {
        auto disk = OnDisk(roots[i]);
        ASSERT_TRUE(disk) << roots[i];
        hive::Value* value = disk->FindSubKey(u"shared")->FindSubKey(u"name")->FindValue(u"root");
        ASSERT_NE(nullptr, value);
        EXPECT_EQ((Bytes{static_cast<std::uint8_t>(i), 0, 0, 0}), value->data) << roots[i];
    }
    // The constant is 0x80000006 without sign extension, also where pointers have 64 bits; the sum
    // in the first loop relies on the same form.
    EXPECT_EQ(HKEY_DYN_DATA, reinterpret_cast<HKEY>(std::uintptr_t{0x80000006}));
}

using RegistryAccess = RegistryTest;

TEST_F(RegistryAccess, HandlesRefuseWhatTheirAccessDoesNotGrant)
{
    {
        Handle setup;
        setup.key = Create(HKEY_CURRENT_USER, u"Acc\\Existing");
        ASSERT_EQ(0u, Set(setup, u"v", REG_DWORD, Bytes{1, 0, 0, 0}));
    }
    Handle readOnly, writeOnly, noRights;
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Acc", 0, KEY_READ, &readOnly));
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Acc", 0, KEY_SET_VALUE, &writeOnly));
    // Opening with no rights at all succeeds; the refusal comes when the handle is used.
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Acc", 0, 0, &noRights));
    Bytes one{1, 0, 0, 0};
    Handle sub;
    std::uint32_t count = 0;
    char16_t name[32];
    std::uint32_t length = 32;

    EXPECT_EQ(err::AccessDenied, Set(readOnly, u"w", REG_DWORD, one));
    // "w" does not exist yet, and still the answer is AccessDenied and not FileNotFound: rights
    // are checked before the name is looked up.
    EXPECT_EQ(err::AccessDenied, RegDeleteValue(readOnly, u"w"));
    EXPECT_EQ(err::AccessDenied,
              RegCreateKeyEx(readOnly, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
    EXPECT_EQ(err::AccessDenied, RegDeleteTree(readOnly, u"Existing"));
    // The key exists, in another case, so the call only opens it and a read handle is enough.
    EXPECT_EQ(0u, RegCreateKeyEx(readOnly, u"existing", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr));
    EXPECT_EQ(0u, RegQueryInfoKey(readOnly, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr));

    EXPECT_EQ(0u, Set(writeOnly, u"w", REG_DWORD, one));
    // The value was written just above, so the refusal can only come from the missing read right.
    EXPECT_EQ(err::AccessDenied, RegQueryValueEx(writeOnly, u"w", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(err::AccessDenied,
              RegEnumKeyEx(writeOnly, 0, name, &length, nullptr, nullptr, nullptr, nullptr));

    EXPECT_EQ(err::AccessDenied, RegQueryInfoKey(noRights, nullptr, nullptr, nullptr, &count, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Flushing asks for no right on the handle.
    EXPECT_EQ(0u, RegFlushKey(noRights));

    // Generic rights map onto key rights; a read handle's refusal changed nothing.
    Handle generic;
    ASSERT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"Acc", 0, GENERIC_READ | GENERIC_WRITE, &generic));
    // Deleting needs the write half of the generic rights; listing the sub-keys afterwards needs
    // the read half.
    EXPECT_EQ(0u, RegDeleteValue(generic, u"w"));
    EXPECT_EQ((std::vector<std::u16string>{u"Existing"}), SubKeyNames(generic));
}

using RegistryDelete = RegistryTest;

TEST_F(RegistryDelete, TreesGoAndHandlesOnThemAnswerKeyDeleted)
{
    // The handles stand for Del, Del\\a\\b and Del\\a\\b\\c. The last two lie inside the tree that
    // is deleted, the first one above it.
    Handle top, middle, leaf;
    top.key = Create(HKEY_CURRENT_USER, u"Del");
    middle.key = Create(top, u"a\\b");
    leaf.key = Create(middle, u"c");
    ASSERT_EQ(0u, Set(leaf, u"v", REG_DWORD, Bytes{1, 0, 0, 0}));
    ASSERT_EQ(0u, Set(middle, u"v", REG_DWORD, Bytes{1, 0, 0, 0}));

    EXPECT_EQ(err::AccessDenied, RegDeleteKey(top, u"a")); // has sub-keys
    EXPECT_EQ(err::FileNotFound, RegDeleteKey(top, u"nothing"));
    EXPECT_EQ(err::FileNotFound, RegDeleteTree(top, u"a\\nothing"));
    // The other case finds "a", which goes together with b, c and their values.
    ASSERT_EQ(0u, RegDeleteTree(top, u"A"));

    Handle sub;
    std::uint32_t size = 0;
    char16_t name[8];
    std::uint32_t length = 8;
    // Every call on a handle inside the tree gives KeyDeleted, whatever it asks for, including a
    // reopening of the key itself through a null path.
    for (HKEY gone : {middle.key, leaf.key}) {
        EXPECT_EQ(err::KeyDeleted, RegQueryValueEx(gone, u"v", nullptr, nullptr, nullptr, &size));
        EXPECT_EQ(err::KeyDeleted, Set(gone, u"v", REG_DWORD, Bytes{2, 0, 0, 0}));
        EXPECT_EQ(err::KeyDeleted, RegEnumKeyEx(gone, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(err::KeyDeleted,
                  RegCreateKeyEx(gone, u"x", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr));
        EXPECT_EQ(err::KeyDeleted, RegOpenKeyEx(gone, nullptr, 0, KEY_READ, &sub));
    }
    // The parent is still alive, so through it the deleted key is simply a name that is not found.
    EXPECT_EQ(err::FileNotFound, RegOpenKeyEx(top, u"a", 0, KEY_READ, &sub));

    // A key created again under the old path is a new key: the old handles stay dead.
    Handle again;
    again.key = Create(top, u"a\\b\\c");
    EXPECT_EQ(err::KeyDeleted, RegQueryValueEx(leaf, u"v", nullptr, nullptr, nullptr, &size));
    // Closing still answers 0 on a deleted key, so its handles can be given back as usual.
    EXPECT_EQ(0u, leaf.Close());
    EXPECT_EQ(0u, middle.Close());

    ASSERT_EQ(0u, RegDeleteKey(again, u"")); // a key deletes itself
    EXPECT_EQ(err::KeyDeleted, RegQueryValueEx(again, u"v", nullptr, nullptr, nullptr, &size));
    // Possible because c has just deleted itself and b has no sub-keys left. Only "a" remains
    // under Del, which the checks below expect in memory and on disk.
    ASSERT_EQ(0u, RegDeleteKey(top, u"a\\b"));
    EXPECT_EQ(err::AccessDenied, RegDeleteKey(HKEY_CURRENT_USER, u"")); // a root stays

    auto disk = OnDisk();
    ASSERT_TRUE(disk);
    ASSERT_NE(nullptr, disk->FindSubKey(u"del"));
    EXPECT_EQ(std::vector<std::u16string>{u"a"}, SubKeyNames(top));
    EXPECT_EQ(1u, disk->FindSubKey(u"del")->subKeys.size());
}

TEST_F(RegistryDelete, TreeWithoutSubKeyEmptiesTheKeyButKeepsIt)
{
    Handle key;
    key.key = Create(HKEY_CURRENT_USER, u"Clear");
    Handle sub;
    sub.key = Create(key, u"x\\y");
    ASSERT_EQ(0u, Set(key, u"v", REG_DWORD, Bytes{1, 0, 0, 0}));
    // A null path means the key itself: x, y and the value go, the key and its open handle stay
    // usable.
    ASSERT_EQ(0u, RegDeleteTree(key, nullptr));
    EXPECT_TRUE(SubKeyNames(key).empty());
    EXPECT_TRUE(ValueNames(key).empty());
    // The handle is on x\\y, so it counts as deleted although the key it was created through is
    // not.
    EXPECT_EQ(err::KeyDeleted, RegQueryValueEx(sub, u"v", nullptr, nullptr, nullptr, nullptr));
    Handle reopened;
    EXPECT_EQ(0u, RegOpenKeyEx(HKEY_CURRENT_USER, u"clear", 0, KEY_READ, &reopened));
}

TEST(RegistryDirectory, FollowsTheEnvironment)
{
    // Null stands for a variable that is not set. The first variable is used as it is, the other
    // two get a path appended, and an empty first one counts as not set.
    struct Case
    {
        const char* registryDir;
        const char* configHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/tmp/reg", "/cfg", "/home/u", "/tmp/reg"},
        {nullptr, "/cfg", "/home/u", "/cfg/kelmar/registry"},
        {"", "relative", "/home/u", "/home/u/.config/kelmar/registry"}, // XDG paths must be absolute
        {nullptr, nullptr, "/home/u", "/home/u/.config/kelmar/registry"},
    };
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the text that getenv returned. The old pointer is later
    // only tested for null, to tell an unset variable from an empty one.
    std::string savedConfigText = savedConfig ? savedConfig : "";
    // All three variables are set or removed in every round, so nothing is carried over from the
    // case before.
    for (const Case& c : cases) {
        set("KELMAR_REGISTRY_DIR", c.registryDir);
        set("XDG_CONFIG_HOME", c.configHome);
        set("HOME", c.home);
        EXPECT_EQ(c.expected, RegistryDirectory());
    }
    ::unsetenv("KELMAR_REGISTRY_DIR");
    set("XDG_CONFIG_HOME", savedConfig ? savedConfigText.c_str() : nullptr);
    set("HOME", savedHome.empty() ? nullptr : savedHome.c_str());
}

} // namespace
