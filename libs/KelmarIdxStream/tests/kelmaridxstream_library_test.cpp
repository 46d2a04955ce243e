/*
 * Pins down what other code relies on from the index library: interface ids, pointer comparison
 * and casting, the closed message, and the texts of the string table. Most tests run a table of
 * cases or compare two indexes made by NewTestIndex(), and expected orderings are derived from the
 * object addresses. The message test links recorders to an index and closes it; the string test
 * repeats its table once for each language.
 */
#include "kelmaridxstream_TestSupport.h"

#include "core/kelmaridxstream_resources.h"

#include <KelmarIdxStream_Identities.h>

#include <Holdwell_MultiThreading.h>
#include <ZEPT_Notifications.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

#include <cstdio>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::IndexPtr;

// Writes the id in the usual 8-4-4-4-12 grouping with upper-case digits, the form the table below
// uses. The first two bytes of Data4 make up the fourth group and the other six the last.
std::string GuidText(const GUID& id)
{
    // 32 digits, 4 hyphens and the terminator take 37 characters, so 40 are enough.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.Data1, id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    return text;
}

// Interfaces are asked for by these ids, so a changed value would make QueryInterface fail between
// modules built with different ones. The expected texts are written out and not computed from the
// same declarations.
TEST(IndexEngineIdentities, HoldTheValuesOtherModulesConvertThrough)
{
    const struct
    {
        const char* name;
        GUID id;
        const char* text;
    } cases[] = {
        {"KelmarIdx::IIndex", uuidT<KelmarIdx::IIndex>::uuid(), "F2D1E54B-3E05-470F-AD32-7477FDF758C1"},
        {"KelmarIdxStream::Index", uuidT<KelmarIdxStream::Index>::uuid(),
         "488EBEA4-15D8-4CF7-BF86-7C9FA9901FFA"},
        {"KelmarIdx::IVirtualIndexTermsCollector", uuidT<KelmarIdx::IVirtualIndexTermsCollector>::uuid(),
         "A52E9450-CE72-4BA8-BB0C-405AB82218D3"},
        {"Holdwell::IGetThreadMutex", uuidT<Holdwell::IGetThreadMutex>::uuid(),
         "B0963064-51DB-4F12-97D1-BEF70B753820"},
        {"KelmarIdx::ISection", uuidT<KelmarIdx::ISection>::uuid(), "AE615E12-3E05-472A-A364-00FEE220C093"},
        {"KelmarIdxStream::Section", uuidT<KelmarIdxStream::Section>::uuid(),
         "E8DA208C-FC72-4519-8243-2571B65FBD4C"},
        {"KelmarIdxStream::IIndexTermStorage", uuidT<KelmarIdxStream::IIndexTermStorage>::uuid(),
         "521698F0-F0C1-435D-9554-B47B9757E73B"},
        {"KelmarIdxStream::IExtFileTermStorage", uuidT<KelmarIdxStream::IExtFileTermStorage>::uuid(),
         "F83168FA-F2A0-413B-AD61-D0AA0A4DB509"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuidText(c.id), c.text) << c.name;
}

TEST(IndexPointers, OrderAndHashByTheObject)
{
    const auto first = NewTestIndex();
    const auto second = NewTestIndex();
    const IndexPtr a(first);
    // Starting from another interface must still lead to the same object address, because
    // comparison and hash are expected to follow the object and not the route to it.
    const IndexPtr sameAsA{Holdwell::CoPtr<KelmarIdx::IIndex>(first)}; // asked through the interface
    const IndexPtr b(second);
    EXPECT_EQ(sameAsA.Get(), a.Get());
    EXPECT_EQ(Compare(a, sameAsA), 0);
    EXPECT_EQ(HashValue(a), HashValue(sameAsA));
    EXPECT_EQ(Compare(a, b), a.Get() < b.Get() ? -1 : 1);
    EXPECT_EQ(Compare(b, a), -Compare(a, b));
    // An empty pointer sorts before one that holds an object, and two empty ones are equal, so the
    // order also covers nulls.
    EXPECT_EQ(Compare(IndexPtr(), a), -1);
    EXPECT_EQ(Compare(a, IndexPtr()), 1);
    EXPECT_EQ(Compare(IndexPtr(), IndexPtr()), 0);
    EXPECT_TRUE(IndexPtr() < a);
}

TEST(IndexPointers, TentativeConversionsAnswerStrictOnesRaise)
{
    const auto index = NewTestIndex();
    const Holdwell::CoPtr<KelmarIdx::IIndex> asInterface(index);
    IndexPtr converted;
    EXPECT_EQ(Holdwell::TryQueryInterface(converted, asInterface), S_OK);
    EXPECT_EQ(converted.Get(), static_cast<KelmarIdxStream::Index*>(index.Get()));
    EXPECT_TRUE(Holdwell::Supports<KelmarIdxStream::Index>(asInterface));

    Holdwell::CoPtr<KelmarIdx::ISection> section;
    // A failed HRESULT is negative; the test asks for failure without fixing the code, and the
    // target must stay empty.
    EXPECT_LT(Holdwell::TryQueryInterface(section, converted), 0);
    EXPECT_TRUE(section.IsNull());
    EXPECT_FALSE(Holdwell::Supports<KelmarIdx::ISection>(converted));
    // The same cast written as a constructor has no result to return, so it raises, and the text
    // names both pointer types.
    EXPECT_EQ(RaisedText([&] { Holdwell::CoPtr<KelmarIdx::ISection> strict(converted); }),
              "Could not cast from Holdwell::CoPtr<KelmarIdxStream::Index> to "
              "Holdwell::CoPtr<KelmarIdx::ISection>\r\n\r\nFILE=Holdwell_CoPtr\r\nLINE=512");
    // The three are index, asInterface and converted. The refused casts and the Supports() queries
    // must have left no reference behind.
    EXPECT_EQ(index->GetRefCount(), 3);
}

// Keeps the ids in order of arrival, so a message sent twice would show as two entries.
class ClosedRecorder : public ZEPT::Notifications::Receiver
{
public:
    ~ClosedRecorder() override { UnlinkAllBroadcasters(); }
    mutable std::vector<int> ids;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override { ids.push_back(message.id); }
};

TEST(IndexClosedMessage, IsOneIdOfTheProcessThatRegisteredReceiversGet)
{
    EXPECT_GT(KelmarIdxStream::MID_KELMARIDXSTREAM_INDEX_CLOSED, 0);
    // A freshly generated id must not repeat the one already given to the closed message.
    EXPECT_NE(ZEPT::Notifications::GenerateMessageID(), KelmarIdxStream::MID_KELMARIDXSTREAM_INDEX_CLOSED);
    const auto index = NewTestIndex();
    ClosedRecorder linked;
    ClosedRecorder unlinked;
    index->RegisterReceiver_Changed(&linked, true);
    index->RegisterReceiver_Changed(&unlinked, true);
    // Passing false takes back the registration made on the line above, so this recorder must hear
    // nothing of the close.
    index->RegisterReceiver_Changed(&unlinked, false);
    index->Close();
    // Comparing the whole vector checks the count as well: one message, with this id.
    EXPECT_EQ(linked.ids, std::vector<int>{KelmarIdxStream::MID_KELMARIDXSTREAM_INDEX_CLOSED});
    EXPECT_TRUE(unlinked.ids.empty());
}

TEST(IndexStringTable, HoldsEveryTextInBothLanguages)
{
    using namespace KelmarIdxStream::Private;
    const struct
    {
        unsigned id;
        const char* english;
        // Umlauts and sharp s are single bytes written as hex escapes. An escape takes in every
        // hex digit that follows, so a literal must be split where the next letter is one, as
        // before "ende"; "\xFCssel" needs no split because s is not a hex digit.
        const char* german;
    } cases[] = {
        {IDS_UNKNOWN_USER, "Unknown user", "Unbekannter Benutzer"},
        {IDS_INDEX_EXISTS, "Index %s already exists", "Index %s existiert bereits"},
        {IDS_OPERATOR_IS_EXPECTED, "Operator expected", "Operator wird erwartet"},
        {IDS_STRING_TO_SECTION, "Error: the string cannot be converted to an index section.",
         "Fehler: Zeichenfolge kann nicht in Indexabschnitt umgewandelt werden."},
        {IDS_QLP_UNEXPECTED_CLOSING_PAR, "Unexpected closing parenthesis",
         "Unerwartete schlie\xDF"
         "ende Klammer"},
        {IDS_QLP_EXPRESSION_TOO_DEEP, "Expression is nested too deeply (more than %d levels)",
         "Ausdruck ist zu tief verschachtelt (mehr als %d Ebenen)"},
        {IDS_INDEX_SORT_DOC_KEYS, "Sorting document keys...", "Dokumentschl\xFCssel werden sortiert..."},
        {IDS_INDEX_SAVE_DOC_KEYS, "Saving document keys...", "Dokumentschl\xFCssel werden gespeichert..."},
        {IDS_INDEX_SORT_BLOCK_KEYS, "Sorting block keys...", "Blockschl\xFCssel werden sortiert..."},
        {IDS_INDEX_SAVE_BLOCK_KEYS, "Saving block keys...", "Blockschl\xFCssel werden gespeichert..."},
        {IDS_INDEX_SORT_DESCR, "Sorting descriptors...", "Deskriptoren werden sortiert..."},
        {IDS_INDEX_SAVE_DESCR, "Saving descriptors...", "Deskriptoren werden gespeichert..."},
        {IDS_INDEX_SORT_DESCR_BY_DOC, "Sorting descriptors by document info...",
         "Deskriptoren werden nach Dokumentinfo sortiert..."},
        {IDS_INDEX_SAVE_DESCR_BY_DOC, "Saving descriptors by document info...",
         "Deskriptoren werden nach Dokumentinfo gespeichert..."},
    };
    for (const bool german : {false, true}) {
        // Declared inside the loop, so each language gets its own registry, which is gone before
        // the next pass begins.
        platform::TemporaryRegistry registry;
        KelmarTest::SetResourceLanguage(german ? u"DEU" : u"ENU");
        // Texts are compared as stored, with placeholders such as %s and %d not yet filled in.
        for (const auto& c : cases)
            EXPECT_EQ(Text(LoadStringW(c.id, "IDS")), german ? c.german : c.english) << c.id;
        // Every id of the table has a text (none is defined for 1048).
        for (unsigned id = 1001; id <= 1067; ++id) {
            // The range spans 67 ids; leaving out one means 66 texts must be present in each
            // language.
            if (id != 1048) {
                EXPECT_FALSE(LoadStringW(id, "IDS").IsEmpty()) << id;
            }
        }
    }
    // Loading an id without a text raises an error instead of returning an empty string, and the
    // message contains the name passed as second argument.
    EXPECT_NE(RaisedText([] { LoadStringW(1048, "IDS_NONE"); }).find("IDS_NONE"), std::string::npos);
}

} // namespace
} // namespace KelmarIdxStreamTest
