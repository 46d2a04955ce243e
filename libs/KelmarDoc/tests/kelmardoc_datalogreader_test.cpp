/*
 * Writes journals to files, has the data log reader read them and compares the calls it makes on
 * its events object with an expected list. RecordingEvents turns the callbacks into text lines,
 * apart from the progress and session calls, so a test can compare a whole reading, order and
 * error positions included, in one step. The fixture attaches one such object to one reader, and
 * its Read writes the text, clears the lines and returns those of this reading. Many journals are
 * spelled out by hand to bring in odd or damaged input; others come from the journal writer, and
 * saved documents are then compared through their XML text.
 */
#include "kelmardoc_DataLogSupport.h"

#include <kelmardoc_xmldocwriter.h>

#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>

#include <fcntl.h>
#include <unistd.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
namespace fs = std::filesystem;

// The document as the document writer writes it, without content information.
std::string DocumentText(const DocumentPtrC& document)
{
    // Documents are compared through this text, because the one the reader builds and the one that
    // was saved are different objects even when their content is the same.
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
    writer->m_bWriteContentInfo = false;
    writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), document);
    return Text(text->GetString());
}

// The filter's XML on one line.
std::string FilterText(const Askwell::IFilter& filter)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    {
        // The inner block ends the XML writer before the text is fetched, so anything it writes on
        // its destruction is included.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), false);
        filter.WriteToXML(xml);
    }
    std::string all = Text(text->GetString());
    // The search starts over after each removal and ends because every pass shortens the text.
    // Only the line breaks go; the indentation stays, which is why expected filters have two
    // spaces in front of each Param.
    for (std::size_t at; (at = all.find("\r\n")) != std::string::npos;)
        all.erase(at, 2);
    return all;
}

// The text of an event: ASCII as it stands, every other unit as <U+XXXX>.
std::string Shown(const String& text)
{
    std::string shown;
    // Works on UTF-16 units, not characters: a letter beyond the 16-bit range takes two of them,
    // so U+1D11E is shown as D834 and DD1E, while ü is the single unit 00FC.
    for (const char16_t unit : KelmarTest::Wide(text)) {
        if (unit < 0x80) {
            shown += static_cast<char>(unit);
            continue;
        }
        // Four hex digits hold any 16-bit unit, so the code takes eight characters and a closing
        // null.
        char code[16];
        std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(unit));
        shown += code;
    }
    return shown;
}

// Records every event as a line; hands out the session it is given.
class RecordingEvents : public Holdwell::UnknownImplBase, public IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter) override
    {
        std::string line = "ChangeDocumentStatus " + Shown(range.GetMinKey().GetText()) + ".." +
                           Shown(range.GetMaxKey().GetText()) + " " + Text(EnumToStringA(status)) +
                           (forcedChange ? " forced" : "");
        // A status change may come without a filter, so the pointer is tested before it is
        // dereferenced; the line then ends after the status or after "forced".
        if (!filter.IsNull())
            line += " " + FilterText(*filter);
        log.push_back(line);
    }
    void DeleteDocument(const KelmarDef::DocKey& docKey) override
    {
        log.push_back("DeleteDocument " + Shown(docKey.GetText()));
    }
    void Error(int line, int position, const String& message) override
    {
        log.push_back("Error " + std::to_string(line) + ":" + std::to_string(position) + " " +
                      Shown(message));
    }
    // An empty pointer here makes the reader refuse saves and locks, while deletions are still
    // read.
    SessionPtr GetSession() override { return session; }
    // Progress calls are counted and not logged, as their number is no part of the expected lines;
    // one test only asks for more than none.
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override { ++progress; }
    void SaveDocument(PersistentDocumentPtr document, EnumLockState lockState,
                      const String& lockUserID) override
    {
        // An empty user ID leaves the line ending in a space, as in "SaveDocument BESTAND 00000002
        // lsFree ", and the expected lines must have that space too.
        log.push_back("SaveDocument " + Shown(document->GetKey().GetText()) + " " +
                      Text(EnumToStringA(lockState)) + " " + Shown(lockUserID));
        // Kept beside the line so that a test can compare the content. The list grows over several
        // readings unless the test empties it.
        documents.push_back(document);
    }
    void SetDocumentLock(const KelmarDef::DocKey& docKey, EnumLockState lockState,
                         const String& lockUserID) override
    {
        log.push_back("SetDocumentLock " + Shown(docKey.GetText()) + " " + Text(EnumToStringA(lockState)) +
                      " " + Shown(lockUserID));
    }
    void SetTimestamp(const Chronel::DateTime& timestamp) override
    {
        // The bare number is logged and not a formatted date, so stamps such as 77 or -5 can be
        // compared as they were read.
        log.push_back("SetTimestamp " + std::to_string(timestamp.GetValue()));
    }
    void VerifyConnectionDef(const String& connectionDefName) override
    {
        // Logged before the abort, so that the line shows how far the reading got.
        log.push_back("VerifyConnectionDef " + Shown(connectionDefName));
        if (abortInVerify)
            Faulter::Abort();
    }
    void Warning(int line, int position, const String& message) override
    {
        log.push_back("Warning " + std::to_string(line) + ":" + std::to_string(position) + " " +
                      Shown(message));
    }

    SessionPtr session;
    Log log;
    std::vector<PersistentDocumentPtr> documents;
    int progress = 0;
    bool abortInVerify = false;

protected:
    // For an interface that is not answered, the result pointer is set to null before the failure
    // is returned, as COM asks.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataLog ConnectionDef=\"Archiv\">\r\n";
// The number is the one kMidnight2000 holds, as the expected events use either for it. The text is
// 30 characters long and the error columns rely on that: a deletion with it and a 16-character key
// ends its attributes at column 72.
const std::string kStamp = "Timestamp=\"125911584000000000\"";

// One reader and one events object serve a whole test, so whatever a reading leaves behind meets
// the next one. While the events are attached, errors in a journal arrive as log lines and Read
// returns normally.
class DataLogReaderFixture : public DataLogFixture
{
protected:
    DataLogReaderFixture()
        : events(new Holdwell::UnknownImplT<RecordingEvents>), reader(CreateDataLogReader())
    {
        // The events hand out the base fixture's session, without which saves and locks would be
        // refused.
        events->session = SessionPtr(session);
        // The second argument true attaches the events; false detaches them.
        reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(events), true);
    }

    // Reads the journal text and answers the events.
    Log Read(const std::string& text, const std::string& leaf = "read.xml")
    {
        // Written anew under the same name unless a test gives another, so a journal that the
        // writer made under its own name is left alone.
        KelmarTest::WriteFile(PathOf(leaf), text);
        // Only the lines are emptied; the documents, the progress count, the session and the abort
        // switch carry over to the next reading.
        events->log.clear();
        reader->Read(NameOf(PathOf(leaf)));
        return events->log;
    }

    const Holdwell::CoPtr<RecordingEvents> events;
    const Holdwell::CoPtr<IDataLogReader> reader;
};

} // namespace

// Writes the four kinds of entry, a save twice, and reads them back. The events must come in file
// order, with a time stamp ahead of each entry.
TEST_F(DataLogReaderFixture, AJournalOfTheWriterReadsBackEntryByEntry)
{
    const PersistentDocumentPtr first = NewFonds(1, u"Bestand <A> & \"B\"");
    const PersistentDocumentPtr second = NewFonds(2, u"Bestand B");
    {
        // The block drops the writer before the file is read. A journal without its closing tag
        // would add an error about a premature end to the log.
        const auto writer = Writer("journal.xml");
        writer->SaveDocument(PersistentDocumentPtrC(first), lsReadOnly, String(u"anna"));
        writer->DeleteDocument(FondsKey(3));
        writer->SetDocumentLock(FondsKey(4), lsNoReadWrite, String(u"bert"));
        const Holdwell::CoPtr<Askwell::ParametrizedFilter> filter =
            Askwell::ParametrizedFilter::Create(u"DOCKEY>=? AND DOCKEY<=?");
        filter->AddParam(Askwell::QueryParam(u"DOCKEY1", "String", u"BESTAND 00000001"));
        filter->AddParam(Askwell::QueryParam(u"DOCKEY2", "String", u"BESTAND 00000009"));
        writer->ChangeDocumentStatus(
            KeyRange(KelmarDef::BlockKey(FondsKey(1).GetText()), KelmarDef::BlockKey(FondsKey(9).GetText())),
            dsReviewed, true, Holdwell::CoPtrC<Askwell::IFilter>(filter));
        writer->SaveDocument(PersistentDocumentPtrC(second), lsFree, String());
    }
    int made = 0;
    // Counts the documents the store creates during the reading. Two saves must give two
    // creations, so a document handed to the events is not filled again for the next entry.
    Store().onCreate = [&](const PersistentDocumentPtr&) { ++made; };
    events->log.clear();
    reader->Read(NameOf(PathOf("journal.xml")));
    const std::string stamp = "SetTimestamp " + kMidnight2000;
    // The filter arrives as an object and is written out again by FilterText, hence the escaped
    // comparison signs and the parameters in the order they were added.
    EXPECT_EQ(events->log,
              (Log{"VerifyConnectionDef Archiv", stamp, "SaveDocument BESTAND 00000001 lsReadOnly anna",
                   stamp, "DeleteDocument BESTAND 00000003", stamp,
                   "SetDocumentLock BESTAND 00000004 lsNoReadWrite bert", stamp,
                   "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000009 dsReviewed forced "
                   "<Filter SQL=\"DOCKEY&gt;=? AND DOCKEY&lt;=?\">  <Param Name=\"DOCKEY1\" "
                   "Type=\"String\" Value=\"BESTAND 00000001\"/>  <Param Name=\"DOCKEY2\" "
                   "Type=\"String\" Value=\"BESTAND 00000009\"/></Filter>",
                   stamp, "SaveDocument BESTAND 00000002 lsFree "}));
    ASSERT_EQ(events->documents.size(), 2u);
    EXPECT_EQ(made, 2);
    EXPECT_NE(events->documents[0].Get(), events->documents[1].Get());
    EXPECT_EQ(DocumentText(DocumentPtrC(events->documents[0])), DocumentText(DocumentPtrC(first)));
    EXPECT_EQ(DocumentText(DocumentPtrC(events->documents[1])), DocumentText(DocumentPtrC(second)));
    EXPECT_GT(events->progress, 0);

    // A journal with the header only.
    Writer("empty.xml");
    events->log.clear();
    reader->Read(NameOf(PathOf("empty.xml")));
    // Neither an error nor a time stamp: a journal that ends right after its header is complete.
    EXPECT_EQ(events->log, (Log{"VerifyConnectionDef Archiv"}));
}

TEST_F(DataLogReaderFixture, EachEntryIsReadByItsRules)
{
    struct Row
    {
        const char* name;
        std::string body; // between the header and the closing tag
        // The order of the lines also fixes the order of the checks. Unknown or missing
        // attributes, an unreadable time stamp and a bad ForcedChange are refused before the time
        // stamp is reported. A bad LockState and a missing key range are found after it, so
        // SetTimestamp stands ahead of those errors. The missing key range shows only at the end
        // tag, which ends at column 91, hence 3:92.
        Log events;       // after VerifyConnectionDef
    };
    const std::string keyRange = "<KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000002\"/>";
    // A correct deletion set behind a faulty entry. Its events show that the error cost one entry
    // and that reading went on with the next.
    const std::string after = "<DeleteDocument " + kStamp + " DocKey=\"BESTAND 00000009\"/>";
    const Log next = {"SetTimestamp " + kMidnight2000, "DeleteDocument BESTAND 00000009"};
    // Adds the events of that deletion to the lines given, for rows whose body ends with it. The
    // list is taken by value, so it can be extended and returned.
    const auto then = [&](Log log) {
        log.insert(log.end(), next.begin(), next.end());
        return log;
    };
    // Names are compared exactly, so LSFREE and dockey are refused, while the value " yes" passes
    // with a space in front. Surplus attributes are ignored on KeyRange and Param but make the
    // reader refuse an entry. Of two key ranges the later one counts. A refused element is passed
    // over with its children, so a deletion inside it yields no event. Time stamps may have spaces
    // in front and text behind, and 10r77 is read as 77 in radix 10.
    const Row rows[] = {
        {"missing time stamp", "<DeleteDocument DocKey=\"BESTAND 00000001\"/>" + after,
         then({"Error 3:42 Missing attribute 'Timestamp' for element 'DeleteDocument'."})},
        {"time stamp with spaces and text after it",
         "<DeleteDocument Timestamp=\"  125911584010000000xyz\" DocKey=\"BESTAND 00000001\"/>",
         {"SetTimestamp 125911584010000000", "DeleteDocument BESTAND 00000001"}},
        // Digits alone up to 18 are read directly; longer ones, signs and radix forms
        // go through the integer reading, which gives the same for digits.
        {"time stamp of digits with leading zeros",
         "<DeleteDocument Timestamp=\"000125911584010000\" DocKey=\"BESTAND 00000001\"/>",
         {"SetTimestamp 125911584010000", "DeleteDocument BESTAND 00000001"}},
        {"time stamp of 19 digits",
         "<DeleteDocument Timestamp=\"0125911584010000000\" DocKey=\"BESTAND 00000001\"/>",
         {"SetTimestamp 125911584010000000", "DeleteDocument BESTAND 00000001"}},
        {"time stamp with a radix",
         "<DeleteDocument Timestamp=\"10r77\" DocKey=\"BESTAND 00000001\"/>",
         {"SetTimestamp 77", "DeleteDocument BESTAND 00000001"}},
        {"time stamp of one digit",
         "<DeleteDocument Timestamp=\"0\" DocKey=\"BESTAND 00000001\"/>",
         {"SetTimestamp 0", "DeleteDocument BESTAND 00000001"}},
        {"time stamp no number", "<DeleteDocument Timestamp=\"abc\" DocKey=\"BESTAND 00000001\"/>" + after,
         then({"Error 3:58 Attribute 'Timestamp' of element 'DeleteDocument' may not have value 'abc'."})},
        {"lock state in other case",
         "<SetDocumentLock " + kStamp + " DocKey=\"BESTAND 00000001\" LockState=\"LSFREE\"/>" + after,
         then(
             {"SetTimestamp " + kMidnight2000,
              "Error 3:93 Attribute 'LockState' of element 'SetDocumentLock' may not have value 'LSFREE'."})},
        {"forced change \" yes\"",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\" ForcedChange=\" yes\">" + keyRange +
             "</ChangeDocumentStatus>",
         {"SetTimestamp " + kMidnight2000,
          "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000002 dsNew forced"}},
        {"forced change N",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\" ForcedChange=\"N\">" + keyRange +
             "</ChangeDocumentStatus>",
         {"SetTimestamp " + kMidnight2000, "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000002 dsNew"}},
        {"forced change 0",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\" ForcedChange=\"0\">" + keyRange +
             "</ChangeDocumentStatus>",
         {"SetTimestamp " + kMidnight2000, "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000002 dsNew"}},
        {"forced change maybe",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\" ForcedChange=\"maybe\">" + keyRange +
             "</ChangeDocumentStatus>" + after,
         then({"Error 3:89 Attribute 'ForcedChange' of element 'ChangeDocumentStatus' may not have value "
               "'maybe'."})},
        {"extra attributes on KeyRange and Param",
         "<ChangeDocumentStatus " + kStamp +
             " Status=\"dsUpdated\"><KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000002\" "
             "X=\"1\"/>"
             "<Filter SQL=\"A=?\"><Param Name=\"A\" Type=\"Integer\" Value=\"5\" X=\"1\"/></Filter>"
             "</ChangeDocumentStatus>",
         {"SetTimestamp " + kMidnight2000,
          "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000002 dsUpdated <Filter SQL=\"A=?\">  <Param "
          "Name=\"A\" Type=\"Integer\" Value=\"5\"/></Filter>"}},
        {"extra attribute on DeleteDocument",
         "<DeleteDocument " + kStamp + " DocKey=\"BESTAND 00000001\" X=\"1\"/>" + after,
         then({"Error 3:79 Unrecognized attribute 'X' of 'DeleteDocument' element."})},
        {"two key ranges",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\">" + keyRange +
             "<KeyRange MinKey=\"BESTAND 00000005\" MaxKey=\"BESTAND 00000006\"/>"
             "</ChangeDocumentStatus>",
         {"SetTimestamp " + kMidnight2000, "ChangeDocumentStatus BESTAND 00000005..BESTAND 00000006 dsNew"}},
        {"status change without key range",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\"></ChangeDocumentStatus>" + after,
         then({"SetTimestamp " + kMidnight2000,
               "Error 3:92 Attempt to dereference null pointer Holdwell::RefPtr<KelmarDoc::KeyRange>."})},
        {"a second DataLog", "<DataLog ConnectionDef=\"B\">" + after + "</DataLog>" + after,
         then({"Error 3:27 Element 'DataLog' must be a root element."})},
        {"an unknown element, skipped whole",
         "<Unknown><DeleteDocument " + kStamp +
             " DocKey=\"BESTAND 00000001\"/>"
             "</Unknown>" +
             after,
         then({"Error 3:9 Unrecognized element 'Unknown'."})},
        {"a saved document with a bad lock state, skipped whole",
         "<SaveDocument " + kStamp +
             " LockState=\"locked\"><kx:Document xmlns:kx=\"x\" DocKey=\"BESTAND 00000001\">"
             "<kx:Block Type=\"BESTAND\"><kx:Field Type=\"KEY\" "
             "Value=\"1\"/></kx:Block></kx:Document></SaveDocument>" +
             after,
         then({"SetTimestamp " + kMidnight2000,
               "Error 3:64 Attribute 'LockState' of element 'SaveDocument' may not have value 'locked'."})},
        // Each attribute is taken by its exact name; the first of another name is
        // the one refused, before any missing one is looked for.
        {"two unknown attributes, the first reported",
         "<DeleteDocument Y=\"2\" " + kStamp + " DocKey=\"BESTAND 00000001\" X=\"1\"/>" + after,
         then({"Error 3:85 Unrecognized attribute 'Y' of 'DeleteDocument' element."})},
        {"namespace declarations are no attributes",
         "<SetDocumentLock xmlns=\"urn:a\" xmlns:k=\"urn:b\" " + kStamp +
             " DocKey=\"BESTAND 00000001\" LockState=\"lsFree\"/>",
         {"SetTimestamp " + kMidnight2000, "SetDocumentLock BESTAND 00000001 lsFree "}},
        {"an attribute of another entry",
         "<ChangeDocumentStatus " + kStamp + " Status=\"dsNew\" DocKey=\"BESTAND 00000001\">" + keyRange +
             "</ChangeDocumentStatus>" + after,
         then({"Error 3:94 Unrecognized attribute 'DocKey' of 'ChangeDocumentStatus' element."})},
        {"a name in other case", "<DeleteDocument " + kStamp + " dockey=\"BESTAND 00000001\"/>" + after,
         then({"Error 3:73 Unrecognized attribute 'dockey' of 'DeleteDocument' element."})},
        {"a prefixed name",
         "<DeleteDocument xmlns:k=\"urn:k\" k:DocKey=\"BESTAND 00000002\" " + kStamp +
             " DocKey=\"BESTAND 00000001\"/>" + after,
         then({"Error 3:117 Unrecognized attribute 'k:DocKey' of 'DeleteDocument' element."})},
        {"an unknown attribute before a missing one",
         "<SetDocumentLock " + kStamp + " LockState=\"lsFree\" Z=\"1\"/>" + after,
         then({"Error 3:73 Unrecognized attribute 'Z' of 'SetDocumentLock' element."})},
        {"a missing lock key", "<SetDocumentLock " + kStamp + " LockState=\"lsFree\"/>" + after,
         then({"Error 3:67 Missing attribute 'DocKey' for element 'SetDocumentLock'."})},
    };
    // One reader takes the rows in turn, so an entry refused in one row must not affect the next.
    // The row's name marks a failure.
    for (const Row& row : rows) {
        Log expected = {"VerifyConnectionDef Archiv"};
        expected.insert(expected.end(), row.events.begin(), row.events.end());
        EXPECT_EQ(Read(kHeader + row.body + "\r\n</DataLog>"), expected) << row.name;
    }

    // An entry outside the root, and its document, make one report.
    EXPECT_EQ(Read("<SaveDocument " + kStamp +
                   " LockState=\"lsFree\"><kx:Document xmlns:kx=\"x\" DocKey=\"B\">"
                   "<kx:Block/></kx:Document></SaveDocument>"),
              (Log{"Error 1:64 'SaveDocument' element must have parent element of type 'DataLog'."}));
}

// Names and values beyond ASCII, references, empty and long values, and the errors of
// damaged journals with their positions: each row's events are those the reader gave
// when it read every start tag as UTF-16 text.
TEST_F(DataLogReaderFixture, ValuesReferencesAndErrorsReachTheEventsAsWritten)
{
    struct Row
    {
        const char* name;
        // The whole file, not just the part behind the header as in the test above, because some
        // rows change or damage the root or the end.
        std::string journal;
        // Lists every line, as a journal with a wrong root or without a connection gives no
        // VerifyConnectionDef. Two kinds of error differ in what follows them: an entry that
        // breaks the journal's rules is dropped and the next one is read, while text that is not
        // well-formed XML ends the reading, so the deletion of B behind a mismatched end tag or an
        // undefined entity leaves no line.
        Log events;
    };
    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const std::string keyRange = "<KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000002\"/>";
    // One byte a letter, the counterpart to the two-byte letters below; it must come back
    // unshortened.
    const std::string longUser(20000, 'u');
    // Builds the expected text of long values: Shown turns one ü into eight characters, so 6000 of
    // them make 48000.
    const auto Repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    };
    // 6000 letters are 12000 bytes in the file but 6000 units in the events. The text serves as
    // key and as user ID in one entry: the key is cut to 48 units, the user ID stays whole.
    const std::string longWide = [] {
        std::string text;
        for (int i = 0; i < 6000; ++i)
            text += "\xC3\xBC"; // ü
        return text;
    }();
    // Keys come back in full form: A gets seven spaces and eight zeros, BÄSTAND one space and the
    // zeros, while an empty key stays empty. References give the same text as the letters
    // themselves, also within a state name such as lsReadOnly. An empty value is refused as time
    // stamp, LockState or ForcedChange but accepted as connection, key or user ID. A stamp beyond
    // 64 bits keeps the remainder: 99999999999999999999 less five times 2^64 is
    // 7766279631452241919.
    const Row rows[] = {
        {"a connection of references and letters beyond ASCII",
         open + "<DataLog ConnectionDef=\"\xC3\x84rchiv &amp; &#x1D11E;&#228;\"></DataLog>",
         {"VerifyConnectionDef <U+00C4>rchiv & <U+D834><U+DD1E><U+00E4>"}},
        {"an empty connection", open + "<DataLog ConnectionDef=\"\"/>", {"VerifyConnectionDef "}},
        {"a lock of references and letters beyond ASCII",
         kHeader +
             "<SetDocumentLock Timestamp=\"&#x31;25911584000000000\" DocKey=\"B&#xC4;STAND\" "
             "LockState=\"ls&#x52;eadOnly\" LockUserID=\"J&#xFC;rgen &lt;&amp;&gt; \xC3\x9Cnal\"/>"
             "<SetDocumentLock " +
             kStamp +
             " DocKey=\"B\xC3\x84STAND 0000000&#x31;\" "
             "LockState=\"ls&#x52;eadOnly\" LockUserID=\"J&#xFC;rgen &lt;&amp;&gt; \xC3\x9Cnal "
             "\xE2\x82\xAC\xF0\x9D\x84\x9E\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000",
          "SetDocumentLock B<U+00C4>STAND 00000000 lsReadOnly J<U+00FC>rgen <&> <U+00DC>nal",
          "SetTimestamp 125911584000000000",
          "SetDocumentLock B<U+00C4>STAND 00000001 lsReadOnly J<U+00FC>rgen <&> <U+00DC>nal "
          "<U+20AC><U+D834><U+DD1E>"}},
        {"empty values",
         kHeader + "<SetDocumentLock " + kStamp +
             " DocKey=\"\" LockState=\"lsFree\" "
             "LockUserID=\"\"/><DeleteDocument " +
             kStamp +
             " DocKey=\"\"/>"
             "<DeleteDocument Timestamp=\"\" DocKey=\"A\"/>"
             "<SetDocumentLock " +
             kStamp +
             " DocKey=\"A\" LockState=\"\"/>"
             "<ChangeDocumentStatus " +
             kStamp + " Status=\"dsNew\" ForcedChange=\"\">" + keyRange +
             "</ChangeDocumentStatus>"
             "<ChangeDocumentStatus " +
             kStamp +
             " Status=\"dsNew\">"
             "<KeyRange MinKey=\"\" MaxKey=\"\"/><Filter SQL=\"\"><Param Type=\"\" "
             "Name=\"\" Value=\"\"/></Filter></ChangeDocumentStatus></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000", "SetDocumentLock  lsFree ",
          "SetTimestamp 125911584000000000", "DeleteDocument ",
          "Error 3:190 Attribute 'Timestamp' of element 'DeleteDocument' may not have value ''.",
          "SetTimestamp 125911584000000000",
          "Error 3:263 Attribute 'LockState' of element 'SetDocumentLock' may not have value ''.",
          "Error 3:348 Attribute 'ForcedChange' of element 'ChangeDocumentStatus' may not have value ''.",
          "SetTimestamp 125911584000000000",
          "Error 3:580 Function QueryParam::CreateValue could not interpret datatype ",
          "ChangeDocumentStatus .. dsNew <Filter SQL=\"\"/>"}},
        {"long values",
         kHeader + "<SetDocumentLock " + kStamp +
             " DocKey=\"A\" LockState=\"lsFree\" "
             "LockUserID=\"" +
             longUser + "\"/><SetDocumentLock " + kStamp + " DocKey=\"" + longWide +
             "\" LockState=\"lsFree\" LockUserID=\"" + longWide + "\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000",
          "SetDocumentLock A       00000000 lsFree " + longUser, "SetTimestamp 125911584000000000",
          "SetDocumentLock " + Repeated("<U+00FC>", 48) + " lsFree " + Repeated("<U+00FC>", 6000)}},
        {"time stamps of other digits and signs",
         kHeader + "<DeleteDocument Timestamp=\"\xEF\xBC\x91\xEF\xBC\x92\" DocKey=\"A\"/>"
                   "<DeleteDocument Timestamp=\"-5\" DocKey=\"A\"/>"
                   "<DeleteDocument Timestamp=\"+7\" DocKey=\"A\"/>"
                   "<DeleteDocument Timestamp=\"\xC3\xA4\" DocKey=\"A\"/>"
                   "<DeleteDocument Timestamp=\"99999999999999999999\" DocKey=\"A\"/></DataLog>",
         {"VerifyConnectionDef Archiv",
          "Error 3:42 Attribute 'Timestamp' of element 'DeleteDocument' may not have value '?"
          "?'.",
          "SetTimestamp -5", "DeleteDocument A       00000000",
          "Error 3:128 Attribute 'Timestamp' of element 'DeleteDocument' may not have value '+7'.",
          "Error 3:170 Attribute 'Timestamp' of element 'DeleteDocument' may not have value '<U+00E4>'.",
          "SetTimestamp 7766279631452241919", "DeleteDocument A       00000000"}},
        {"a status change of references and letters beyond ASCII",
         kHeader + "<ChangeDocumentStatus " + kStamp +
             " Status=\"ds&#x52;eviewed\" ForcedChange=\"&#x59;\">"
             "<KeyRange MinKey=\"B\xC3\x84STAND 00000001\" MaxKey=\"B&#xC4;STAND 0000000&#x32;\" "
             "Other=\"\xC3\xBC\"/>"
             "<Filter SQL=\"TITEL=? AND &quot;\xC3\x84&quot;&lt;&gt;?\"><Param Name=\"T\xC3\x84\" "
             "Type=\"String\" Value=\"&#xFC;ber &amp; \xE2\x82\xAC\"/><Param Type=\"Integer\" "
             "Value=\"&#x35;\"/></Filter></ChangeDocumentStatus></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000",
          "ChangeDocumentStatus B<U+00C4>STAND 00000001..B<U+00C4>STAND 00000002 dsReviewed forced <Filter "
          "SQL=\"TITEL=? AND &quot;\xC3\x84&quot;&lt;&gt;?\">  <Param Name=\"T\xC3\x84\" Type=\"String\" "
          "Value=\"\xC3\xBC"
          "ber &amp; \xE2\x82\xAC\"/>  <Param Name=\"\" Type=\"Integer\" Value=\"5\"/></Filter>"}},
        {"names beyond ASCII",
         kHeader +
             "<\xC3\x9C"
             "bersicht a=\"1\"><DeleteDocument " +
             kStamp +
             " DocKey=\"A\"/></\xC3\x9C"
             "bersicht><DeleteDocument " +
             kStamp +
             " DocKey=\"A\" \xC3\xA4=\"&#x31;\"/>"
             "<DeleteDocument " +
             kStamp + " DocKey=\"B\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "Error 3:17 Unrecognized element '<U+00DC>bersicht'.",
          "Error 3:158 Unrecognized attribute '<U+00E4>' of 'DeleteDocument' element.",
          "SetTimestamp 125911584000000000", "DeleteDocument B       00000000"}},
        {"a journal element with a prefix",
         kHeader + "<k:DeleteDocument xmlns:k=\"urn:k\" " + kStamp +
             " DocKey=\"A\"/>"
             "<DeleteDocument xmlns=\"urn:d\" " +
             kStamp + " DocKey=\"B\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "Error 3:76 Unrecognized element 'k:DeleteDocument'.",
          "SetTimestamp 125911584000000000", "DeleteDocument B       00000000"}},
        {"text between the entries",
         kHeader + "Text &amp; &#xFC; \xC3\xA4<DeleteDocument " + kStamp +
             " DocKey=\"A\">inside &lt;</DeleteDocument>"
             "<![CDATA[ c ]]><!-- \xC3\xBC --><?pi x?></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000",
          "DeleteDocument A       00000000"}},
        {"a key range out of its place and an element inside a deletion",
         kHeader + keyRange + "<DeleteDocument " + kStamp +
             " DocKey=\"A\"><KeyRange MinKey=\"A\" MaxKey=\"B\"/>"
             "</DeleteDocument><Filter/><ChangeDocumentStatus " +
             kStamp + " Status=\"dsNew\">" + keyRange +
             "<Param Type=\"String\"/><Filter><Param Name=\"A\"/></Filter>"
             "</ChangeDocumentStatus></DataLog>",
         {"VerifyConnectionDef Archiv",
          "Error 3:62 'KeyRange' element must have parent element of type 'ChangeDocumentStatus'.",
          "SetTimestamp 125911584000000000", "DeleteDocument A       00000000",
          "Error 3:153 'KeyRange' element must have parent element of type 'ChangeDocumentStatus'.",
          "Error 3:179 'Filter' element must have parent element of type 'ChangeDocumentStatus'.",
          "SetTimestamp 125911584000000000",
          "Error 3:332 'Param' element must have parent element of type 'Filter'.",
          "Error 3:357 Missing attribute 'Type' for element 'Param'.",
          "ChangeDocumentStatus BESTAND 00000001..BESTAND 00000002 dsNew <Filter SQL=\"\"/>"}},
        {"a mismatched end tag",
         kHeader + "<DeleteDocument " + kStamp +
             " DocKey=\"A\"></DeleteDokument>"
             "<DeleteDocument " +
             kStamp + " DocKey=\"B\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000", "DeleteDocument A       00000000",
          "Error 3:76 Opening and ending tag mismatch: DeleteDocument line 3 and DeleteDokument"}},
        {"a journal cut off inside a tag",
         kHeader + "<DeleteDocument " + kStamp + " DocKey=\"A\"/>\r\n<Dele",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000", "DeleteDocument A       00000000",
          "Error 4:6 Unrecognized element 'Dele'.", "Error 4:6 Couldn't find end of Start Tag Dele line 4"}},
        {"a journal cut off after an entry",
         kHeader + "<DeleteDocument " + kStamp + " DocKey=\"A\"/>\r\n",
         {"VerifyConnectionDef Archiv", "SetTimestamp 125911584000000000", "DeleteDocument A       00000000",
          "Error 4:1 Premature end of data in tag DataLog line 2"}},
        {"an undefined entity",
         kHeader + "<DeleteDocument " + kStamp +
             " DocKey=\"&nope;\"/>"
             "<DeleteDocument " +
             kStamp + " DocKey=\"B\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "Error 3:62 Entity 'nope' not defined"}},
        {"bytes that are no UTF-8",
         kHeader + "<DeleteDocument " + kStamp +
             " DocKey=\"A\xFF\"/>"
             "<DeleteDocument " +
             kStamp + " DocKey=\"B\"/></DataLog>",
         {"VerifyConnectionDef Archiv",
          "Error 3:57 Input is not proper UTF-8, indicate encoding !\nBytes: 0xFF 0x22 0x2F 0x3E"}},
        {"a damaged reference",
         kHeader + "<DeleteDocument " + kStamp + " DocKey=\"&#x C4;\"/></DataLog>",
         {"VerifyConnectionDef Archiv", "Error 3:59 CharRef: invalid hexadecimal value"}},
        {"a second root",
         kHeader + "</DataLog><DataLog ConnectionDef=\"B\"/>",
         {"VerifyConnectionDef Archiv", "Error 3:11 Extra content at the end of the document"}},
        {"no root of the journal",
         open + "<Journal ConnectionDef=\"A\"><DeleteDocument " + kStamp + " DocKey=\"A\"/></Journal>",
         {"Error 2:27 Unrecognized element 'Journal'."}},
        {"a root without connection and an unknown attribute",
         open + "<DataLog X=\"\xC3\xA4\"><DeleteDocument " + kStamp + " DocKey=\"A\"/></DataLog>",
         {"Error 2:15 Unrecognized attribute 'X' of 'DataLog' element.", "SetTimestamp 125911584000000000",
          "DeleteDocument A       00000000"}},
    };
    // Rows that end in broken XML are followed by others on the same reader, so a reading cut
    // short must leave nothing behind that shows in the next log.
    for (const Row& row : rows) {
        const Log log = Read(row.journal);
        EXPECT_EQ(log, row.events) << row.name;
    }

    // A saved document of such text, and the same with references in its place.
    const PersistentDocumentPtr document = NewFonds(1, u"Best\u00E4nde \u20AC \U0001D11E & <x> \"q\"");
    // The writer is a temporary and gone at the end of the statement, so the file is complete when
    // its bytes are taken.
    Writer("document.xml")->SaveDocument(PersistentDocumentPtrC(document), lsReadOnly, String(u"\u00FC"));
    const std::string written = Bytes("document.xml");
    std::string referenced = written;
    // Each pass takes one ä away, and the reference put in its place contains none, so the loop
    // ends.
    for (std::size_t at; (at = referenced.find("\xC3\xA4")) != std::string::npos;)
        referenced.replace(at, 2, "&#xE4;");
    // Guards the second pass below: if the writer had not put ä out as its two UTF-8 bytes, both
    // journals would be the same and no reference would be tested.
    ASSERT_NE(referenced, written);
    for (const std::string& journal : {written, referenced}) {
        // Read empties the log but not the documents, and the checks below want only the document
        // of this pass.
        events->documents.clear();
        EXPECT_EQ(Read(journal), (Log{"VerifyConnectionDef Archiv", "SetTimestamp " + kMidnight2000,
                                      "SaveDocument BESTAND 00000001 lsReadOnly <U+00FC>"}));
        ASSERT_EQ(events->documents.size(), 1u);
        EXPECT_EQ(DocumentText(DocumentPtrC(events->documents[0])), DocumentText(DocumentPtrC(document)));
    }
}

// A time stamp of digits alone is read eight digits at a time: every length, and a
// byte just outside the digits (or beyond ASCII) in each group of eight, reads as the
// integer reading reads it: the digits before it, or an error where there are none.
TEST_F(DataLogReaderFixture, TimeStampDigitsReadAsTheIntegerReadingReadsThem)
{
    // Eighteen digits, the longest stamp that is read directly, and less than the largest signed
    // 64-bit number. It starts with 9, so no prefix has a leading zero and each prints as it was
    // written.
    const std::string digits = "987654321098765432";
    // Returns the line after VerifyConnectionDef, which is the time stamp or the error. If the
    // reading gave no second line, "(none)" keeps the index in range and fails the comparison.
    const auto read = [&](const std::string& stamp) {
        const Log log =
            Read(kHeader + "<DeleteDocument Timestamp=\"" + stamp + "\" DocKey=\"A\"/></DataLog>");
        return log.size() > 1 ? log[1] : std::string("(none)");
    };
    // Lengths 1 to 18 pass through incomplete, full and several groups of eight, for instance 7,
    // 8, 9, 16 and 17.
    for (std::size_t length = 1; length <= digits.size(); ++length)
        EXPECT_EQ(read(digits.substr(0, length)), "SetTimestamp " + digits.substr(0, length)) << length;
    // The first two places and the last of the groups 0 to 7 and 8 to 15, then the two digits left
    // over, 16 and 17.
    for (const std::size_t at : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u}) {
        // In ASCII the slash comes right before 0 and the colon right after 9, so a range test
        // that is off by one would let them through. The ä is two bytes, both beyond ASCII.
        for (const std::string& other : {std::string("/"), std::string(":"), std::string("\xC3\xA4")}) {
            std::string stamp = digits;
            // One digit gives way to one or two bytes, so with ä the value is 19 bytes long and
            // the digits behind it move on by one place.
            stamp.replace(at, 1, other);
            // With the byte at 9, the nine digits before it count and give 987654321. At 0 nothing
            // stands before it, so an error is due.
            const std::string expected =
                at == 0 ? "Error" : "SetTimestamp " + std::to_string(std::stoll(digits.substr(0, at)));
            // Only the length of the expected text is compared, which leaves out the position and
            // message of an error.
            EXPECT_EQ(read(stamp).substr(0, expected.size()), expected) << at << " " << other;
        }
    }
}

// Within a saved document the journal's element names have no journal meaning: they cause no
// error, do not end the entry and leave no mark in the document's text.
TEST_F(DataLogReaderFixture, ADocumentKeepsElementsNamedLikeTheJournalsOwn)
{
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
    Writer("plain.xml")->SaveDocument(PersistentDocumentPtrC(document), lsFree, String());
    std::string journal = Bytes("plain.xml");
    const std::size_t block = journal.find("<kx:Block");
    // Goes in front of the first block and so inside the document. The same DataLog directly under
    // the root would be refused for not being a root element.
    journal.insert(block,
                   "<DataLog ConnectionDef=\"X\"><KeyRange MinKey=\"A\" MaxKey=\"B\"/><Filter SQL=\"\"/>"
                   "</DataLog>");
    const Log log = Read(journal);
    ASSERT_EQ(events->documents.size(), 1u);
    EXPECT_EQ(DocumentText(DocumentPtrC(events->documents[0])), DocumentText(DocumentPtrC(document)));
    EXPECT_EQ(log.back(), "SaveDocument BESTAND 00000001 lsFree ");
    // Looks at every line, since an error about a misplaced element would stand ahead of the save,
    // which is the last line.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

// Goes through what can become of an error: raised to the caller, dropped, or sent to the events,
// which may also end the reading themselves.
TEST_F(DataLogReaderFixture, WhoReceivesTheErrorsDecidesHowReadingGoesOn)
{
    const std::string twoErrors = kHeader + "<DeleteDocument DocKey=\"BESTAND 00000001\"/>" +
                                  "<DeleteDocument DocKey=\"BESTAND 00000002\"/></DataLog>";
    KelmarTest::WriteFile(PathOf("errors.xml"), twoErrors);
    // With its events detached the reader has nobody to report to, and it then throws on error.
    reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(events), false);
    EXPECT_TRUE(reader->GetThrowOnError());
    // Only the first of the two errors comes out, as the exception ends the reading.
    EXPECT_EQ(RaisedText([&] { reader->Read(NameOf(PathOf("errors.xml"))); }),
              "Missing attribute 'Timestamp' for element 'DeleteDocument'.");
    reader->SetThrowOnError(false);
    EXPECT_FALSE(reader->GetThrowOnError());
    // With the events detached and throwing turned off, the call returns normally although both
    // entries are faulty.
    reader->Read(NameOf(PathOf("errors.xml")));

    // Detaching other events keeps these.
    const Holdwell::CoPtr<RecordingEvents> others(new Holdwell::UnknownImplT<RecordingEvents>);
    // These events are attached first, so the detaching that follows names an object the reader
    // does not hold. The readings below still log to the attached events, which shows that it
    // changed nothing.
    reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(events), true);
    reader->SetEvents(Holdwell::CoPtr<IDataLogReaderEvents>(others), false);

    // No session: saves and locks are errors, the rest is read.
    events->session = SessionPtr();
    // The session is asked for before the time stamp is reported, so the refused save and lock
    // have no SetTimestamp line. The save is refused at the end of its start tag, column 64, and
    // its document is passed over.
    EXPECT_EQ(
        Read(kHeader + "<SaveDocument " + kStamp +
             " LockState=\"lsFree\"><kx:Document xmlns:kx=\"x\" DocKey=\"B\"/>"
             "</SaveDocument><SetDocumentLock " +
             kStamp + " DocKey=\"BESTAND 00000001\" LockState=\"lsFree\"/><DeleteDocument " + kStamp +
             " DocKey=\"BESTAND 00000002\"/></DataLog>"),
        (Log{"VerifyConnectionDef Archiv", "Error 3:64 Could not save document because session is not open",
             "Error 3:210 Could not set document lock because session is not open",
             "SetTimestamp " + kMidnight2000, "DeleteDocument BESTAND 00000002"}));

    // Events that abort end the reading without an error.
    events->abortInVerify = true;
    // Both entries lack a time stamp, yet no error is logged: the abort in the first callback
    // stops the reading before it reaches them, and Read returns without raising.
    EXPECT_EQ(Read(twoErrors), (Log{"VerifyConnectionDef Archiv"}));

    // A file that cannot be opened raises even while events are attached. The 20 characters
    // compared end with the quotation mark, ahead of the varying rest.
    EXPECT_EQ(RaisedText([&] { reader->Read(NameOf(PathOf("missing.xml"))); }).substr(0, 20),
              "Error opening file '");
}

// The answer depends on the root element alone: another root, plain text and an empty file give
// false without raising, and nothing behind the root's start tag has to be valid.
TEST_F(DataLogReaderFixture, AJournalIsRecognisedByItsFirstElementAlone)
{
    Writer("journal.xml");
    KelmarTest::WriteFile(PathOf("document.xml"), "<?xml version=\"1.0\"?><kx:DocumentSet xmlns:kx=\"x\"/>");
    KelmarTest::WriteFile(PathOf("text.txt"), "DataLog, but no XML");
    KelmarTest::WriteFile(PathOf("empty.xml"), "");
    // A journal's start followed by two gigabytes of nothing: answered at its first element.
    KelmarTest::WriteFile(PathOf("huge.xml"), kHeader);
    // Extending a file this way fills it with zero bytes, which are no XML, and the root is never
    // closed, so a yes can only come from the start of the file. The LL is needed because 2 << 30
    // does not fit a 32-bit int.
    ASSERT_EQ(::truncate(PathOf("huge.xml").c_str(), 2LL << 30), 0);
    const struct
    {
        const char* leaf;
        bool journal;
    } rows[] = {{"journal.xml", true},
                {"document.xml", false},
                {"text.txt", false},
                {"empty.xml", false},
                {"huge.xml", true}};
    for (const auto& row : rows)
        EXPECT_EQ(IsDataLogFile(NameOf(PathOf(row.leaf))), row.journal) << row.leaf;
    // A file that is absent raises an error and is not answered with false.
    EXPECT_EQ(RaisedText([&] { IsDataLogFile(NameOf(PathOf("missing.xml"))); }).substr(0, 20),
              "Error opening file '");
}

// An entity that names an outside file and a chain of entities that grows tenfold a step must both
// end in an error line, with neither the file's content nor a huge value reaching the events.
TEST_F(DataLogReaderFixture, AJournalReadsNoOutsideFileAndExpandsNoEntitiesWithoutBound)
{
    // The file exists, so if its text is absent from the log, that is not because there was
    // nothing to read.
    KelmarTest::WriteFile(PathOf("secret.txt"), "SECRET");
    // The first entity is three letters and each further one is ten references to the one before:
    // a1 stands for 30 letters, a2 for 300 and a11 for 3 times 10^11, all from less than a
    // kilobyte of journal.
    std::string laughs = "<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string ten;
            for (int k = 0; k < 10; ++k)
                ten += "&a" + std::to_string(i - 1) + ";";
            return ten;
        }() + "\">";
    // Both references stand in ConnectionDef, the value that VerifyConnectionDef receives, so
    // expanded text would show up in a log line.
    const std::string rows[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE DataLog [<!ENTITY x SYSTEM \"file://" +
            PathOf("secret.txt").string() + "\">]><DataLog ConnectionDef=\"&x;\"></DataLog>",
        "<?xml version=\"1.0\"?><!DOCTYPE DataLog [" + laughs +
            "]><DataLog ConnectionDef=\"&a11;\"></DataLog>",
    };
    for (const std::string& text : rows) {
        const Log log = Read(text);
        bool error = false;
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
            // Leaves room for an error message but not for the expanded value.
            EXPECT_LT(line.size(), 4096u);
            // A backward search from position 0 can match only at the start of the line, so the
            // word further inside does not count.
            error = error || line.rfind("Error", 0) == 0;
        }
        // A reading that silently dropped the reference would pass the checks in the loop, so an
        // error line is required as well.
        EXPECT_TRUE(error);
    }
}

} // namespace KelmarDocTest
