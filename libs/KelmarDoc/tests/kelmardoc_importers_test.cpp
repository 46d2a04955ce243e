// The document importer: which reader a file goes to, the session checks, the
// policies for each document read, block keys, validation, lock restore and the
// journal replay, against the memory store.
#include "kelmardoc_DataLogSupport.h"

#include <kelmardoc_importers.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <platform/registry_testing.h>

#include <unistd.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
namespace fs = std::filesystem;

// Records every event as a line and answers as it is told.
class ImportEvents : public Holdwell::UnknownImplBase, public IDocumentImporterEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void OnError(const Textura::StringT<char>& message) override { log.push_back("error: " + Text(message)); }
    void OnWarning(const Textura::StringT<char>& message) override
    {
        log.push_back("warning: " + Text(message));
    }
    void OnDocument(PersistentDocumentPtr document, DocumentImportResultEnum result) override
    {
        // The names are picked by the numeric value of the result, so their order must follow the
        // values of the enum.
        static const char* const kNames[] = {"new", "replaced", "invalid", "skipped"};
        log.push_back(std::string("document ") + kNames[result] + " " + Text(document->GetKey().GetText()));
        // Only the latest document's keys are kept, the root's first and then those of its direct
        // children in order. Index 0 is therefore the root and index 1 the first child.
        blockKeys.clear();
        const BlockPtrC root = document->GetRootBlock();
        blockKeys.push_back(Text(root->GetKey().GetText()));
        for (int i = 0; i < root->GetChildBlockCount(); ++i)
            blockKeys.push_back(Text(root->GetChildBlock(i)->GetKey().GetText()));
    }
    void OnMessage(const Textura::StringT<char>& message) override
    {
        log.push_back("message: " + Text(message));
    }
    void OnProgress(std::int64_t, std::int64_t, std::int64_t) override {}
    bool OnRecoverError(const zunt::Pointers::RefPtr<Faulter::IExceptionInfo>&) override { return recover; }
    // The importer must come with skipping as its preset action, which the check confirms before
    // the test's own answer replaces it.
    void OnDocumentExists(PersistentDocumentPtr, ExistingDocumentActionEnum& action) override
    {
        EXPECT_EQ(edaSkip, action);
        action = static_cast<ExistingDocumentActionEnum>(existsAnswer);
    }
    void OnCheckTerminate(bool& terminate) override
    {
        EXPECT_FALSE(terminate);
        // The count goes up before it is compared, so terminateAt = 2 stops at the second check.
        // With -1 no check matches. A test that imports again must set checks back to 0, or the
        // count runs on from the earlier import.
        terminate = ++checks == terminateAt;
    }

    Log log;
    // The keys of the root block and its children in the latest OnDocument.
    std::vector<std::string> blockKeys;
    // A plain number that is cast to the action: in the tests 0 skips, 1 and 5 overwrite, and 2
    // cancels the import.
    int existsAnswer = 0;
    bool recover = false;
    int checks = 0;
    int terminateAt = -1; // the check that answers true

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // For an interface it does not know, the out pointer must be set to null along with the
        // error code, as COM asks.
        if (Holdwell::AnswerInterface<IDocumentImporterEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The documents as the document writer lays them out, in a set.
std::string SetText(const std::vector<PersistentDocumentPtr>& documents)
{
    std::string all;
    for (const PersistentDocumentPtr& document : documents) {
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
        writer->m_bWriteContentInfo = false;
        writer->Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), DocumentPtrC(document));
        const std::string one = Text(text->GetString());
        // The space after the name keeps the search from matching "<kx:DocumentSet". Whatever the
        // writer puts around the element is cut off, because the set below supplies the one XML
        // declaration and the one root element.
        const std::size_t from = one.find("<kx:Document ");
        // The end is found from the back and moved past the closing tag, so the cut piece holds
        // the whole element including that tag.
        const std::size_t to = one.rfind("</kx:Document>") + std::string("</kx:Document>").size();
        all += one.substr(from, to - from);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kx:DocumentSet "
           "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\">" +
           all + "</kx:DocumentSet>";
}

// Gives each test a logged-on session and an importer bound to it, with English messages because
// the expected texts are English. Events are made but not attached, so by default errors are
// raised out of Import; a test that wants them in the log calls Attach first.
class Importer : public DataLogFixture
{
protected:
    // The resource language a test sets stays its own (test programs run side by side).
    platform::TemporaryRegistry registry_;

    Importer()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        ConnectionDef connection;
        connection.m_strName = String(u"Archiv");
        session->GetConnectionService()->Logon(connection);
        importer->SetSession(SessionPtr(session));
    }

    // The flag switches the events on. The policy table passes false with the same object and gets
    // the behaviour of an importer that has nobody to ask.
    void Attach() { importer->SetEvents(Holdwell::CoPtr<IDocumentImporterEvents>(events), true); }
    // Imports the file `leaf`; the raised text, empty when none.
    std::string Import(const std::string& leaf)
    {
        return KelmarTest::RaisedTextOr([&] { importer->Import(NameOf(PathOf(leaf))); }, "");
    }
    // Imported, skipped and errors, in that order: "1/1/1" means one document imported, one
    // skipped and one error. The numbers belong to the latest import that got as far as resetting
    // them.
    std::string Counts()
    {
        return std::to_string(importer->GetImportedCount()) + "/" +
               std::to_string(importer->GetSkippedCount()) + "/" + std::to_string(importer->GetErrorCount());
    }
    void WriteXML(const std::string& leaf, const std::vector<PersistentDocumentPtr>& documents)
    {
        KelmarTest::WriteFile(PathOf(leaf), SetText(documents));
    }
    void WriteULD(const std::string& leaf, int n, const char* title)
    {
        // The key text starts with the padded type name, eight characters long, which the ULD line
        // must not repeat: "BESTAND 00000001" becomes "00000001".
        KelmarTest::WriteFile(PathOf(leaf), "blk= BESTAND\r\nKEY= " + Text(FondsKey(n).GetText()).substr(8) +
                                                "\r\nTITEL= " + title + "\r\n");
    }
    // The title of the stored document n, "-" when it is not stored.
    std::string StoredTitle(int n)
    {
        PersistentDocumentPtrC document;
        // A document that is not stored gives "-", which no test uses as a title, so deletions and
        // refused imports can be checked with one string.
        if (!session->FindDocumentByKey(FondsDef(), FondsKey(n), document, Session::StringArrayPtr()))
            return "-";
        return Text(document->GetRootBlock()->GetChildFieldValue(u"TITEL"));
    }
    // A journal of the connection with one deletion of document n.
    void WriteJournal(const std::string& leaf, int n, const char16_t* connection = u"Archiv")
    {
        // The writer is a temporary and is let go at the end of the statement, before the test
        // reads the file.
        Writer(leaf, connection)->DeleteDocument(FondsKey(n));
    }

    const Holdwell::CoPtr<IDocumentImporter> importer = CreateDocumentImporter();
    const Holdwell::CoPtr<ImportEvents> events{new Holdwell::UnknownImplT<ImportEvents>};
};

TEST_F(Importer, TheSourceFormatAndTheFileNameChooseTheReader)
{
    enum Content
    {
        kDocumentXML,
        kJournal,
        kULD,
        kKzip,
    };
    struct Case
    {
        ImportSourceFormatEnum format;
        const char* leaf;
        Content content;
        const char* expected; // "imported" (document 2 stored), "replayed" (document 1 gone) or the error
    };
    // With isfAuto the extension chooses, whatever its case, and an .xml file is then looked into
    // to tell a journal from documents. With isfXML the name does not matter, so j.log is
    // replayed. The other two formats go straight to their reader, which is why a journal given as
    // isfKzip is read as documents and replays nothing.
    const Case cases[] = {
        {isfAuto, "a.XML", kDocumentXML, "imported"},
        {isfAuto, "a.xml", kDocumentXML, "imported"},
        {isfAuto, "j.xml", kJournal, "replayed"},
        {isfAuto, "j.XML", kJournal, "replayed"},
        {isfAuto, "a.kzip", kKzip, "imported"},
        {isfAuto, "a.SRT", kULD, "imported"},
        {isfAuto, "a.uld", kULD, "imported"},
        {isfAuto, "a.txt", kDocumentXML, "Unknown file format"},
        {isfAuto, "noextension", kDocumentXML, "Unknown file format"},
        {isfXML, "j.log", kJournal, "replayed"},
        {isfXML, "a.txt", kDocumentXML, "imported"},
        {isfKzip, "j.xml", kJournal, "read as document XML"},
        {isfULD, "a.txt", kULD, "imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + " format " + std::to_string(c.format));
        session->documents->store.clear();
        // Document 1 is what the journals delete, and it must survive an import of document 2. Its
        // title thus tells a replay from an import.
        StoredFonds(1, u"stored", u"u1");
        // Leaf names come back with other content, such as a.txt, which holds XML at first and ULD
        // text in the last case, so the file of an earlier case is removed.
        fs::remove(PathOf(c.leaf));
        switch (c.content) {
        case kDocumentXML:
            WriteXML(c.leaf, {NewFonds(2, u"zwei")});
            break;
        case kJournal:
            WriteJournal(c.leaf, 1);
            break;
        case kULD:
            WriteULD(c.leaf, 2, "zwei");
            break;
        case kKzip:
            WriteXML("plain.xml", {NewFonds(2, u"zwei")});
            // Compressing a file that was written as plain XML gives the archive the same content
            // as the XML cases, so the same expectations hold for it.
            ASSERT_TRUE(Squeezel::CompressFile(NameOf(PathOf("plain.xml")), NameOf(PathOf(c.leaf))));
            break;
        }
        importer->SetSourceFormat(c.format);
        const std::string raised = Import(c.leaf);
        const std::string expected = c.expected;
        if (expected == "imported") {
            EXPECT_EQ("", raised);
            EXPECT_EQ("zwei", StoredTitle(2));
            EXPECT_EQ("stored", StoredTitle(1));
            EXPECT_EQ("1/0/0", Counts());
        } else if (expected == "replayed") {
            EXPECT_EQ("", raised);
            EXPECT_EQ("-", StoredTitle(1));
            // A replayed deletion counts as an import.
            EXPECT_EQ("1/0/0", Counts());
        } else if (expected == "read as document XML") {
            // The document reader finds no document in it; nothing is replayed.
            EXPECT_EQ("", raised);
            EXPECT_EQ("stored", StoredTitle(1));
            EXPECT_EQ("0/0/0", Counts());
        } else {
            EXPECT_EQ(expected, raised);
            EXPECT_EQ("0/0/0", Counts());
        }
    }
}

TEST_F(Importer, AnUnknownFileFormatIsNamedInTheResourceLanguageAfterTheCountsWereReset)
{
    // A successful import comes first so that the counts are not zero. The later "0/0/0" then
    // shows that they were reset before the format was refused.
    WriteXML("a.xml", {NewFonds(2, u"zwei")});
    ASSERT_EQ("", Import("a.xml"));
    ASSERT_EQ("1/0/0", Counts());
    KelmarTest::WriteFile(PathOf("a.txt"), "x");
    EXPECT_EQ("Unknown file format", Import("a.txt"));
    EXPECT_EQ("0/0/0", Counts());
    // The same importer answers in the new language, so the text is looked up when the error is
    // raised and not when the importer is created.
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ("Unbekanntes Dateiformat", Import("a.txt"));
}

TEST_F(Importer, IsDataLogFileAsksTheContentOnlyWhereTheSourceFormatAllowsAJournal)
{
    WriteJournal("j.xml", 1);
    WriteJournal("j.XML", 1);
    WriteJournal("j.log", 1);
    WriteXML("a.xml", {NewFonds(2, u"zwei")});
    struct Case
    {
        ImportSourceFormatEnum format;
        const char* leaf;
        bool expected;
    };
    // The journal j.log is recognised under isfXML but not under isfAuto, where its extension
    // rules it out before the content counts. For isfKzip and isfULD the answer is false even for
    // a real journal.
    const Case cases[] = {
        {isfAuto, "j.xml", true},  {isfAuto, "j.XML", true}, {isfAuto, "j.log", false},
        {isfAuto, "a.xml", false}, {isfXML, "j.log", true},  {isfXML, "a.xml", false},
        {isfKzip, "j.xml", false}, {isfULD, "j.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + " format " + std::to_string(c.format));
        // The free function and the importer's method must give the same answer, the first from
        // the format passed in and the second from the format set on the importer.
        EXPECT_EQ(c.expected, IsDataLogFile(NameOf(PathOf(c.leaf)), c.format));
        importer->SetSourceFormat(c.format);
        EXPECT_EQ(c.expected, importer->IsDataLogFile(NameOf(PathOf(c.leaf))));
    }
}

TEST_F(Importer, TheSessionsOwnOpenJournalIsRefusedHoweverItIsNamed)
{
    WriteJournal("own.xml", 1);
    // The link gives the journal a second name with different text, so comparing the names alone
    // would not recognise it.
    ASSERT_EQ(0, ::symlink(PathOf("own.xml").c_str(), PathOf("link.xml").c_str()));
    KelmarTest::WriteFile(PathOf("OWN.xml"), SetText({NewFonds(2, u"zwei")}));
    // The session now appears to have own.xml open as its journal, without anything being logged
    // to it.
    Environment().dataLog->file->fileName = NameOf(PathOf("own.xml"));
    ASSERT_EQ("", Import("OWN.xml")); // another file on Linux
    ASSERT_EQ("1/0/0", Counts());
    // The path goes through "." and so differs as text from the plain one while leading to the
    // same file.
    const std::string dotted = (folder.Root() / "." / "own.xml").string();
    // The refusal must come for every source format, the ones that read no journal included.
    for (const ImportSourceFormatEnum format : {isfAuto, isfXML, isfULD, isfKzip}) {
        importer->SetSourceFormat(format);
        for (const std::string& name : {PathOf("own.xml").string(), dotted, PathOf("link.xml").string()}) {
            SCOPED_TRACE(name);
            EXPECT_EQ("Could not import documents from the log file opened by the current session",
                      KelmarTest::RaisedTextOr([&] { importer->Import(Wide(name)); }, ""));
            // Still the counts of OWN.xml: this refusal comes before the counts are reset, unlike
            // the one for an unknown format.
            EXPECT_EQ("1/0/0", Counts());
        }
    }
    // A closed journal is a file like any other.
    Environment().dataLog->file->writer = nullptr;
    importer->SetSourceFormat(isfAuto);
    EXPECT_EQ("", Import("own.xml"));
}

TEST_F(Importer, NoSessionAndASessionNotLoggedOnAreReportedOrRaised)
{
    WriteXML("a.xml", {NewFonds(2, u"zwei")});
    // This importer is given no session. It has no events yet either, so its error is raised.
    const Holdwell::CoPtr<IDocumentImporter> alone = CreateDocumentImporter();
    EXPECT_EQ("Could not perform import. Session object is empty.",
              KelmarTest::RaisedTextOr([&] { alone->Import(NameOf(PathOf("a.xml"))); }, ""));
    session->GetConnectionService()->Logoff();
    EXPECT_EQ("Could not perform import. Session object is not logged on.", Import("a.xml"));
    // Once events are attached the same errors go to OnError and Import returns normally, so the
    // raised text is empty and the log holds the messages.
    Attach();
    EXPECT_EQ("", Import("a.xml"));
    alone->SetEvents(Holdwell::CoPtr<IDocumentImporterEvents>(events), true);
    alone->Import(NameOf(PathOf("a.xml")));
    EXPECT_EQ((Log{"error: Could not perform import. Session object is not logged on.",
                   "error: Could not perform import. Session object is empty."}),
              events->log);
    // Neither importer may have stored anything on the way to its error.
    EXPECT_EQ("-", StoredTitle(2));
}

} // namespace

} // namespace KelmarDocTest

namespace KelmarDocTest {

namespace {

// The raised text, "<cancel>" for the user-cancel exception, empty when none.
std::string Outcome(const std::function<void()>& run)
{
    // A cancel arrives as an exception too and is told apart by its exception info. Without that
    // info the text of the exception is returned, and exceptions of other types pass through.
    try {
        run();
    } catch (const Faulter::InformativeException& e) {
        const Faulter::ExceptionInfoPtr info = e.GetExceptionInfo();
        return info && info->IsAbortException() ? "<cancel>" : e.what();
    }
    return "";
}

// Adds what the policy tests need: runs that tell a cancel from an error, and stored documents
// whose owner is known to the access control as well as to the store.
class ImporterPolicies : public Importer
{
protected:
    std::string Run(const std::string& leaf)
    {
        return Outcome([&] { importer->Import(NameOf(PathOf(leaf))); });
    }
    // The same key text serves for the store, the locks, the editing clients and the owners, so a
    // test can reach one document in all of these maps.
    std::u16string Key(int n) const { return KelmarTest::Wide(FondsKey(n).GetText()); }
    // A stored document whose owner the access control knows.
    void Stored(int n, const char16_t* title, const char16_t* owner)
    {
        // The owner is set in two places because saving over a document is decided by the access
        // control. A document stored for u2 cannot be replaced by the importing user u1.
        StoredFonds(n, title, owner);
        Environment().securityStore->owners[Key(n)] = owner;
    }
};

TEST_F(ImporterPolicies, AStoredDocumentIsSkippedOverwrittenOrCancelsAsThePoliciesSay)
{
    const std::string skippedWarning =
        "warning: [WARNING] \"BESTAND 00000001\" already exists in database, skipped.";
    const std::string overwritten =
        "warning: [WARNING] \"BESTAND 00000001\" already exists in database, overwritten.";
    // A fixed time that is turned into text by ToStringA in the expectation as well, so the test
    // does not depend on how the time is written.
    Chronel::DateTime lockTime;
    lockTime.Combine(2001, 2, 3, 4, 5, 6, 0);
    struct Case
    {
        const char* name;
        bool events;
        int answer;
        std::function<void()> setup;
        const char* outcome;
        const char* counts;
        Log log;
        const char* stored; // the stored title afterwards
    };
    // Without events nobody is asked, so the answer 5 in the first case has no effect and the
    // document is skipped. A lock or an editing session of another user wins over the answer
    // "overwrite" and is logged as an error, yet it counts as skipped and not as an error. A lock
    // held by the importing user does not stand in the way.
    const Case cases[] = {
        {"no events: skipped silently", false, 5, [] {}, "", "0/1/0", {}, "alt"},
        {"answer 0: skipped",
         true,
         0,
         [] {},
         "",
         "0/1/0",
         {skippedWarning, "document skipped BESTAND 00000001"},
         "alt"},
        {"answer 5: overwritten",
         true,
         5,
         [] {},
         "",
         "1/0/0",
         {overwritten, "document replaced BESTAND 00000001"},
         "neu"},
        {"answer 2: cancelled", true, 2, [] {}, "<cancel>", "0/0/0", {}, "alt"},
        {"locked by another user at a time",
         true,
         5,
         [&] {
             // The name "bert" in the message is looked up from the user ID u2. For u9 no name is
             // found, and the message falls back to "with ID=u9".
             DocumentLockInfo lock(UserID(String(u"u2")), lsReadOnly);
             lock.SetCreationDate(lockTime);
             Store().locks[Key(1)] = lock;
         },
         "",
         "0/1/0",
         {"error: [ERROR] \"BESTAND 00000001\" is locked by user \"bert\"  at " +
              Text(lockTime.ToStringA(0)) + ", skipped.",
          "document skipped BESTAND 00000001"},
         "alt"},
        {"locked by another user, no time",
         true,
         5,
         [&] { Store().locks[Key(1)] = DocumentLockInfo(UserID(String(u"u9")), lsReadOnly); },
         "",
         "0/1/0",
         {"error: [ERROR] \"BESTAND 00000001\" is locked by user \"with ID=u9\" , skipped.",
          "document skipped BESTAND 00000001"},
         "alt"},
        {"locked by the importing user",
         true,
         5,
         [&] { Store().locks[Key(1)] = DocumentLockInfo(UserID(String(u"u1")), lsReadOnly); },
         "",
         "1/0/0",
         {overwritten, "document replaced BESTAND 00000001"},
         "neu"},
        {"open for editing elsewhere",
         true,
         5,
         [&] { Store().clients[Key(1)] = {UserID(String(u"u2"))}; },
         "",
         "0/1/0",
         {"error: [ERROR] \"BESTAND 00000001\" is being edited by another user, skipped.",
          "document skipped BESTAND 00000001"},
         "alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Locks and clients are kept apart from the documents, so all three are emptied; a lock
        // left from one case would make the next one skip.
        Store().store.clear();
        Store().locks.clear();
        Store().clients.clear();
        events->log.clear();
        events->existsAnswer = c.answer;
        importer->SetEvents(Holdwell::CoPtr<IDocumentImporterEvents>(events), c.events);
        // The stored document comes before setup, which puts locks or clients on its key, and both
        // before the import.
        Stored(1, u"alt", u"u1");
        c.setup();
        WriteXML("a.xml", {NewFonds(1, u"neu")});
        EXPECT_EQ(c.outcome, Run("a.xml"));
        EXPECT_EQ(c.counts, Counts());
        EXPECT_EQ(c.log, events->log);
        EXPECT_EQ(c.stored, StoredTitle(1));
    }
}

TEST_F(ImporterPolicies, TheStatusFollowsTheReplacedDocument)
{
    struct Case
    {
        bool stored;
        DocumentStatusEnum storedStatus;
        DocumentStatusEnum expected;
    };
    // Importing over a published, reviewed or updated document gives dsUpdated. Over a new one the
    // status stays dsNew, the same as when nothing was stored.
    const Case cases[] = {
        {true, dsPublished, dsUpdated}, {true, dsReviewed, dsUpdated}, {true, dsUpdated, dsUpdated},
        {true, dsNew, dsNew},           {false, dsNew, dsNew},
    };
    Attach();
    events->existsAnswer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedStatus) + (c.stored ? " stored" : " new"));
        Store().store.clear();
        if (c.stored) {
            Stored(1, u"alt", u"u1");
            // The status is written straight into the stored document, so no rule of a normal save
            // can change it first.
            Store().store[Key(1)].status = c.storedStatus;
        }
        WriteXML("a.xml", {NewFonds(1, u"neu")});
        EXPECT_EQ("", Run("a.xml"));
        EXPECT_EQ("1/0/0", Counts());
        EXPECT_EQ(c.expected, Store().store[Key(1)].status);
    }
}

TEST_F(ImporterPolicies, ARefusedSaveRightCountsAsSkippedAndAsAnErrorAndKeepsTheStoredDocument)
{
    // The document belongs to u2 while u1 imports, so the wish to overwrite is granted but the
    // save is refused.
    Stored(1, u"alt", u"u2");
    WriteXML("a.xml", {NewFonds(1, u"neu"), NewFonds(2, u"zwei")});
    Attach();
    events->existsAnswer = 1;
    EXPECT_EQ("", Run("a.xml"));
    // Document 2 is the one import. Document 1 counts twice, as skipped and as an error, and it
    // does not stop the import of the one after it.
    EXPECT_EQ("1/1/1", Counts());
    // The size is asserted because fixed positions are read next. The second line, which follows
    // the message that the document was not saved, is not compared, so its wording is left open.
    ASSERT_EQ(3u, events->log.size()) << ::testing::PrintToString(events->log);
    EXPECT_EQ("error: [ERROR] 'BESTAND 00000001' was not saved because of error(s), skipped.",
              events->log[0]);
    EXPECT_EQ("document new BESTAND 00000002", events->log[2]);
    EXPECT_EQ("alt", StoredTitle(1));
    EXPECT_EQ("zwei", StoredTitle(2));
}

TEST_F(ImporterPolicies, AChildBlockKeyThatNamesAStoredDocumentGetsANewKeyAndTheRootKeepsItsOwn)
{
    Stored(1, u"eins", u"u1");
    // Turns a document key into the key its root block has, so that a child block can be given the
    // key of a stored document.
    const auto blockKey = [&](int n) {
        return KelmarDef::DocKeyToRootBlockKey(FondsKey(n),
                                               Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    };
    const PersistentDocumentPtr document = NewFonds(2, u"zwei");
    // The first child takes the key of stored document 1, and the other two share the key 7. Each
    // key thus breaks a different rule: one clashes with the store, the other within the document.
    for (const int n : {1, 7, 7})
        document->GetRootBlock()->CreateChildBlock(FileDef())->SetKey(blockKey(n));
    WriteXML("a.xml", {document});
    // New keys are handed out in this order. The reader takes 11 for the second block with key 7,
    // and the importer then takes 12 for the block that names document 1.
    Environment().keys->toHand = {blockKey(11), blockKey(12)};
    Attach();
    EXPECT_EQ("", Run("a.xml"));
    EXPECT_EQ("1/0/0", Counts());
    const std::string stored = Text(blockKey(1).GetText());
    const std::string repeated = Text(blockKey(7).GetText());
    EXPECT_EQ((Log{"warning: [WARNING] Document with key='" + stored +
                       "' already exists in database. New block key has been generated in imported document.",
                   "document new BESTAND 00000002"}),
              events->log);
    // The root and its three children. The keys should read 2, 12, 7 and 11: the root and the
    // first 7 keep theirs.
    ASSERT_EQ(4u, events->blockKeys.size());
    EXPECT_EQ(Text(blockKey(2).GetText()), events->blockKeys[0]);
    // The document already gives a repeated key a new one as the reader adds the
    // block; the key naming the stored document is the importer's to change.
    EXPECT_EQ(Text(blockKey(12).GetText()), events->blockKeys[1]);
    EXPECT_EQ(repeated, events->blockKeys[2]);
    EXPECT_EQ(Text(blockKey(11).GetText()), events->blockKeys[3]);
}

TEST_F(ImporterPolicies, TheLockOfTheDocumentElementIsRestoredForTheSessionsUser)
{
    struct Case
    {
        const char* attributes;
        bool locked;
    };
    // A lock needs a type that is known and a user ID. If either is missing or wrong the document
    // is still imported, only without a lock.
    const Case cases[] = {
        {" LockType=\"lsReadOnly\" LockUserID=\"u2\"", true},
        {" LockType=\"lsWhatever\" LockUserID=\"u2\"", false},
        {" LockType=\"lsReadOnly\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Store().store.clear();
        Store().locks.clear();
        std::string text = SetText({NewFonds(1, u"neu")});
        // The position is that of the space before DocKey, and each attribute text starts with a
        // space of its own, so the inserted attributes stay separated on both sides.
        text.insert(text.find("DocKey=") - 1, c.attributes);
        KelmarTest::WriteFile(PathOf("a.xml"), text);
        EXPECT_EQ("", Run("a.xml"));
        EXPECT_EQ("1/0/0", Counts());
        const auto lock = Store().locks.find(Key(1));
        // A missing lock also gives false, so the comparison covers both the cases with a lock and
        // those without.
        EXPECT_EQ(c.locked, lock != Store().locks.end() && lock->second.GetLockState() == lsReadOnly);
        if (c.locked) {
            // The file names u2, but the restored lock belongs to u1, the user who imports.
            EXPECT_EQ(u"u1", KelmarTest::Wide(lock->second.GetUserID().Get()));
        }
    }
}

// No answer is set here, so a question would be answered with skip. Document 1 is replaced all the
// same, which shows that a replay does not ask about stored documents.
TEST_F(ImporterPolicies, AJournalIsReplayedWithoutPolicies)
{
    Stored(1, u"eins", u"u1");
    Stored(2, u"zwei", u"u1");
    {
        // The inner block lets the writer go before the journal is imported.
        const Holdwell::CoPtr<IDataLogWriter> writer = Writer("j.xml");
        writer->SaveDocument(Holdwell::AutoPtrC<PersistentDocument>(NewFonds(1, u"neu")), lsReadOnly,
                             String(u"u2"));
        writer->SaveDocument(Holdwell::AutoPtrC<PersistentDocument>(NewFonds(3, u"drei")), lsFree, String());
        writer->DeleteDocument(FondsKey(2));
        // Document 9 was not stored. Deleting it still succeeds and is reported like any other
        // deletion.
        writer->DeleteDocument(FondsKey(9));
        writer->SetDocumentLock(FondsKey(3), lsNoReadWrite, String(u"u2"));
    }
    Attach();
    importer->SetReportImported(true);
    EXPECT_EQ("", Run("j.xml"));
    // Two saves and two deletions. The change of a lock is carried out but neither counted nor
    // reported.
    EXPECT_EQ("4/0/0", Counts());
    EXPECT_EQ("neu", StoredTitle(1));
    EXPECT_EQ("-", StoredTitle(2));
    EXPECT_EQ("drei", StoredTitle(3));
    EXPECT_EQ(lsReadOnly, Store().locks[Key(1)].GetLockState());
    EXPECT_EQ(lsNoReadWrite, Store().locks[Key(3)].GetLockState());
    const Log expected{"document replaced BESTAND 00000001",
                       "message: Imported: 'BESTAND 00000001': neu",
                       "document new BESTAND 00000003",
                       "message: Imported: 'BESTAND 00000003': drei",
                       "message: Document deleted: 'BESTAND 00000002'",
                       "message: Document deleted: 'BESTAND 00000009'"};
    EXPECT_EQ(expected, events->log);
}

TEST_F(ImporterPolicies, AJournalOfAnotherConnectionIsCancelledWithNothingReplayed)
{
    Stored(1, u"eins", u"u1");
    // The journal names the connection "Anderes" while the session is logged on to "Archiv".
    // Replaying it would delete document 1 from the wrong store.
    WriteJournal("j.xml", 1, u"Anderes");
    Attach();
    // The reason goes to the events and the import then ends as a cancel, so the caller gets no
    // error text of its own.
    EXPECT_EQ("<cancel>", Run("j.xml"));
    EXPECT_EQ(
        (Log{"error: Could not import DataLog file from another connection. Please change current connection "
             "first, then try import again"}),
        events->log);
    EXPECT_EQ("eins", StoredTitle(1));
}

TEST_F(ImporterPolicies, CancellingBeforeADocumentLeavesImportAfterTheDocumentsBefore)
{
    WriteXML("a.xml", {NewFonds(1, u"eins"), NewFonds(2, u"zwei")});
    WriteULD("a.uld", 3, "drei");
    Attach();
    // The importer checks before each document. The first check lets document 1 through, and the
    // second stops the import before document 2 is stored, without undoing document 1.
    events->terminateAt = 2;
    EXPECT_EQ("<cancel>", Run("a.xml"));
    EXPECT_EQ("1/0/0", Counts());
    EXPECT_EQ("eins", StoredTitle(1));
    EXPECT_EQ("-", StoredTitle(2));
    // The count is set back so that the first check of the ULD import is number 1 again.
    events->checks = 0;
    events->terminateAt = 1;
    EXPECT_EQ("<cancel>", Run("a.uld"));
    EXPECT_EQ("0/0/0", Counts());
    EXPECT_EQ("-", StoredTitle(3));
}

} // namespace

} // namespace KelmarDocTest

namespace KelmarDocTest {

namespace {

// A file block without a key: the readers keep it keyless (the store hands out no
// keys here), and validation refuses it.
const std::string kKeylessFileBlock =
    "blk= BESTAND\r\nKEY= 00000001\r\nTITEL= neu\r\nblk= AKTE\r\nTITEL= ohne\r\n";
const std::string kKeylessWarning =
    "warning: [WARNING] [DocKey 'BESTAND 00000001'] Invalid block. Block key is empty.";
const std::string kNotSaved1 =
    "error: [ERROR] 'BESTAND 00000001' was not saved because of error(s), skipped.";
const std::string kOverwritten1 =
    "warning: [WARNING] \"BESTAND 00000001\" already exists in database, overwritten.";

// A store with transactions: a rollback puts back the documents stored when the
// transaction began.
class SnapshotTransactions : public Holdwell::UnknownImplBase, public ITransactionService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void BeginTransaction() override
    {
        calls.push_back("Begin");
        // The whole map is copied, so a rollback brings back deleted documents and removes new
        // ones alike. The calls are noted in order for the test to compare.
        kept = store->store;
    }
    // Nothing is left to do on a commit, because writes go to the store at once and the copy only
    // matters for a rollback.
    void CommitTransaction() override { calls.push_back("Commit"); }
    bool InTransaction() override { return false; }
    void RollbackTransaction() override
    {
        calls.push_back("Rollback");
        store->store = kept;
    }

    // Not owned. It must be set before the first transaction begins, since both Begin and Rollback
    // go through it.
    MemoryDocumentService* store = nullptr;
    std::map<std::u16string, Snapshot> kept;
    Log calls;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ITransactionService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class AdminAgent : public KelmarTest::ClientAgent
{
public:
    bool IsClientAdmin() const override { return true; }
};

// Attaches the events for each of its tests, so errors show up in the log and not as raised text.
class ImporterPaths : public ImporterPolicies
{
protected:
    ImporterPaths() { Attach(); }
    // Expects the document to be stored: the lookup would otherwise add an empty entry to the
    // store.
    std::string StoredOwner(int n) { return Text(Store().store[Key(n)].root.owner.Get()); }
};

TEST_F(ImporterPaths, AKeylessChildBlockReachesValidationWhichWarnsOrRefusesBeforeTheStoredDocumentGoes)
{
    struct Case
    {
        bool checkBeforeSave;
        bool stored;
        const char* counts;
        Log log;
        const char* title; // stored afterwards
    };
    const std::string readerError = "error: [ERROR] [line=0, pos=0]: Invalid block. Block key is empty.";
    // Without the check the document is saved and the empty key is only a warning. With it the
    // save is refused, and a stored document keeps its title "alt". OnDocument comes before
    // validation in both cases, so a "document new" line does not mean that the document was
    // saved.
    const Case cases[] = {
        {false, false, "1/0/0", {"document new BESTAND 00000001", kKeylessWarning}, "neu"},
        {false, true, "1/0/0", {kOverwritten1, "document replaced BESTAND 00000001", kKeylessWarning}, "neu"},
        {true, false, "0/1/1", {"document new BESTAND 00000001", kNotSaved1, readerError}, "-"},
        {true,
         true,
         "0/1/1",
         {kOverwritten1, "document replaced BESTAND 00000001", kNotSaved1, readerError},
         "alt"},
    };
    KelmarTest::WriteFile(PathOf("a.uld"), kKeylessFileBlock);
    events->existsAnswer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.checkBeforeSave ? "check" : "no check") + (c.stored ? ", stored" : ""));
        Store().store.clear();
        events->log.clear();
        if (c.stored)
            Stored(1, u"alt", u"u1");
        // Emptied after the old document was stored, so that only the calls of the import itself
        // are looked at below.
        Store().calls.clear();
        importer->SetCheckBeforeSave(c.checkBeforeSave);
        EXPECT_EQ("", Run("a.uld"));
        EXPECT_EQ(c.counts, Counts());
        EXPECT_EQ(c.log, events->log);
        EXPECT_EQ(c.title, StoredTitle(1));
        // The title alone would not show a document that was deleted and put back, so the calls to
        // the store must contain no deletion at all.
        if (c.checkBeforeSave && c.stored) {
            for (const std::string& call : Store().calls)
                EXPECT_NE("Delete", call.substr(0, 6)) << "the stored document went first";
        }
    }
}

TEST_F(ImporterPaths, AReplacementIsOneTransactionRolledBackWhenTheSaveFails)
{
    const Holdwell::CoPtr<SnapshotTransactions> transactions{
        new Holdwell::UnknownImplT<SnapshotTransactions>};
    // The service works on the same store the importer writes to, otherwise a rollback would have
    // nothing to put back.
    transactions->store = &Store();
    Environment().transactions = Holdwell::CoPtr<ITransactionService>(transactions);
    struct Case
    {
        bool stored;
        bool failWrite;
        const char* counts;
        Log calls;
        const char* title;
    };
    // Replacing a document runs inside one transaction, so a failed write brings "alt" back
    // through the rollback. A new document replaces nothing and begins no transaction.
    const Case cases[] = {
        {true, true, "0/1/1", {"Begin", "Rollback"}, "alt"},
        {true, false, "1/0/0", {"Begin", "Commit"}, "neu"},
        {false, false, "1/0/0", {}, "neu"},
    };
    WriteXML("a.xml", {NewFonds(1, u"neu")});
    events->existsAnswer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? "stored" : "new") + (c.failWrite ? ", failing write" : ""));
        Store().store.clear();
        // Writing must work while the old document is stored. The failure is switched on
        // afterwards and so hits the import alone.
        Store().failWrite = false;
        if (c.stored)
            Stored(1, u"alt", u"u1");
        transactions->calls.clear();
        Store().failWrite = c.failWrite;
        EXPECT_EQ("", Run("a.xml"));
        EXPECT_EQ(c.counts, Counts());
        EXPECT_EQ(c.calls, transactions->calls);
        EXPECT_EQ(c.title, StoredTitle(1));
    }
}

TEST_F(ImporterPaths, TheOwnerBecomesTheImportingUserUnlessTheUserIsAnAdministrator)
{
    {
        const PersistentDocumentPtr document = NewFonds(1, u"neu");
        // The owner in the file is u2, who is neither the plain user u1 nor the administrator u3.
        // The owner found in the store thus tells which rule was applied.
        document->SetOwnerID(UserID(String(u"u2")), false);
        WriteXML("a.xml", {document});
        Writer("j.xml")->SaveDocument(Holdwell::AutoPtrC<PersistentDocument>(document), lsFree, String());
    }
    struct Case
    {
        const char* leaf;
        bool admin;
        bool stored; // by u3, with no access list: only the owner may save it
        const char* counts;
        const char* owner;
    };
    const Holdwell::CoPtr<KelmarTest::ClientAgent> plain = Environment().agent;
    const Holdwell::CoPtr<KelmarTest::ClientAgent> admin{new Holdwell::UnknownImplT<AdminAgent>};
    admin->userID = u"u3";
    // A plain user becomes the owner, while an administrator leaves the owner from the file in
    // place. Over a document of u3 the plain user is refused, by XML and by journal alike, and u3
    // stays the owner.
    const Case cases[] = {
        {"a.xml", false, false, "1/0/0", "u1"}, {"a.xml", true, false, "1/0/0", "u2"},
        {"j.xml", false, false, "1/0/0", "u1"}, {"j.xml", true, false, "1/0/0", "u2"},
        {"a.xml", false, true, "0/1/1", "u3"},  {"a.xml", true, true, "1/0/0", "u2"},
        {"j.xml", false, true, "0/1/1", "u3"},
    };
    events->existsAnswer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + (c.admin ? " as administrator" : "") +
                     (c.stored ? ", stored" : ""));
        Store().store.clear();
        // The owners outlive the documents in the store, so they are emptied too; otherwise a case
        // without a stored document would still find u3 as the owner.
        Environment().securityStore->owners.clear();
        if (c.stored)
            Stored(1, u"alt", u"u3");
        // The agent decides who imports, so it is exchanged before the run, and the plain one is
        // put back for the other cases.
        Environment().agent = c.admin ? admin : plain;
        EXPECT_EQ("", Run(c.leaf));
        EXPECT_EQ(c.counts, Counts());
        EXPECT_EQ(c.owner, StoredOwner(1));
    }
}

// "[ERROR] [line=<line>, pos=1]: " and the ULD reader's text for the line `text`.
std::string Unrecognized(int line, const std::string& text)
{
    return "error: [ERROR] [line=" + std::to_string(line) + ", pos=1]: Unrecognized characters sequence - '" +
           text +
           "'. If it is multi-line field value continuation then the first line with tag is not detected.";
}

TEST_F(ImporterPaths, OneReadingErrorIsReportedPerDocument)
{
    KelmarTest::WriteFile(PathOf("a.uld"), "blk= BESTAND\r\neins\r\nzwei\r\nKEY= 00000001\r\n"
                                           "blk= BESTAND\r\ndrei\r\nKEY= 00000002\r\n");
    EXPECT_EQ("", Run("a.uld"));
    // Unreadable lines are reported as errors through the events, but the documents are imported
    // and the error count stays 0.
    EXPECT_EQ("2/0/0", Counts());
    EXPECT_EQ((Log{Unrecognized(2, "eins"), "document new BESTAND 00000001", Unrecognized(6, "drei"),
                   "document new BESTAND 00000002"}),
              events->log);
}

TEST_F(ImporterPaths, ARecoveredReadingErrorImportsWhatWasReadOnce)
{
    std::string text = SetText({NewFonds(1, u"neu")});
    // The field without a type goes in just before the first closing block tag, after the title
    // has been read, so there is already something worth importing when the reader fails.
    text.insert(text.find("</kx:Block>"), "<kx:Field Value=\"v\"/>");
    KelmarTest::WriteFile(PathOf("a.xml"), text);
    // Before its key a document has nothing to import.
    KelmarTest::WriteFile(PathOf("a.uld"), "blk= BESTAND\r\neins\r\nKEY= 00000001\r\nTITEL= neu\r\n");
    // Line and position follow from how the document writer lays out the text, so a change of that
    // layout moves them.
    const std::string missingType = "[line=5, pos=24]: Missing attribute 'Type' for element 'kx:Field'.";
    struct Case
    {
        const char* leaf;
        bool recover;
        Log log;
    };
    // Without recovery the error is logged and the document is imported as far as it was read.
    // With recovery the error becomes a warning. The bad ULD line is no critical error, so its log
    // is the plain one even though recovery is allowed.
    const Case cases[] = {
        {"a.xml", false, {"error: [ERROR] " + missingType, "document new BESTAND 00000001"}},
        // The reader reads on and hands the document over once more.
        {"a.xml",
         true,
         {"document new BESTAND 00000001",
          "warning: [WARNING] [line=5, pos=24]: Recovered from critical error while importing."}},
        {"a.uld", true, {Unrecognized(2, "eins"), "document new BESTAND 00000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + (c.recover ? " recovered" : ""));
        Store().store.clear();
        events->log.clear();
        events->recover = c.recover;
        EXPECT_EQ("", Run(c.leaf));
        // The recovered document reaches the importer twice but must count once, and it must not
        // be taken for an existing document the second time.
        EXPECT_EQ("1/0/0", Counts());
        EXPECT_EQ(c.log, events->log);
        EXPECT_EQ("neu", StoredTitle(1));
    }
}

TEST_F(ImporterPaths, AJournalReportsStatusChangesAndFailedDeletionsWhateverIsReported)
{
    Stored(1, u"eins", u"u1");
    Stored(2, u"zwei", u"u1");
    {
        const Holdwell::CoPtr<IDataLogWriter> writer = Writer("j.xml");
        writer->ChangeDocumentStatus(
            KeyRange(KelmarDef::BlockKey(FondsKey(1).GetText()), KelmarDef::BlockKey(FondsKey(1).GetText())),
            dsReviewed, true, Holdwell::CoPtrC<Askwell::IFilter>());
        // A key of a type other than the stored documents; deleting it fails, whereas deleting a
        // missing document of the known type succeeds. The type name is padded with spaces to
        // eight characters.
        writer->DeleteDocument(KelmarDef::DocKey(String(u"FREMD   00000001")));
        writer->DeleteDocument(FondsKey(2));
    }
    for (const bool report : {false, true}) {
        SCOPED_TRACE(report ? "reported" : "not reported");
        events->log.clear();
        // The first pass deletes document 2, so it is stored again for the second. Document 1 is
        // left as it is and its status change is still reported.
        Stored(2, u"zwei", u"u1");
        importer->SetReportImported(report);
        EXPECT_EQ("", Run("j.xml"));
        // A failed deletion is no import.
        EXPECT_EQ("1/1/1", Counts());
        EXPECT_EQ(dsReviewed, Store().store[Key(1)].status);
        EXPECT_EQ("-", StoredTitle(2));
        // Successful deletions are reported only on request, which gives the fourth line. The
        // status change and the failed deletion with its error make up the three that always come.
        ASSERT_EQ(report ? 4u : 3u, events->log.size()) << ::testing::PrintToString(events->log);
        EXPECT_EQ("message: BESTAND 00000001", events->log[0]);
        EXPECT_EQ("message: Document delete failed: 'FREMD   00000001'", events->log[1]);
        // The first 21 characters end right after "line=", so the position in the journal and the
        // wording of the cause are not compared.
        EXPECT_EQ("error: [ERROR] [line=", events->log[2].substr(0, 21));
        if (report) {
            EXPECT_EQ("message: Document deleted: 'BESTAND 00000002'", events->log[3]);
        }
    }
}

} // namespace

} // namespace KelmarDocTest
