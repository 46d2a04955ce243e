/*
 * Checks how an ownership history records changes of owner, writes itself as XML and copies
 * itself. Changes are stamped with the library's clock, which FixedClock redirects to g_Now, so a
 * test sets g_Now before each step whose time matters. Item turns an entry into one line of text,
 * in which an end of 0 means the entry is still open. The XML is compared literally and then
 * parsed by libxml2 as an independent reader.
 */
#include <kelmardoc_clock.h>
#include <kelmardoc_documentownershiphistory.h>
#include <kelmardoc_xmldatetime.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>

namespace {

using namespace KelmarDoc;

using UserID = KelmarUser::UserID;

// Times all fall in March 2024 with zero seconds, so a later day is always a later time.
Chronel::DateTime At(int day, int hour, int minute)
{
    Chronel::DateTime time;
    time.Combine(2024, 3, day, hour, minute, 0, 0);
    return time;
}

// Read anew at each call of the clock, so assigning it moves the time at once.
Chronel::DateTime g_Now;

Chronel::DateTime FixedNow()
{
    return g_Now;
}

// The library's clock for the life of a scope.
class FixedClock
{
public:
    // The setter returns the function it replaces, which the destructor puts back, also when an
    // ASSERT leaves the test early. A copy would put it back twice, so copying is ruled out.
    FixedClock() : m_Previous(SetCurrentDateTimeFunction(&FixedNow)) {}
    ~FixedClock() { SetCurrentDateTimeFunction(m_Previous); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    CurrentDateTimeFunction m_Previous;
};

UserID User(const char16_t* id)
{
    return UserID(Textura::StringT<char16_t>(id));
}

// Gives "owner start end" with the times as raw tick values. The owner is narrowed character by
// character, which works for plain ASCII ids such as the ones used here.
std::string Item(const OwnershipHistory& history, int index)
{
    const OwnershipHistoryItemPtrC item = history.GetItem(index);
    const std::u16string owner = KelmarTest::Wide(item->GetOwnerID().Get());
    return std::string(owner.begin(), owner.end()) + " " + std::to_string(item->GetStartDate().GetValue()) +
           " " + std::to_string(item->GetEndDate().GetValue());
}

TEST(OwnershipHistory, RecordsEachChangeOfOwnerAtTheLibrarysClock)
{
    const FixedClock clock;
    const auto t0 = At(1, 9, 0);
    const auto t1 = At(2, 9, 0);
    const auto t2 = At(3, 9, 0);
    const auto ticks = [](const Chronel::DateTime& t) { return std::to_string(t.GetValue()); };
    OwnershipHistory history;
    g_Now = t0;
    history.RecordOwnershipChange(User(u"A"));
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_EQ(Item(history, 0), "A " + ticks(t0) + " 0");

    g_Now = t1;
    history.RecordOwnershipChange(User(u"B")); // A closes when B opens
    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_EQ(Item(history, 0), "A " + ticks(t0) + " " + ticks(t1));
    EXPECT_EQ(Item(history, 1), "B " + ticks(t1) + " 0");

    // Closes B's entry by hand so that the next call meets a closed last entry of the same owner.
    history.GetItem(1)->SetEndDate(t1);
    g_Now = t2;
    history.RecordOwnershipChange(User(u"B")); // the same owner: reopened, nothing added
    ASSERT_EQ(history.GetCount(), 2);
    // The end is cleared but the start stays t1; the reopening at t2 leaves no trace.
    EXPECT_EQ(Item(history, 1), "B " + ticks(t1) + " 0");

    history.GetItem(1)->SetEndDate(t1);
    history.RecordOwnershipChange(User(u"C")); // a closed last item keeps its end
    ASSERT_EQ(history.GetCount(), 3);
    // C starts at t2, yet B keeps the end t1 it already had; only an open entry is closed by its
    // successor.
    EXPECT_EQ(Item(history, 1), "B " + ticks(t1) + " " + ticks(t1));
    EXPECT_EQ(Item(history, 2), "C " + ticks(t2) + " 0");

    EXPECT_NE(KelmarTest::RaisedText([&] {
                  history.RecordOwnershipChange(User(u""));
              }).find("!::IsEmpty(newOwnerID)"),
              std::string::npos);
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  // Three entries give the indexes 0 to 2, so 3 is the first one out of range.
                  history.GetItem(3);
              }).find("index >=0 && index < m_HistoryItems.Count()"),
              std::string::npos);
}

TEST(OwnershipHistory, WritesItsElementsAndLibxml2ReadsThem)
{
    // The locale is fixed so that the expected date text does not hang on the machine's settings.
    const KelmarTest::PinnedLocale locale(1031);
    OwnershipHistory history;
    history.AddItem(User(u"A"), At(1, 9, 30), At(2, 10, 0));
    // A default end time marks an open entry, which is written without an End attribute.
    history.AddItem(User(u"B"), At(2, 10, 0), Chronel::DateTime());
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        // The inner scope ends the writer before its text is read from memory.
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        stream.SetIgnoreIndents(true);
        history.WriteTo(stream);
    }
    const std::string xml = KelmarTest::Narrow(memory->GetString());
    // One item a line (the writer's layout), no indentation.
    EXPECT_EQ(xml, "<kx:OwnerHistory>\r\n<kx:OwnerHistoryItem OwnerID=\"A\" Start=\"01.03.2024 09:30:00\" "
                   "End=\"02.03.2024 10:00:00\"/>\r\n<kx:OwnerHistoryItem OwnerID=\"B\" Start=\"02.03.2024 "
                   "10:00:00\"/>\r\n</kx:OwnerHistory>");
    EXPECT_EQ(KelmarTest::Wide(FormatXMLDateTime(At(1, 9, 30))), u"01.03.2024 09:30:00");

    // [outside reference] libxml2 reads the elements once the prefix is declared.
    const std::string document =
        "<root xmlns:kx=\"http://kelmar.org/Kelmar/DocService/XMLSchema\">" + xml + "</root>";
    // The parser may not use the network and keeps quiet about errors; a failure shows as a null
    // document.
    xmlDocPtr parsed = xmlReadMemory(document.c_str(), static_cast<int>(document.size()), "history.xml",
                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(parsed, nullptr);
    // The list follows the root tag without a blank between, so the first child is the element
    // itself and not a text node.
    const xmlNode* list = xmlDocGetRootElement(parsed)->children;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(list->name), "OwnerHistory");
    int items = 0;
    // The line breaks between the items are text nodes: the list has five children, of which two
    // are elements.
    for (const xmlNode* item = list->children; item; item = item->next)
        items += item->type == XML_ELEMENT_NODE;
    EXPECT_EQ(items, 2);
    xmlFreeDoc(parsed);

    OwnershipHistory empty;
    const auto memory2 = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory2), false);
        stream.SetIgnoreIndents(true);
        empty.WriteTo(stream);
    }
    // Without entries a single self-closing element is left, with no line break inside.
    EXPECT_EQ(KelmarTest::Narrow(memory2->GetString()), "<kx:OwnerHistory/>");
}

TEST(OwnershipHistory, ACopyIsIndependentOfItsSource)
{
    OwnershipHistory source;
    source.AddItem(User(u"A"), At(1, 9, 0), Chronel::DateTime());
    // The copy has items of its own: renaming its first owner to Z leaves A in the source.
    OwnershipHistory copy(source);
    copy.GetItem(0)->SetOwnerID(User(u"Z"));
    copy.AddItem(User(u"B"), At(2, 9, 0), Chronel::DateTime());
    EXPECT_EQ(source.GetCount(), 1);
    EXPECT_EQ(KelmarTest::Wide(source.GetItem(0)->GetOwnerID().Get()), u"A");
    // The shared form of AddItem keeps the item itself.
    const OwnershipHistoryItemPtr shared(
        new OwnershipHistoryItem(User(u"S"), At(3, 9, 0), Chronel::DateTime()));
    // Here the history holds the very object passed in, so a later change through the caller's
    // pointer shows in the history.
    source.AddItem(shared);
    shared->SetOwnerID(User(u"T"));
    EXPECT_EQ(KelmarTest::Wide(source.GetItem(1)->GetOwnerID().Get()), u"T");
    // The result is the sign of the comparison: 1 March lies before 3 March, so -1, and 1 the
    // other way round.
    EXPECT_EQ(source.GetItem(0)->CompareStartDate(*shared), -1);
    EXPECT_EQ(shared->CompareStartDate(*source.GetItem(0)), 1);
}

} // namespace
