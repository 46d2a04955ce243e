/*
 * Checks the XML journal of document changes from the bytes on disk upwards: first the writer that
 * appends entries, then the write file that owns a writer and can be closed and reopened, then the
 * service that ties a write file to logon and logoff. Expected files are put together from an
 * opening tag, entry lines and a closing tag and compared byte by byte. A writer holds its file
 * for as long as it lives, so the scopes and temporaries in these tests decide when a journal is
 * free for the next writer. Time comes from a settable clock, which makes timestamps and the file
 * names derived from them predictable. The last test runs eight writing threads against one thread
 * that keeps changing the journal.
 */
#include "kelmardoc_DataLogSupport.h"

#include <kelmardoc_clock.h>

#include <Faulter_Errors.h>
#include <KelmarDef_LogonEvents.h>
#include <Loomtrace_ThreadDebugger.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
namespace fs = std::filesystem;

using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

// Both ends are named by the text of a document key and both appear in the entry, as MinKey and
// MaxKey. Range(1, 1) therefore gives the same key twice and not an empty range.
KeyRange Range(int from, int to)
{
    return KeyRange(KelmarDef::BlockKey(FondsKey(from).GetText()),
                    KelmarDef::BlockKey(FondsKey(to).GetText()));
}

// The two question marks in the condition are matched by two parameters, added in the order in
// which the entry is expected to list them. The operators contain < and >, so writing this filter
// also exercises escaping inside an attribute.
FilterPtrC TwoParameterFilter()
{
    const Holdwell::CoPtr<Askwell::ParametrizedFilter> filter =
        Askwell::ParametrizedFilter::Create(u"DOCKEY>=? AND DOCKEY<=?");
    filter->AddParam(Askwell::QueryParam(u"DOCKEY1", "String", u"BESTAND 00000001"));
    filter->AddParam(Askwell::QueryParam(u"DOCKEY2", "String", u"BESTAND 00000009"));
    return FilterPtrC(filter);
}

// The journal without its opening and closing tag: the entries.
std::string Entries(const std::string& journal, const std::string& connection)
{
    // The journal must be at least as long as its opening and closing tag together, since the
    // lengths are subtracted unchecked. The expectations report a wrong frame but do not stop the
    // function, so the text cut out below is still compared by the caller.
    const std::string opening = Opening(connection);
    EXPECT_EQ(journal.substr(0, opening.size()), opening);
    EXPECT_EQ(journal.substr(journal.size() - kClosing.size()), kClosing);
    return journal.substr(opening.size(), journal.size() - opening.size() - kClosing.size());
}

} // namespace

// ---- the file ---------------------------------------------------------------------------

TEST_F(DataLogFixture, ANewJournalHoldsItsOpeningAndTheClosingTagOnly)
{
    // The writer is a temporary and is gone at the end of this statement, so the bytes are those
    // of a released file. They begin with the UTF-8 byte order mark, and no line break follows the
    // closing tag.
    Writer("new.xml");
    EXPECT_EQ(Bytes("new.xml"), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<DataLog ConnectionDef=\"Archiv\">\r\n"
                                "</DataLog>");
}

TEST_F(DataLogFixture, OpeningContinuesOnlyTheJournalOfTheSameConnection)
{
    // A journal of two entries, written by the writer itself.
    const auto journal = [&](const char16_t* connection) {
        const fs::path path = PathOf("source.xml");
        fs::remove(path);
        {
            // The inner scope releases the writer before the file is read and before the next call
            // removes and recreates it.
            const auto writer = KelmarDoc::CreateDataLogWriter(NameOf(path), String(connection), true);
            writer->DeleteDocument(FondsKey(1));
            writer->DeleteDocument(FondsKey(2));
        }
        return KelmarTest::ReadFile(path);
    };
    // A journal grown beyond one block of the header search.
    const auto large = [&] {
        // Entries are put in front of the closing tag, so the result is still a complete journal.
        // A deletion line is 78 bytes long, so the loop stops after 14,103 lines with 1,100,034
        // bytes. The remainder keeps the document numbers between 0 and 99.
        std::string text = journal(u"Archiv");
        std::string entries;
        for (int n = 0; entries.size() <= 1100000; ++n)
            entries += DeleteLine(n % 100);
        return text.insert(text.size() - kClosing.size(), entries);
    };
    const std::string plain = journal(u"Archiv");
    const std::string escaped = journal(u"A&B;C");
    struct Row
    {
        // Printed with a failed expectation, to tell which row it was.
        const char* name;
        std::string before;
        const char16_t* connection;
        bool overwrite;
        bool continued;   // false: started anew
        // Left empty for the large journal, where the loop below derives it from `before`. It is
        // not used when the journal is started anew.
        std::string stem; // what stays of `before` when continued
    };
    // The number 10 is the length of the closing tag </DataLog>. A continued journal loses that
    // tag, gains the new entry and gets the tag again, so what stays is the old text less its last
    // 10 characters. The row for "Arch" makes sure that the whole name is compared: a match on the
    // beginning of "Archiv" would continue the wrong journal.
    const Row rows[] = {
        {"the same connection", plain, u"Archiv", false, true, plain.substr(0, plain.size() - 10)},
        {"without its closing tag", plain.substr(0, plain.size() - 10), u"Archiv", false, true,
         plain.substr(0, plain.size() - 10)},
        {"a name the writer escapes", escaped, u"A&B;C", false, true, escaped.substr(0, escaped.size() - 10)},
        {"larger than a block", large(), u"Archiv", false, true, ""},
        {"another connection", plain, u"Archiv2", false, false, ""},
        {"a connection named like the start of another", plain, u"Arch", false, false, ""},
        {"an empty file", "", u"Archiv", false, false, ""},
        {"overwritten", plain, u"Archiv", true, false, ""},
    };
    for (const Row& row : rows) {
        KelmarTest::WriteFile(PathOf("journal.xml"), row.before);
        // Opening, writing and releasing happen in this one statement. The next row can then write
        // the same file again without meeting a writer that still holds it.
        Writer("journal.xml", row.connection, row.overwrite)->DeleteDocument(FondsKey(7));
        const std::string after = Bytes("journal.xml");
        // For the empty file the subtraction wraps round to a very large count, which substr cuts
        // to the length of the text, so the result is an empty string.
        const std::string stem = row.stem.empty() ? row.before.substr(0, row.before.size() - 10) : row.stem;
        if (row.continued) {
            EXPECT_EQ(after, stem + DeleteLine(7) + kClosing) << row.name;
        } else {
            EXPECT_EQ(after, Opening(Text(String(row.connection))) + DeleteLine(7) + kClosing) << row.name;
        }
    }
    // The semicolon is escaped along with the ampersand: A&B;C becomes A&amp;B&#x3b;C. The opening
    // is searched for in this written form, so the rows above depend on the escaping being the
    // same each time.
    EXPECT_EQ(escaped.substr(0, Opening("A&amp;B&#x3b;C").size()), Opening("A&amp;B&#x3b;C"));
    // A journal that is replaced, be it for another connection or by overwriting, is not set aside
    // under a numbered name. That is reserved for files that hold no journal, as a later test
    // shows.
    EXPECT_FALSE(fs::exists(PathOf("journal.xml.1")));
}

TEST_F(DataLogFixture, MissingFoldersAreCreatedAndANameWithoutFolderCreatesNone)
{
    Writer("a/b/c/journal.xml");
    EXPECT_EQ(Bytes("a/b/c/journal.xml"), Opening("Archiv") + kClosing);

    // The current folder belongs to the whole process, so it is put back straight after the call
    // and before anything is compared. The name passed here has no folder part, so there is
    // nothing to create and the file lands in the current folder.
    const fs::path here = fs::current_path();
    fs::current_path(folder.Root());
    KelmarDoc::CreateDataLogWriter(String(u"plain.xml"), String(u"Archiv"), false);
    fs::current_path(here);
    EXPECT_EQ(Bytes("plain.xml"), Opening("Archiv") + kClosing);

    // A plain file stands where a folder is needed, so the folder cannot be created. The 25
    // characters compared are the message up to and including the quote that precedes the path.
    KelmarTest::WriteFile(PathOf("file"), "x");
    EXPECT_EQ(RaisedText([&] { Writer("file/journal.xml"); }).substr(0, 25), "Could not create folder '");
}

// A file that holds no journal is kept aside, never emptied: a mistyped name must not
// wipe what it names.
TEST_F(DataLogFixture, AFileThatIsNoJournalIsKeptUnderTheFirstFreeName)
{
    KelmarTest::WriteFile(PathOf("notes.txt"), "my notes");
    // With the first numbered name taken, the old content has to go to notes.txt.2. Neither the
    // earlier copy nor the notes may be overwritten.
    KelmarTest::WriteFile(PathOf("notes.txt.1"), "older notes");
    Writer("notes.txt")->DeleteDocument(FondsKey(1));
    EXPECT_EQ(Bytes("notes.txt"), Opening("Archiv") + DeleteLine(1) + kClosing);
    EXPECT_EQ(Bytes("notes.txt.1"), "older notes");
    EXPECT_EQ(Bytes("notes.txt.2"), "my notes");
}

// A journal cut by a crash: inside the opening it holds nothing and starts anew in
// place; inside an entry it continues after the last complete one.
TEST_F(DataLogFixture, AJournalCutAnywhereIsContinuedAfterItsLastCompleteEntry)
{
    std::string whole;
    {
        // The connection name has escaped characters, so some of the cuts below fall inside an
        // escape sequence of the opening. The second entry spans several lines and has nested
        // elements, so other cuts fall between its lines, where a line break does not yet mean the
        // end of an entry.
        const auto writer = Writer("whole.xml", u"A&B;C");
        writer->DeleteDocument(FondsKey(1));
        writer->ChangeDocumentStatus(Range(1, 3), dsReviewed, false, TwoParameterFilter());
        whole = Bytes("whole.xml");
    }
    const std::string opening = Opening("A&amp;B&#x3b;C");
    // The end of the first entry, line break included.
    const std::size_t lastEntry = opening.size() + DeleteLine(1).size();
    // Tries every length from the empty file to one byte short of the whole. Each round rewrites
    // the file and lets a temporary writer repair it, so no round depends on the one before.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        KelmarTest::WriteFile(PathOf("cut.xml"), whole.substr(0, cut));
        Writer("cut.xml", u"A&B;C")->DeleteDocument(FondsKey(7));
        std::string kept; // the complete entries
        // The 2 stands for the line break after an entry. An entry counts as complete once its
        // last > is there, even if the line break is missing or half written, and the writer
        // supplies the break again. Both entries survive from this length on, so a cut in the
        // closing tag loses nothing.
        if (cut >= whole.size() - kClosing.size() - 2)
            kept = whole.substr(opening.size(), whole.size() - kClosing.size() - opening.size());
        else if (cut >= lastEntry - 2)
            kept = DeleteLine(1);
        // The repaired journal has to be exact: no remains of the broken entry, no doubled line
        // break, one closing tag. For cuts inside the opening `kept` is empty and the file equals
        // a fresh journal with a single entry.
        EXPECT_EQ(Bytes("cut.xml"), opening + kept + DeleteLine(7) + kClosing) << "cut at " << cut;
        EXPECT_FALSE(fs::exists(PathOf("cut.xml.1"))) << "cut at " << cut;
    }
}

TEST_F(DataLogFixture, EveryEntryIsWrittenAsTheFormatSays)
{
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand <A> & \"B\"");
    struct Row
    {
        const char* name;
        // Called twice in each round, on a journal of its own and on the shared one, so it must
        // not keep state between calls.
        std::function<void(IDataLogWriter&)> write;
        std::string entry;
    };
    const std::string stamp = "Timestamp=\"" + kMidnight2000 + "\"";
    // Attributes and elements that carry nothing are left out. A free lock has no LockUserID
    // although a user is passed, an unforced change has no ForcedChange, and the Filter element is
    // missing both for a null filter and for one without a condition.
    const Row rows[] = {
        {"free lock", [](IDataLogWriter& w) { w.SetDocumentLock(FondsKey(1), lsFree, String(u"anna")); },
         "  <SetDocumentLock " + stamp + " DocKey=\"BESTAND 00000001\" LockState=\"lsFree\"/>\r\n"},
        {"read-only lock",
         [](IDataLogWriter& w) { w.SetDocumentLock(FondsKey(1), lsReadOnly, String(u"anna")); },
         "  <SetDocumentLock " + stamp +
             " DocKey=\"BESTAND 00000001\" LockState=\"lsReadOnly\" LockUserID=\"anna\"/>\r\n"},
        {"deletion", [](IDataLogWriter& w) { w.DeleteDocument(FondsKey(2)); },
         "  <DeleteDocument " + stamp + " DocKey=\"BESTAND 00000002\"/>\r\n"},
        {"forced status change without filter",
         [](IDataLogWriter& w) { w.ChangeDocumentStatus(Range(1, 1), dsPublished, true, FilterPtrC()); },
         "  <ChangeDocumentStatus " + stamp +
             " Status=\"dsPublished\" ForcedChange=\"true\">\r\n"
             "    <KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000001\"/>\r\n"
             "  </ChangeDocumentStatus>\r\n"},
        {"unforced status change with an empty filter",
         [](IDataLogWriter& w) {
             // Here the filter object exists but holds no condition, unlike the null pointer in
             // the row above. Both have to give an entry without a Filter element.
             w.ChangeDocumentStatus(Range(1, 2), dsNew, false,
                                    FilterPtrC(Askwell::ParametrizedFilter::Create()));
         },
         "  <ChangeDocumentStatus " + stamp +
             " Status=\"dsNew\">\r\n"
             "    <KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000002\"/>\r\n"
             "  </ChangeDocumentStatus>\r\n"},
        {"status change with a filter of two parameters",
         [](IDataLogWriter& w) {
             w.ChangeDocumentStatus(Range(1, 9), dsReviewed, false, TwoParameterFilter());
         },
         "  <ChangeDocumentStatus " + stamp +
             " Status=\"dsReviewed\">\r\n"
             "    <KeyRange MinKey=\"BESTAND 00000001\" MaxKey=\"BESTAND 00000009\"/>\r\n"
             "    <Filter SQL=\"DOCKEY&gt;=? AND DOCKEY&lt;=?\">\r\n"
             "      <Param Name=\"DOCKEY1\" Type=\"String\" Value=\"BESTAND 00000001\"/>\r\n"
             "      <Param Name=\"DOCKEY2\" Type=\"String\" Value=\"BESTAND 00000009\"/>\r\n"
             "    </Filter>\r\n"
             "  </ChangeDocumentStatus>\r\n"},
    };
    std::string all;
    const auto writer = Writer("entries.xml");
    for (const Row& row : rows) {
        // Overwriting gives the row an otherwise empty journal, which shows the entry alone. The
        // shared writer stays open throughout, so the comparison with `all` shows that a new entry
        // leaves the earlier ones untouched and that the closing tag is in place after each write.
        const auto single = Writer("single.xml", u"Archiv", true);
        row.write(*single);
        EXPECT_EQ(Entries(Bytes("single.xml"), "Archiv"), row.entry) << row.name;
        row.write(*writer);
        all += row.entry;
        EXPECT_EQ(Entries(Bytes("entries.xml"), "Archiv"), all) << row.name;
    }

    // A saved document: one document element that declares its prefix, nothing else.
    writer->SaveDocument(PersistentDocumentPtrC(document), lsReadOnly, String(u"anna"));
    // What follows the entries already compared is the saved document alone. Its body is checked
    // by features and not as a whole text.
    const std::string saved = Entries(Bytes("entries.xml"), "Archiv").substr(all.size());
    EXPECT_EQ(saved.substr(0, saved.find('\n') + 1),
              "  <SaveDocument " + stamp + " LockState=\"lsReadOnly\" LockUserID=\"anna\">\r\n");
    // Equal positions mean that the first document element declares the prefix itself. The entry
    // can then be read without a declaration on the DataLog element.
    EXPECT_EQ(saved.find("<kx:Document xmlns:kx="), saved.find("<kx:Document"));
    EXPECT_EQ(saved.find("<kx:Document", saved.find("<kx:Document") + 1), std::string::npos);
    EXPECT_EQ(saved.find("ContentInfo"), std::string::npos);
    EXPECT_EQ(saved.find("DocumentSet"), std::string::npos);
    // The closing line is 19 characters long: two blanks, 15 for the tag and two for the line
    // break.
    EXPECT_EQ(saved.substr(saved.size() - 19), "  </SaveDocument>\r\n");

    // A document of the storage definition set is never journalled.
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storage(CreateStorageDefinitionSet());
    const PersistentDocumentPtr settings = session->CreateDocument(
        storage->GetDocumentDef(u"RootProp"), KelmarDef::DocKey(String(u"RootProp00000001")));
    // The writer decides by the definition the document was created from. Such a document raises
    // nothing and leaves the file byte for byte as it was.
    const std::string before = Bytes("entries.xml");
    writer->SaveDocument(PersistentDocumentPtrC(settings), lsFree, String());
    EXPECT_EQ(Bytes("entries.xml"), before);

    if (!HavePython())
        GTEST_SKIP() << "no python3 to read the journal with";
    // An independent XML parser reads the journal back, so escaped text such as &gt;= has to come
    // out as the plain >= again. The writer is still open at this point, which works because the
    // closing tag is on disk after each entry.
    EXPECT_EQ(MinidomView(PathOf("entries.xml")),
              "DataLog Archiv\n"
              "SetDocumentLock Timestamp=125911584000000000 DocKey=BESTAND 00000001 LockState=lsFree\n"
              "SetDocumentLock Timestamp=125911584000000000 DocKey=BESTAND 00000001 LockState=lsReadOnly "
              "LockUserID=anna\n"
              "DeleteDocument Timestamp=125911584000000000 DocKey=BESTAND 00000002\n"
              "ChangeDocumentStatus Timestamp=125911584000000000 Status=dsPublished ForcedChange=true\n"
              "  KeyRange MinKey=BESTAND 00000001 MaxKey=BESTAND 00000001\n"
              "ChangeDocumentStatus Timestamp=125911584000000000 Status=dsNew\n"
              "  KeyRange MinKey=BESTAND 00000001 MaxKey=BESTAND 00000002\n"
              "ChangeDocumentStatus Timestamp=125911584000000000 Status=dsReviewed\n"
              "  KeyRange MinKey=BESTAND 00000001 MaxKey=BESTAND 00000009\n"
              "  Filter SQL=DOCKEY>=? AND DOCKEY<=?\n"
              "SaveDocument Timestamp=125911584000000000 LockState=lsReadOnly LockUserID=anna\n"
              "  kx:Document xmlns:kx=http://kelmar.org/Kelmar/DefService/XMLSchema DocKey=BESTAND 00000001");
}

TEST_F(DataLogFixture, AConnectionNameWithEscapedCharactersReadsBackUnchanged)
{
    if (!HavePython())
        GTEST_SKIP() << "no python3 to read the journal with";
    // The name holds quotes, angle brackets, a line break and a letter outside ASCII. An XML
    // parser turns a literal line break inside an attribute into blanks, so the name can only read
    // back unchanged if the break is written as character references.
    Writer("names.xml", u"A&B;C <\"Z\">\r\nx\u00e9")->DeleteDocument(FondsKey(1));
    EXPECT_EQ(MinidomView(PathOf("names.xml")),
              "DataLog A&B;C <\"Z\">\r\nx\xC3\xA9\n"
              "DeleteDocument Timestamp=125911584000000000 DocKey=BESTAND 00000001");
    // And the journal is continued under that name.
    Writer("names.xml", u"A&B;C <\"Z\">\r\nx\u00e9")->DeleteDocument(FondsKey(2));
    EXPECT_NE(Bytes("names.xml").find(DeleteLine(1) + DeleteLine(2)), std::string::npos);
}

// The value for midnight follows from the days: 145,731 times 86,400 seconds is 12,591,158,400
// seconds, and times ten million that is 125911584000000000. One second later the count is
// 10,000,000 higher, which the second row checks.
TEST_F(DataLogFixture, TheTimestampCountsTicksOfLocalTimeSince1601)
{
    // 145,731 days from 1 January 1601 to 1 January 2000, ten million ticks a second.
    const struct
    {
        Chronel::DateTime at;
        const char* stamp;
    } rows[] = {
        {LocalTime(2000, 1, 1, 0, 0, 0), "125911584000000000"},
        {LocalTime(2000, 1, 1, 0, 0, 1), "125911584010000000"},
    };
    for (const auto& row : rows) {
        clock.Set(row.at);
        Writer("stamps.xml", u"Archiv", true)->DeleteDocument(FondsKey(1));
        EXPECT_EQ(Entries(Bytes("stamps.xml"), "Archiv"), std::string("  <DeleteDocument Timestamp=\"") +
                                                              row.stamp +
                                                              "\" DocKey=\"BESTAND 00000001\"/>\r\n");
    }
}

// A write that fails half way is cut back: the journal stays as it was.
TEST_F(DataLogFixture, AFailedEntryLeavesTheJournalAsItWas)
{
    const auto writer = Writer("full.xml");
    writer->DeleteDocument(FondsKey(1));
    const std::string before = Bytes("full.xml");
    // The file may not grow beyond its size plus a few bytes: the entry cannot be
    // written whole, as on a full disk.
    struct rlimit old
    {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the writer can react to it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // A deletion entry makes the file 78 bytes longer and the limit leaves room for 20, so the
    // write starts but cannot finish.
    limit.rlim_cur = before.size() + 20;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The text is only stored here and compared after the limit is lifted, because the limit
    // applies to whatever file this process writes, test output included. The signal handling is
    // restored last, so at no time is the limit in force with the default action.
    const std::string raised = RaisedText([&] { writer->DeleteDocument(FondsKey(2)); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(raised, "<nothing raised>");
    EXPECT_EQ(Bytes("full.xml"), before);
    // The writer goes on where it stood.
    writer->DeleteDocument(FondsKey(3));
    EXPECT_EQ(Bytes("full.xml"), Opening("Archiv") + DeleteLine(1) + DeleteLine(3) + kClosing);
}

TEST_F(DataLogFixture, ASecondWriterOnAnOpenJournalIsRefusedWithError32)
{
    const auto writer = Writer("held.xml");
    writer->DeleteDocument(FondsKey(1));
    const std::string held = Bytes("held.xml");
    const std::string message =
        "Error opening file '" + PathOf("held.xml").string() +
        "': \r\nThe process cannot access the file because it is being used by another "
        "process.";
    // Asking to overwrite gives no right to a file that is in use: the refusal has to come before
    // anything is cut, which the comparison with `held` further down confirms.
    for (bool overwrite : {false, true}) {
        const Faulter::ExceptionInfoPtr info =
            KelmarTest::Raised([&] { Writer("held.xml", u"Archiv", overwrite); });
        EXPECT_EQ(KelmarTest::CodeOf(info), 32);
        EXPECT_EQ(RaisedText([&] { Writer("held.xml", u"Archiv", overwrite); }), message);
    }
    // Another process.
    const pid_t child = ::fork();
    // The child reports through its exit code: 0 for the expected error 32, 1 if the journal could
    // be opened, 2 for another error code. It leaves with _exit, so it neither runs the parent's
    // cleanup nor writes out buffered test output a second time.
    if (child == 0) {
        int code = 1;
        try {
            Writer("held.xml");
        } catch (const Faulter::InformativeException& e) {
            code = KelmarTest::CodeOf(e.GetExceptionInfo()) == 32 ? 0 : 2;
        }
        ::_exit(code);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes("held.xml"), held);
    // Readers are not kept out.
    EXPECT_EQ(KelmarTest::ReadFile(PathOf("held.xml")), held);
}

// ---- the write file and the service ---------------------------------------------------

TEST_F(DataLogFixture, AWriteFileIsClosedOpenedAndReopenedKeepingItsNames)
{
    const String journal = NameOf(PathOf("file.xml"));
    const Holdwell::CoPtr<IDataLogWriteFile> file = CreateDataLogWriteFile();
    // Puts the three visible properties into one text. A file that was never opened gives "closed
    // " with an empty name, and " writer" is added only when there is a writer to hand out.
    const auto state = [&] {
        return std::string(file->IsOpen() ? "open " : "closed ") + Text(file->GetFileName()) +
               (file->GetWriter().IsNull() ? "" : " writer");
    };
    EXPECT_EQ(state(), "closed ");
    EXPECT_FALSE(Holdwell::CoPtr<Holdwell::IGetThreadMutex>(file)->GetThreadMutex() == nullptr);

    file->Open(journal, String(u"Archiv"));
    EXPECT_EQ(state(), "open " + Text(journal) + " writer");
    // This pointer keeps the writer object alive past Close. Holding a writer must not hold the
    // file, and later calls on it have to do nothing.
    const Holdwell::CoPtr<IDataLogWriter> kept = file->GetWriter();
    kept->DeleteDocument(FondsKey(1));

    file->Close();
    EXPECT_EQ(state(), "closed " + Text(journal));
    // The writer kept from before writes nothing and raises nothing.
    kept->DeleteDocument(FondsKey(2));
    kept->SaveDocument(PersistentDocumentPtrC(NewFonds(2, u"B")), lsFree, String());
    EXPECT_EQ(Bytes("file.xml"), Opening("Archiv") + DeleteLine(1) + kClosing);
    // Closing a file that is already closed is allowed and keeps the names, which Reopen needs
    // next.
    file->Close();

    file->Reopen();
    EXPECT_EQ(state(), "open " + Text(journal) + " writer");
    file->GetWriter()->DeleteDocument(FondsKey(3));
    EXPECT_EQ(Bytes("file.xml"), Opening("Archiv") + DeleteLine(1) + DeleteLine(3) + kClosing);

    // A failed open leaves the file closed with its old names.
    KelmarTest::WriteFile(PathOf("plain"), "x");
    EXPECT_NE(RaisedText([&] { file->Open(NameOf(PathOf("plain/x.xml")), String(u"Other")); }), "");
    EXPECT_EQ(state(), "closed " + Text(journal));
    file->Reopen();
    EXPECT_EQ(state(), "open " + Text(journal) + " writer");

    // The file made with names is open; letting it go lets the next writer in.
    {
        const Holdwell::CoPtr<IDataLogWriteFile> second =
            CreateDataLogWriteFile(NameOf(PathOf("two.xml")), String(u"A"));
        // The pointer is released at the end of this block, and the writer after it opens the same
        // journal. It would be refused if the write file had not let go.
        EXPECT_TRUE(second->IsOpen());
    }
    Writer("two.xml", u"A");
}

TEST_F(DataLogFixture, ATemporaryCloseReopensOnEveryPathOnlyWhatItClosed)
{
    const String journal = NameOf(PathOf("file.xml"));
    const Holdwell::CoPtr<IDataLogWriteFile> file = CreateDataLogWriteFile(journal, String(u"Archiv"));
    {
        // The constructor closes the file and the destructor opens it again, so the order of the
        // blocks matters: what has to happen while the file is free belongs inside the scope.
        const TempCloseDataLogWriteFile closed(file);
        EXPECT_TRUE(closed.HasClosed());
        EXPECT_FALSE(file->IsOpen());
        // Closed, the journal is whole and another writer may take the file.
        Writer("file.xml", u"Archiv")->DeleteDocument(FondsKey(1));
    }
    // An assertion that stops the test, because the next line uses the writer without a check and
    // a closed file has none.
    ASSERT_TRUE(file->IsOpen());
    file->GetWriter()->DeleteDocument(FondsKey(2));
    EXPECT_EQ(Bytes("file.xml"), Opening("Archiv") + DeleteLine(1) + DeleteLine(2) + kClosing);

    // A scope left by a failure reopens too.
    EXPECT_NE(RaisedText([&] {
                  const TempCloseDataLogWriteFile closed(file);
                  Faulter::ThrowException(u"inside");
              }),
              "");
    EXPECT_TRUE(file->IsOpen());

    // Reopened early, the scope leaves the file alone at its end.
    {
        TempCloseDataLogWriteFile closed(file);
        // An early Reopen ends the duty of the scope. The file is then closed by hand, and it must
        // stay closed after the block: a destructor that reopened regardless would undo that.
        closed.Reopen();
        EXPECT_FALSE(closed.HasClosed());
        EXPECT_TRUE(file->IsOpen());
        file->Close();
    }
    EXPECT_FALSE(file->IsOpen());

    // A file closed before stays closed; an empty one is no fault.
    {
        const TempCloseDataLogWriteFile closed(file);
        EXPECT_FALSE(closed.HasClosed());
    }
    EXPECT_FALSE(file->IsOpen());
    const TempCloseDataLogWriteFile none{Holdwell::CoPtr<IDataLogWriteFile>()};
    EXPECT_FALSE(none.HasClosed());
}

TEST_F(DataLogFixture, ATemporaryCloseWhoseReopenFailsLeavesTheFileClosed)
{
    const Holdwell::CoPtr<IDataLogWriteFile> file =
        CreateDataLogWriteFile(NameOf(PathOf("file.xml")), String(u"Archiv"));
    {
        // Declared outside the inner block so that it outlives `closed`. The other writer still
        // holds the journal when the destructor tries to reopen, and lets go at the end of the
        // outer block, in time for the Reopen that follows.
        Holdwell::CoPtr<IDataLogWriter> other;
        {
            // Another writer holds the file when the scope ends: its reopen is
            // refused, and the destructor raises nothing.
            const TempCloseDataLogWriteFile closed(file);
            other = Writer("file.xml", u"Archiv");
        }
        EXPECT_FALSE(file->IsOpen());
    }
    {
        // Reopened by hand, the refusal is raised.
        file->Reopen();
        Holdwell::CoPtr<IDataLogWriter> other;
        TempCloseDataLogWriteFile closed(file);
        other = Writer("file.xml", u"Archiv");
        EXPECT_NE(RaisedText([&] { closed.Reopen(); }), "");
        // A failed Reopen also ends the duty of the scope, so the destructor does not try again.
        // The write file stays closed but keeps its names, and opens once the other writer is
        // gone.
        EXPECT_FALSE(closed.HasClosed());
    }
    EXPECT_FALSE(file->IsOpen());
    file->Reopen();
    EXPECT_TRUE(file->IsOpen());
}

class DataLogServiceFixture : public DataLogFixture
{
protected:
    // Both members refer to one object, seen through two interfaces. `events` is made from
    // `service`, so `service` has to be declared first, as members are initialised in the order of
    // their declaration. The data log is not switched on here; a test does that with
    // EnableDataLog.
    DataLogServiceFixture() : service(CreateDataLogService(session->environment.Get())), events(service)
    {
        ConnectionDef definition = Environment().GetConnDef();
        definition.m_strName = u"Archiv";
        definition.m_strDataLogFileName = NameOf(PathOf("logs/journal.xml"));
        Environment().SetConnDef(definition);
    }

    void EnableDataLog(bool enabled) const
    {
        ConnectionDef definition = Environment().GetConnDef();
        definition.m_bDataLogEnabled = enabled;
        Environment().SetConnDef(definition);
    }
    std::string JournalName() const { return Text(Environment().GetConnDef().GetEffectiveDataLogFileName()); }
    // Writes an entry by the steps every caller follows; false when nothing was written.
    bool WriteEntry(int n) const
    {
        // The steps are: fetch the write file, lock it, fetch its writer, write. The writer is
        // fetched under the lock, since one fetched earlier may belong to a journal closed in the
        // meantime and would write nothing without saying so. After logoff there is no write file,
        // which ends in false like a closed one.
        const Holdwell::CoPtr<IDataLogWriteFile> file = service->GetDataLogWriteFile();
        const Loomtrace::DbgThreadMutexLock lock(file.Get(), __FILE__, __LINE__);
        const Holdwell::CoPtr<IDataLogWriter> writer =
            file.IsNull() ? Holdwell::CoPtr<IDataLogWriter>() : file->GetWriter();
        if (writer.IsNull())
            return false;
        writer->DeleteDocument(FondsKey(n));
        return true;
    }

    // Kept for the whole test, while the write file behind it changes with each logon.
    const Holdwell::CoPtr<IDataLogService> service;
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events;
};

TEST_F(DataLogServiceFixture, TheServiceKeepsTheJournalOfTheConnectionFromLogonToLogoff)
{
    // Without data log nothing is opened.
    events->BeforeLogon();
    events->AfterLogon();
    EXPECT_TRUE(service->GetDataLogWriteFile().IsNull());
    EXPECT_FALSE(service->CanInitDataLogFile());
    EXPECT_TRUE(Environment().GetConnDef().m_DataLogTimeStamp.IsEmpty());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service->InitDataLogFile(); })), "CanInitDataLogFile()");

    // The first logon stamps the definition and starts the journal named by it.
    EnableDataLog(true);
    // The stamp becomes part of the file name, in front of the extension: date, time and three
    // digits of milliseconds. Midnight of 1 January 2000 turns journal.xml into
    // journal20000101000000000.xml.
    events->AfterLogon();
    EXPECT_EQ(Environment().GetConnDef().m_DataLogTimeStamp.GetValue(),
              LocalTime(2000, 1, 1, 0, 0, 0).GetValue());
    const std::string first = JournalName();
    EXPECT_EQ(first, PathOf("logs/journal20000101000000000.xml").string());
    const Holdwell::CoPtr<IDataLogWriteFile> file = service->GetDataLogWriteFile();
    EXPECT_EQ(Text(file->GetFileName()), first);
    EXPECT_TRUE(service->CanInitDataLogFile());
    EXPECT_TRUE(WriteEntry(1));

    // A later logon with the same stamp continues that file; the write file it
    // replaces is closed.
    clock.Set(LocalTime(2000, 1, 1, 0, 0, 5));
    // The clock has moved five seconds but the stamp is already set, so the name stays the same
    // and the file is continued. The entry still carries the current time, 50,000,000 ticks later.
    // The former write file has to be closed for this, as a journal in use cannot be opened again.
    events->AfterLogon();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_NE(service->GetDataLogWriteFile().Get(), file.Get());
    EXPECT_TRUE(WriteEntry(2));
    EXPECT_EQ(KelmarTest::ReadFile(first),
              Opening("Archiv") + DeleteLine(1) +
                  "  <DeleteDocument Timestamp=\"125911584050000000\" DocKey=\"BESTAND 00000002\"/>\r\n" +
                  kClosing);

    // A new file on request: the old one stays whole.
    clock.Set(LocalTime(2000, 1, 2, 0, 0, 0));
    const std::string before = KelmarTest::ReadFile(first);
    // Unlike a logon, this sets a new stamp from the clock, now one day later, and so leads to
    // another file name.
    service->InitDataLogFile();
    const std::string second = JournalName();
    EXPECT_EQ(second, PathOf("logs/journal20000102000000000.xml").string());
    EXPECT_EQ(Text(service->GetDataLogWriteFile()->GetFileName()), second);
    EXPECT_EQ(KelmarTest::ReadFile(first), before);
    EXPECT_EQ(KelmarTest::ReadFile(second), Opening("Archiv") + kClosing);

    // After logoff nothing is held.
    events->BeforeLogoff();
    events->AfterLogoff();
    EXPECT_TRUE(service->GetDataLogWriteFile().IsNull());
    EXPECT_FALSE(service->CanInitDataLogFile());
    EXPECT_FALSE(WriteEntry(3));
    Writer("logs/journal20000102000000000.xml"); // nothing holds the file any more
}

TEST_F(DataLogServiceFixture, FailuresLeaveTheServiceAsTheySay)
{
    EnableDataLog(true);
    // A journal that cannot be opened: the logon fails, the stamp stays set.
    KelmarTest::WriteFile(PathOf("logs"), "no folder");
    EXPECT_EQ(RaisedText([&] { events->AfterLogon(); }).substr(0, 25), "Could not create folder '");
    EXPECT_TRUE(service->GetDataLogWriteFile().IsNull());
    // The stamp is set before the journal is opened and is not taken back on failure. The next
    // logon therefore uses the name of the failed attempt, once the obstacle is removed.
    EXPECT_FALSE(Environment().GetConnDef().m_DataLogTimeStamp.IsEmpty());
    std::filesystem::remove(PathOf("logs"));

    // A new file that cannot be opened leaves the write file closed.
    events->AfterLogon();
    // Takes in advance the name that a new stamp at 00:00:01.000 will produce. With the clock set
    // to that second, InitDataLogFile runs into a journal in use and fails with code 32.
    const Holdwell::CoPtr<IDataLogWriteFile> held =
        CreateDataLogWriteFile(NameOf(PathOf("logs/journal20000101000001000.xml")), String(u"Archiv"));
    clock.Set(LocalTime(2000, 1, 1, 0, 0, 1));
    EXPECT_EQ(KelmarTest::RaisedCode([&] { service->InitDataLogFile(); }), 32);
    // The service is not put back to the former journal. Entries are refused until a journal is
    // opened again, and WriteEntry reports that with false.
    EXPECT_FALSE(service->CanInitDataLogFile());
    EXPECT_FALSE(WriteEntry(1));

    // Without a session in the environment.
    Environment().offerSession = false;
    EXPECT_EQ(RaisedText([&] { events->AfterLogon(); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::ISession>' is not supported.");
    Environment().offerSession = true;
}

// Writers follow the four steps while the journal is closed, reopened, renewed and
// logged off and on again under them: every entry written is in exactly one file,
// whole, and every file is a well-formed journal.
TEST_F(DataLogServiceFixture, ConcurrencyEntriesStayWholeWhileTheJournalChanges)
{
    // Static, so that the clock function below can read it without capturing anything. Several
    // threads read it while the control thread advances it, hence the atomic type.
    static std::atomic<std::int64_t> ticks;
    ticks = LocalTime(2000, 1, 1, 0, 0, 0).GetValue();
    const CurrentDateTimeFunction previous = SetCurrentDateTimeFunction([] {
        const auto value = static_cast<std::uint64_t>(ticks.load());
        Chronel::DateTime now;
        // The tick count is split into its lower and upper 32 bits: 125911584000000000 gives
        // 627916800 and 29316075.
        now.Copy(FILETIME{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)});
        return now;
    });
    EnableDataLog(true);
    events->AfterLogon();
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    std::atomic<bool> done{false};
    // One list for each thread, created before the threads start. A thread touches its own list
    // alone and the outer vector does not grow, so no lock is needed.
    std::vector<std::vector<int>> written(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEntries; ++i) {
                // Thread number times 1000 plus the count gives distinct keys, as the count stays
                // below 200: thread 3 writes 3000 to 3199. An entry refused while the journal is
                // closed or logged off is not repeated, just left out of the list.
                if (WriteEntry(t * 1000 + i))
                    written[t].push_back(t * 1000 + i);
            }
        });
    }
    std::thread control([&] {
        for (int round = 0; !done.load(); ++round) {
            switch (round % 4) {
            case 0:
                // The write file is present here because this thread is the only one that logs
                // off, and it logs on again within the same round.
                service->GetDataLogWriteFile()->Close();
                service->GetDataLogWriteFile()->Reopen();
                break;
            case 1:
                // One second more for each renewal, so that the stamp and with it the file name
                // are new. Without it the name would stay the same and no second file would come
                // about.
                ticks += 10000000;
                service->InitDataLogFile();
                break;
            case 2:
                // The stamp survives the logoff, so this logon continues the same file and does
                // not start another.
                events->AfterLogoff();
                events->AfterLogon();
                break;
            default:
                service->CanInitDataLogFile();
                break;
            }
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    // Set after the writers have finished, so the journal keeps changing for as long as they
    // write. The control thread completes its round before it ends, which leaves the service
    // logged on for the logoff below.
    done = true;
    control.join();
    events->AfterLogoff();
    // By now no thread is left that could still ask for the time.
    SetCurrentDateTimeFunction(previous);

    std::map<std::string, int> found;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(PathOf("logs"))) {
        const std::string journal = KelmarTest::ReadFile(entry.path());
        ++files;
        // The parser returns null for text that is not well formed, which catches a torn entry or
        // a doubled closing tag. Freeing a null document is allowed.
        const xmlDocPtr parsed = xmlReadMemory(journal.data(), static_cast<int>(journal.size()), nullptr,
                                               nullptr, XML_PARSE_NONET);
        EXPECT_NE(parsed, nullptr) << entry.path();
        xmlFreeDoc(parsed);
        EXPECT_EQ(journal.substr(0, Opening("Archiv").size()), Opening("Archiv")) << entry.path();
        EXPECT_EQ(journal.substr(journal.size() - kClosing.size()), kClosing) << entry.path();
        std::string body = journal.substr(Opening("Archiv").size());
        body.resize(body.size() - kClosing.size());
        // Every line is one whole entry.
        for (std::size_t at = 0; at < body.size();) {
            // Deletions take one line each, so a line break ends an entry. A key is 16 characters
            // long and starts 8 characters after the beginning of DocKey=".
            const std::size_t end = body.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << entry.path();
            const std::string line = body.substr(at, end - at);
            const std::size_t key = line.find("DocKey=\"");
            EXPECT_EQ(line.substr(0, 29), "  <DeleteDocument Timestamp=\"") << line;
            EXPECT_EQ(line.substr(line.size() - 3), "\"/>") << line;
            ++found[line.substr(key + 8, 16)];
            at = end + 2;
        }
    }
    EXPECT_GT(files, 1);
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        // Exactly one hit for a key means that the entry was neither lost nor written to two
        // files. A key that is missing would be added by the lookup with the count 0 and so fail
        // as well.
        total += written[t].size();
        for (int n : written[t])
            EXPECT_EQ(found[Text(FondsKey(n).GetText())], 1) << n;
    }
    // The reverse direction: the journals hold no key beyond those reported as written, so a call
    // that returned false left no entry behind.
    EXPECT_EQ(found.size(), total);
}

} // namespace KelmarDocTest
