/*
 * Checks the conversion between ADO enumeration values and their names, in narrow and wide text,
 * and the iterators that list those names. The expected names are spelled out here, and
 * ExpectTable takes each pair from value to text and back through both widths. Results of either
 * width are brought to std::string by Narrow, so one expected literal serves both. The last test
 * starts eight threads on the same tables and depends on no earlier use of them in the process.
 */
#include <Tablora_EnumNames.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Narrow(const Textura::StringT<char>& text)
{
    // The length is passed along, so a zero character inside the text would be kept and show up in
    // a comparison.
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

std::string Narrow(const Textura::StringT<char16_t>& text)
{
    return Narrow(Textura::StringT<char>(text));
}

template <class E>
struct Name
{
    E value;
    const char* text;
};

// Each name both ways, narrow and wide.
template <class E>
void ExpectTable(const std::vector<Name<E>>& names)
{
    for (const auto& [value, text] : names) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Narrow(Tablora::EnumToStringA(value)), text);
        EXPECT_EQ(Narrow(Tablora::EnumToStringW(value)), text);
        // 99 is the value of no name in these tables, so a reader that returned true without
        // storing a result would fail the comparison below. It is set again before the wide
        // reader, which would otherwise find the narrow reader's answer already in place.
        E read = static_cast<E>(99);
        EXPECT_TRUE(Tablora::StringAToEnum(Textura::StringT<char>(text), read));
        EXPECT_EQ(read, value);
        read = static_cast<E>(99);
        EXPECT_TRUE(Tablora::StringWToEnum(Textura::StringT<char16_t>(Textura::StringT<char>(text)), read));
        EXPECT_EQ(read, value);
    }
}

template <class It>
std::set<std::string> All(It it)
{
    // A set makes the comparison independent of the order in which the iterator yields names, but
    // it also swallows duplicates. A test that cares about repeats has to count the steps itself.
    std::set<std::string> names;
    for (; !it.AtEnd(); it.Next())
        names.insert(Narrow(Textura::StringT<char>(it.c_At())));
    return names;
}

} // namespace

TEST(EnumNames, EveryNameReadsBothWays)
{
    ExpectTable<CursorTypeEnum>({{adOpenUnspecified, "adOpenUnspecified"},
                                 {adOpenForwardOnly, "adOpenForwardOnly"},
                                 {adOpenKeyset, "adOpenKeyset"},
                                 {adOpenDynamic, "adOpenDynamic"},
                                 {adOpenStatic, "adOpenStatic"}});
    ExpectTable<LockTypeEnum>({{adLockUnspecified, "adLockUnspecified"},
                               {adLockReadOnly, "adLockReadOnly"},
                               {adLockPessimistic, "adLockPessimistic"},
                               {adLockOptimistic, "adLockOptimistic"},
                               {adLockBatchOptimistic, "adLockBatchOptimistic"}});
    ExpectTable<CursorLocationEnum>(
        {{adUseNone, "adUseNone"}, {adUseServer, "adUseServer"}, {adUseClient, "adUseClient"}});
}

TEST(EnumNames, ValuesAndTextsOutsideTheTables)
{
    EXPECT_EQ(Narrow(Tablora::EnumToStringA(static_cast<CursorTypeEnum>(3))), "adOpenStatic");
    EXPECT_EQ(Narrow(Tablora::EnumToStringA(static_cast<CursorTypeEnum>(7))), "");
    EXPECT_EQ(Narrow(Tablora::EnumToStringW(static_cast<CursorLocationEnum>(-1))), "");
    // Lock types run from -1 to 4 with a gap at 0, so a value inside the range can still have no
    // name and gives empty text.
    EXPECT_EQ(Narrow(Tablora::EnumToStringA(static_cast<LockTypeEnum>(0))), "");

    // The variable starts on a value other than the one the text resembles, so a lookup that
    // ignored case or wrote on failure would change it.
    LockTypeEnum lock = adLockOptimistic;
    EXPECT_FALSE(Tablora::StringAToEnum(Textura::StringT<char>("adlockreadonly"), lock));
    EXPECT_EQ(lock, adLockOptimistic);
    CursorTypeEnum cursor = adOpenKeyset;
    // The texts are an empty one, a right name with a space before or after it, and a name from
    // another enumeration. None may match, and the cursor must still hold its first value after
    // the whole loop.
    for (const char* text : {"", " adOpenStatic", "adOpenStatic ", "adLockReadOnly"}) {
        EXPECT_FALSE(Tablora::StringAToEnum(Textura::StringT<char>(text), cursor)) << text;
        EXPECT_FALSE(
            Tablora::StringWToEnum(Textura::StringT<char16_t>(Textura::StringT<char>(text)), cursor));
    }
    EXPECT_EQ(cursor, adOpenKeyset);
}

TEST(EnumNames, IteratorsYieldEachNameOnce)
{
    const std::set<std::string> locks = {"adLockUnspecified", "adLockReadOnly", "adLockPessimistic",
                                         "adLockOptimistic", "adLockBatchOptimistic"};
    EXPECT_EQ(All(Tablora::LockTypeEnum_GetEnumStringsW()), locks);
    EXPECT_EQ(All(Tablora::LockTypeEnum_GetEnumStringsA()), locks);
    // Counted step by step because the set built by All would hide a name that came twice.
    std::size_t count = 0;
    for (auto it = Tablora::LockTypeEnum_GetEnumStringsW(); !it.AtEnd(); it.Next())
        ++count;
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(All(Tablora::CursorTypeEnum_GetEnumStringsA()).size(), 5u);
    EXPECT_EQ(All(Tablora::CursorLocationEnum_GetEnumStringsW()),
              (std::set<std::string>{"adUseNone", "adUseServer", "adUseClient"}));
    EXPECT_EQ(All(Tablora::CursorLocationEnum_GetEnumStringsA()).size(), 3u);
    EXPECT_EQ(All(Tablora::CursorTypeEnum_GetEnumStringsW()).size(), 5u);
}

// Run alone in its process, so that these threads are the first to reach the tables.
TEST(EnumNames, ConcurrencyTablesAreBuiltOnceForThreadsArrivingTogether)
{
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock.
    std::vector<std::string> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            CursorTypeEnum cursor = adOpenUnspecified;
            // The result is not tested here. If the lookup failed, cursor would stay
            // adOpenUnspecified and the joined text would begin with that name, failing the
            // comparison at the end.
            Tablora::StringWToEnum(Textura::StringT<char16_t>(u"adOpenStatic"), cursor);
            seen[i] = Narrow(Tablora::EnumToStringA(cursor)) +
                      Narrow(Tablora::EnumToStringA(adLockReadOnly)) +
                      Narrow(Tablora::EnumToStringW(adUseClient));
        });
    // Joining first makes the threads' writes to seen visible here and keeps seen alive for as
    // long as they use it.
    for (auto& thread : threads)
        thread.join();
    for (const auto& text : seen)
        EXPECT_EQ(text, "adOpenStaticadLockReadOnlyadUseClient");
}
