// The document XML reader with a session: the document pool, the locks held while a
// document is built, single and multi-document reads into a target, files and kzip
// files, and the streaming read.
#include "kelmardoc_SessionTestSupport.h"
#include "kelmardoc_TextSource.h"
#include "kelmardoc_XMLReaderSupport.h"

#include <Squeezel_Compressor.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;

// A fonds of the session definitions keyed n and titled `title`.
std::string Fonds(int n, const std::string& title, const std::string& attributes = "")
{
    // Pads the number to the eight digits of a document key, so 12 gives "BESTAND 00000012", while
    // the KEY field below carries the plain "12". The subtraction is unsigned, so `n` must not be
    // longer than eight digits. `title` and `attributes` go into the markup unescaped: a caller
    // escapes them itself and begins `attributes` with a blank.
    const std::string number = std::to_string(n);
    return "<kx:Document DocKey=\"BESTAND " + std::string(8 - number.size(), '0') + number + "\"" +
           attributes + "><kx:Block Type=\"BESTAND\"><kx:Field Type=\"KEY\" Value=\"" + number +
           "\"/><kx:Field Type=\"TITEL\" Value=\"" + title + "\"/></kx:Block></kx:Document>";
}

// Works only for a document that has a root block with a TITEL field in it. Neither step is
// checked, so a test that may end without a root block must not call this.
std::string Title(const KelmarDoc::DocumentPtrC& document)
{
    return Text(document->GetRootBlock()->GetChildField(u"TITEL")->GetValue());
}

// Ties one reader to the fixture's session before a test body runs, so the reads of a test share
// that session's store and pool. Documents a test stores beforehand are therefore the ones the
// reader meets in the pool.
class XMLDocReaderSession : public SessionFixture
{
protected:
    XMLDocReaderSession() { reader.reader->SetSession(session); }

    bool Read(const std::string& xml) { return reader.Read(xml, definitions); }
    // Goes past the LoggedReader's own Read straight to the reader inside it. The log still fills,
    // as the tests below compare it after such reads.
    bool ReadInto(const std::string& xml, const KelmarDoc::DocumentPtr& target)
    {
        return reader.reader->ReadSingleDocumentFromString(
            Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())),
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), target);
    }
    // The answer of the lookup is dropped because a miss shows as a null pointer. The returned
    // pointer holds the document itself while it lives, so keep it no longer than the comparison
    // needs when a later read depends on who holds what.
    PersistentDocumentPtr Pooled(int n)
    {
        PersistentDocumentPtr found;
        Store().FindDocumentInPool(FondsKey(n), found);
        return found;
    }
    // Nothing of a document build is left on it, and it reads again.
    void ExpectReleased(const PersistentDocumentPtr& document)
    {
        // The two flags can be asked for directly; the state of the broadcasters is found by
        // trying them. With a recorder attached, marking the document dirty must send at least one
        // message. This leaves the document dirty, so a test that also checks IsDirty has to do so
        // before calling here.
        EXPECT_FALSE(document->IsDirtyStateLocked());
        EXPECT_FALSE(document->IsAutoSetBlockCreatorLocked());
        EXPECT_TRUE(document->GetMayAddToDocumentPool());
        Log messages;
        Recorder recorder(messages);
        document->RegisterReceiver_Messages(&recorder, true);
        document->SetDirtyState();
        EXPECT_FALSE(messages.empty()) << "the broadcasters are still locked";
        // The recorder is a local of this method and has to be taken off before it ends. The check
        // above is an EXPECT and not an ASSERT, so this line is reached when it fails too.
        document->RegisterReceiver_Messages(&recorder, false);
    }

    // Its log grows over the reads of a test, which is why tests clear it between steps whose
    // entries they compare as a whole.
    LoggedReader reader;
};

// The memory store's pool keeps a document only while someone holds it, so a
// pooled document of the key is always held by someone when a second one arrives.
TEST_F(XMLDocReaderSession, ASecondDocumentOfAKeyDoesNotReplaceAPooledOneThatIsHeld)
{
    // With this on, the LoggedReader would go on holding the first document, and the second of the
    // same key would meet a pooled document with a holder.
    reader.keepDocuments = false;
    ASSERT_TRUE(Read(InSet(Fonds(1, "first") + Fonds(1, "second"))));
    EXPECT_EQ(reader.log, (Log{"start", "got BESTAND 00000001", "start", "got BESTAND 00000001"}));

    // Held by someone else, the pooled document is not taken from under its holder.
    const PersistentDocumentPtr held = StoredFonds(1, u"second", u"anna");
    reader.log.clear();
    EXPECT_FALSE(Read(InSet(Fonds(1, "third"))));
    // Cuts off the seven characters of "error: " before the condition is taken out of the message.
    // Traced for this read: a document is found, it is not the one being built, and it is clean
    // but held here as well, so all three alternatives fail. The text is compared literally, so
    // rewording the condition in the reader means changing it here.
    EXPECT_EQ(AssertedCondition(reader.Entries("error").at(0).substr(7)),
              "!bFoundInPool || pOldDoc == pPersDocument || (!pOldDoc->IsDirty() && "
              "pOldDoc->GetExternalRefCount() < 2)");
    // Comparing pointers shows that the pool still has the same object; the title shows that the
    // refused read did not write into it either.
    EXPECT_EQ(Pooled(1).Get(), held.Get());
    EXPECT_EQ(Title(held), "second");
}

TEST_F(XMLDocReaderSession, ADirtyPooledDocumentIsRefusedBeforeAnythingIsBuilt)
{
    const PersistentDocumentPtr dirty = StoredFonds(1, u"stored", u"anna");
    dirty->GetRootBlock()->SetChildFieldValue(u"TITEL", String(u"changed"));
    // Guards the premise: were the document still clean, a refusal below would come from its being
    // held and not from its changed state.
    ASSERT_TRUE(dirty->IsDirty());
    EXPECT_FALSE(Read(InSet(Fonds(1, "read"))));
    ASSERT_EQ(reader.Entries("error").size(), 1u);
    // A different condition from the one in the test before: it looks the document up by the key
    // just read, and being dirty is enough to fail it, whoever holds the document.
    EXPECT_EQ(AssertedCondition(reader.Entries("error")[0].substr(7)),
              "!m_pSession->GetDocumentService()->FindDocumentInPool(DocKey(strCurrentDocKey), pOldDoc) || "
              "!pOldDoc->IsDirty()");
    // No "start" in the log means that the refusal came before a document was announced, and the
    // changed title is still there afterwards.
    EXPECT_TRUE(reader.Entries("start").empty());
    EXPECT_EQ(Title(Pooled(1)), "changed");
}

TEST_F(XMLDocReaderSession, ReadingIntoThePooledDocumentItselfLeavesThePoolAlone)
{
    const PersistentDocumentPtr stored = StoredFonds(1, u"stored", u"anna");
    // The pooled document is held by this test, yet the read is accepted, because the document
    // found under the key is the target itself. The second fonds of the set is there to show that
    // it is neither announced nor pooled.
    ASSERT_TRUE(ReadInto(InSet(Fonds(1, "read") + Fonds(2, "never")), stored));
    EXPECT_EQ(Pooled(1).Get(), stored.Get());
    EXPECT_EQ(Title(stored), "read");
    // Has to stand before ExpectReleased, which marks the document dirty.
    EXPECT_FALSE(stored->IsDirty());
    // Single-document mode ends with the first document.
    EXPECT_EQ(reader.log, (Log{"start", "got BESTAND 00000001"}));
    EXPECT_TRUE(Pooled(2).IsNull());
    ExpectReleased(stored);
}

TEST_F(XMLDocReaderSession, AMultiDocumentReadIntoATargetEmptiesAndAnnouncesItForEachDocument)
{
    const PersistentDocumentPtr target = NewFonds(5, u"before");
    // A target set on the reader serves an ordinary read of a whole set: each document is built
    // into the same object, one after the other.
    reader.reader->SetTargetDocument(target);
    reader.keepDocuments = false;
    ASSERT_TRUE(Read(InSet(Fonds(1, "first") + Fonds(2, "second"))));
    EXPECT_EQ(reader.log, (Log{"start", "got BESTAND 00000001", "start", "got BESTAND 00000002"}));
    // The target began with key 5 and took on the title and the key of each document in turn, so
    // only those of the last one remain.
    EXPECT_EQ(Title(target), "second");
    EXPECT_EQ(Text(target->GetKey().GetText()), "BESTAND 00000002");
}

TEST_F(XMLDocReaderSession, AFailedReadLeavesNoDocumentLockedAndTheReaderReadsAgain)
{
    const PersistentDocumentPtr target = NewFonds(3, u"before");
    // The undefined block lies inside a valid one, so the build is under way and its locks are
    // taken when the error comes. The message names the block by its path from the root block.
    EXPECT_FALSE(ReadInto(InSet("<kx:Document><kx:Block Type=\"BESTAND\"><kx:Block Type=\"NOPE\"/></kx:Block>"
                                "</kx:Document>"),
                          target));
    EXPECT_EQ(reader.log, (Log{"start", "error: Block type 'BESTAND.NOPE' is not defined.", "invalid "}));
    ExpectReleased(target);

    // A document that fails at its end: announced once, its locks given back.
    reader.log.clear();
    EXPECT_FALSE(ReadInto(InSet("<kx:Document/>"), target));
    // Here "invalid" comes before the error, the reverse of the case above. The comparison is of
    // the whole log, so both orders are fixed by this test, as is the blank that ends "invalid ".
    EXPECT_EQ(reader.log, (Log{"start", "invalid ", "error: Document must have root block."}));
    ExpectReleased(target);

    reader.log.clear();
    // Same reader and same target as in both failures, and the target has just been marked dirty
    // by ExpectReleased; none of this may hinder a good read.
    EXPECT_TRUE(ReadInto(InSet(Fonds(3, "after")), target));
    EXPECT_EQ(Title(target), "after");
    ExpectReleased(target);
}

TEST_F(XMLDocReaderSession, RaisesUnknownAttributesOfADocumentOnceAndNeverForNamespaces)
{
    struct Seen
    {
        void Unknown(const KelmarDoc::IDocReader*, const Markwell::XMLView& element,
                     const Markwell::XMLAttributesPtr& attributes, const ZEPT::IPropertiesPtrC& unknown)
        {
            // The count is of the attributes on the element, known ones included; the unknown ones
            // are then listed by name and value from the separate property set.
            std::string entry = Text(String(element)) + " of " + std::to_string(attributes->Count()) + ":";
            for (auto it = unknown->PropertiesBegin(); !it.AtEnd(); it.Next()) {
                String value;
                ZEPT::Convert(value, it.c_At().second);
                entry += " " + Text(it.c_At().first) + "=" + Text(value);
            }
            log.push_back(entry);
        }
        std::vector<std::string> log;
    } seen;
    // The reader keeps the address of `seen`, a local that ends before the fixture's reader does,
    // so reads with this handler belong inside this test body.
    reader.reader->OnUnknownAttributes.Bind<Seen, &Seen::Unknown>(&seen);
    reader.keepDocuments = false;
    ASSERT_TRUE(
        Read(InSet(Fonds(1, "a", " IndexTermsCount=\"11\" FieldsCount=\"12\" Origin=\"x\" Batch=\"7\"") +
                   Fonds(2, "b", " " + Namespace()))));
    // The five are DocKey, IndexTermsCount, FieldsCount, Origin and Batch, of which only the last
    // two are reported. The second document carries just a namespace declaration beyond its key
    // and adds no entry.
    EXPECT_EQ(seen.log, std::vector<std::string>{"kx:Document of 5: Origin=x Batch=7"});

    // A document on its own with its declaration, and declarations where any other
    // attribute would be refused.
    seen.log.clear();
    ASSERT_TRUE(
        Read("<kx:Document " + Namespace() +
             " DocKey=\"BESTAND 00000003\"><kx:Block Type=\"BESTAND\"><kx:Field Type=\"KEY\" Value=\"3\"/>"
             "</kx:Block><kx:IndexTerm xmlns=\"urn:x\" xmlns:x=\"urn:x\" Value=\"v\" DocKey=\"K\" "
             "IndexDefID=\"I\"/><kx:SynonymSet><kx:SynonymRing xmlns:y=\"urn:y\" ID=\"R\">"
             "<kx:SynonymWord xmlns=\"urn:z\" Value=\"w\"/><kx:SynonymWord Value=\"w\"/>"
             "</kx:SynonymRing></kx:SynonymSet></kx:Document>"))
        << ::testing::PrintToString(reader.log);
    EXPECT_TRUE(seen.log.empty());
    EXPECT_TRUE(reader.Entries("error").empty());
}

// ---- bytes ---------------------------------------------------------------------------------

// What a single-document read into a new document of a session of its own gives: the
// answer, the reader's log with the places of errors and warnings, the document, the
// messages the document sent while it was read, and whether the pool holds it.
struct ReadOutcome
{
    bool read = false;
    bool aborted = false;
    Log log;
    std::string document;
    Log sent;
    bool pooled = false;

    // Defaulted, so a member added to the struct joins the comparison of the two ways of reading
    // without further work. It should then be added to PrintTo as well, or a difference in it will
    // not show in the failure text.
    bool operator==(const ReadOutcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadOutcome. The flags are printed as digits without gaps: a leading "10" is a read that
// succeeded and was not aborted.
void PrintTo(const ReadOutcome& o, std::ostream* out)
{
    *out << o.read << o.aborted << ::testing::PrintToString(o.log) << o.document
         << ::testing::PrintToString(o.sent) << o.pooled;
}

// Each call makes its own session, target and reader, so the pool and store of one read cannot
// colour the next. `bytes` chooses the entry point and `stored` whether the target already lies in
// the store; everything else is the same for both ways, which makes their outcomes comparable.
ReadOutcome ReadOne(const KelmarDef::DefinitionSetPtr& definitions, const std::string& xml, bool bytes,
                    bool stored)
{
    const Holdwell::AutoPtr<MemorySession> session(
        new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)));
    PersistentDocumentPtr target(session->CreateDocument());
    // Replaces the blank target with a saved document of key 1, the key that the texts of the
    // stored cases carry. It happens before the recorder is attached, so the messages of making
    // and saving it are not counted as part of the read.
    if (stored) {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        definitions->FindDocumentDef(String(u"BESTAND"), def);
        target = session->CreateDocument(def, FondsKey(1));
        target->Save(Markwell::XMLUTF8);
    }
    ReadOutcome outcome;
    // A local class cannot reach the variables of the function around it, hence the pointer to the
    // outcome's log.
    struct Logger
    {
        void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
        {
            // The place goes into the entry, as in "3:1 error: ...", so an error reported with the
            // right words at the wrong line or column makes the outcomes differ.
            log->push_back(Place(line, column) + "error: " + std::string(info->GetMessage()));
        }
        void Warning(Lexmoor::ReaderBase*, int line, int column, const String& message)
        {
            log->push_back(Place(line, column) + "warning: " + Text(message));
        }
        void Got(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr& document)
        {
            log->push_back("got " + Text(document->GetKey().GetText()));
        }
        void Invalid(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr&)
        {
            log->push_back("invalid");
        }
        void Unknown(const KelmarDoc::IDocReader*, const Markwell::XMLView& element,
                     const Markwell::XMLAttributesPtr& attributes, const ZEPT::IPropertiesPtrC&)
        {
            log->push_back("unknown in " + Text(String(element)) + " of " +
                           std::to_string(attributes->Count()));
        }
        static std::string Place(int line, int column)
        {
            return std::to_string(line) + ":" + std::to_string(column) + " ";
        }
        Log* log;
    } logger{&outcome.log};
    // Declared after the session, the outcome and the logger, so it is given up before them; its
    // handlers point at the logger.
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader(new KelmarDoc::XMLDocReader(false));
    reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
    reader->OnError.Bind<Logger, &Logger::Error>(&logger);
    reader->OnWarning.Bind<Logger, &Logger::Warning>(&logger);
    reader->OnGotDocument.Bind<Logger, &Logger::Got>(&logger);
    reader->OnGotInvalidDocument.Bind<Logger, &Logger::Invalid>(&logger);
    reader->OnUnknownAttributes.Bind<Logger, &Logger::Unknown>(&logger);
    Recorder recorder(outcome.sent);
    // The recorder is attached for the read alone. Writing the document out further down comes
    // after it is taken off and cannot add to `sent`.
    target->RegisterReceiver_Messages(&recorder, true);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set(definitions);
    outcome.read =
        bytes ? reader->ReadSingleDocumentFromByteArray(xml.data(), static_cast<int>(xml.size()), set, target,
                                                        Markwell::XMLUTF8)
              : reader->ReadSingleDocumentFromString(
                    Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), set, target);
    target->RegisterReceiver_Messages(&recorder, false);
    outcome.aborted = reader->IsAborted();
    // The times of writing and of making the stored document are no part of the read
    // (their month and day are written without a leading zero).
    static const std::regex kTime("[0-9]{1,2}/[0-9]{1,2}/[0-9]{4} [0-9:]+");
    // A failed read may leave no root block, and then a fixed text stands in for the written
    // document. Otherwise a time such as "3/7/2024 10:15:00" becomes "(time)", so two reads made
    // at different moments still compare equal. A value of that form in the input would be masked
    // as well.
    outcome.document =
        target->HasRootBlock() ? std::regex_replace(WrittenText(target), kTime, "(time)") : "no root block";
    PersistentDocumentPtr pooled;
    // True only if the pool returns this very object under the key the target has after the read;
    // another document of the same key does not count. The lookup has to come first, since it
    // fills `pooled`.
    outcome.pooled =
        session->documents->FindDocumentInPool(target->GetKey(), pooled) && pooled.Get() == target.Get();
    EXPECT_FALSE(target->IsDirtyStateLocked());
    EXPECT_FALSE(target->IsAutoSetBlockCreatorLocked());
    return outcome;
}

// A single document read from bytes is built from a record of its parse, which is
// given up for the parse itself wherever that has something to report at a place
// of the text: either way the outcome is that of the same text read as a string.
TEST_F(XMLDocReaderSession, ReadsOneDocumentFromBytesAsFromTheSameText)
{
    const std::string key = "<kx:Field Type=\"KEY\" Value=\"1\"/>";
    // The line breaks around the block put its content on the second line, and the failing cases
    // add one more before the faulty element. Their reports thus fall on later lines, and a place
    // that was lost or counted wrongly would show.
    const auto fonds = [&](const std::string& body, const std::string& attributes = "") {
        return "<kx:Document " + Namespace() + " DocKey=\"BESTAND 00000001\"" + attributes +
               ">\n<kx:Block Type=\"BESTAND\">" + body + "</kx:Block>\n</kx:Document>";
    };
    // The cases give only inputs. What is expected of each is whatever the string read yields, so
    // a new case needs no expected log or document.
    const struct
    {
        const char* name;
        std::string xml;
        bool stored = false;
    } cases[] = {
        {"plain", fonds(key + "<kx:Field Type=\"TITEL\" Value=\"a &amp; b\"/>")},
        {"values beyond ASCII, written and as references",
         fonds(key + "<kx:Field Type=\"TITEL\" Value=\"Z\xC3\xBCrich \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC "
                     "\xF0\x9F\x98\x80 &#xE9;&#x1F600;&#10;\"/>")},
        {"line ends and tabs in a value", fonds(key + "<kx:Field Type=\"TITEL\" Value=\"a\r\n\tb\"/>")},
        {"values longer than the record's first block of characters",
         fonds(key + "<kx:Field Type=\"TITEL\" Value=\"" + std::string(3000, 'a') + "\xC3\xA9\"/>" +
               "<kx:Field Type=\"NOTE\" Value=\"" + std::string(5000, 'b') + "\"/>")},
        {"namespaces declared below the document",
         fonds(key + "<kx:Field xmlns=\"urn:d\" xmlns:o=\"urn:o\" Type=\"TITEL\" Value=\"t\"/>")},
        {"first of a set", InSet(Fonds(1, "one") + Fonds(2, "two"))},
        {"into the stored document of its key", fonds(key + "<kx:Field Type=\"TITEL\" Value=\"new\"/>"),
         true},
        {"element outside the format", fonds(key + "\n<kx:Other><kx:Deeper/></kx:Other>")},
        {"field without definition", fonds(key + "\n<kx:Field Type=\"ZZ\" Value=\"z\"/>")},
        {"date that does not read", fonds(key, " CreationDate=\"soon\"")},
        {"unknown document attribute", fonds(key, " Origin=\"x\"")},
        {"block without key field", fonds("<kx:Field Type=\"TITEL\" Value=\"t\"/>")},
        {"unknown block type", fonds(key + "\n<kx:Block Type=\"NOPE\"/>")},
        {"no root block", "<kx:Document " + Namespace() + ">\n</kx:Document>"},
        {"not well-formed", fonds(key + "\n<kx:Field Type=\"TITEL\" Value=\"t\">")},
        {"text after the document that does not parse", InSet(Fonds(1, "kept") + "<")},
        {"no document", InSet("")},
    };
    for (const auto& c : cases) {
        // ReadOne has checks of its own on the locks of the target; the trace names the case when
        // one of those fails.
        SCOPED_TRACE(c.name);
        const ReadOutcome fromText = ReadOne(definitions, c.xml, false, c.stored);
        EXPECT_EQ(ReadOne(definitions, c.xml, true, c.stored), fromText) << c.name;
    }
}

// A thread keeps the record of the bytes it read last: the same bytes read again are
// built from it, and bytes that differ in a single one, of the same length, are parsed
// anew, whatever came between; a read given up for the parse reads so again.
TEST_F(XMLDocReaderSession, BytesReadAgainReadAsTheSameTextAndOneChangedByteIsNoOldRead)
{
    const std::string key = "<kx:Field Type=\"KEY\" Value=\"1\"/>";
    const auto fonds = [&](const std::string& title, const std::string& more = "") {
        return "<kx:Document " + Namespace() + " DocKey=\"BESTAND 00000001\">\n<kx:Block Type=\"BESTAND\">" +
               key + "<kx:Field Type=\"TITEL\" Value=\"" + title + "\"/>" + more +
               "</kx:Block>\n</kx:Document>";
    };
    // `old` and `changed` differ in the middle letter of the title alone. `warned` holds a field
    // without a definition, which is something to report, and `broken` leaves a field element
    // open, so it is not well-formed.
    const std::string old = fonds("old"), changed = fonds("odd"),
                      warned = fonds("old", "<kx:Field Type=\"ZZ\"/>"),
                      broken = fonds("old", "<kx:Field Type=\"TITEL\">");
    // Texts of different length could be told apart by their size alone, and the cases below would
    // then not show that the content is compared.
    ASSERT_EQ(old.size(), changed.size());
    const struct
    {
        const char* name;
        // Read in this order on one thread, so every read meets the record left by the one before.
        // In {old, changed, changed} the second read must not be given the record of `old`, while
        // the third may be built from that of the second.
        std::vector<std::string> reads;
        bool stored = false;
    } cases[] = {
        {"the same bytes again", {old, old, old}},
        {"one byte changed, and back", {old, changed, old, changed}},
        {"into the stored document", {old, changed, changed}, true},
        {"a read given up for the parse, between and again", {old, warned, old, warned, warned}},
        {"bytes that do not parse, between and again", {old, broken, old, broken}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(ReadOne(definitions, c.reads[i], true, c.stored),
                      ReadOne(definitions, c.reads[i], false, c.stored))
                << c.name << ", read " << i;
    }
}

// ---- files ---------------------------------------------------------------------------------

class XMLDocReaderFiles : public XMLDocReaderSession
{
protected:
    // Points TMPDIR at an empty folder of the test's own, so a temporary file that the reader
    // leaves behind can be seen by TemporaryEmpty. The old value is copied before it is
    // overwritten, because the pointer from getenv need not stay valid after setenv. `hadTmp`
    // tells a variable that was not set from one that was set but empty.
    XMLDocReaderFiles() : folder("kelmardoc-xmlread"), temporary(folder.Path("tmp"))
    {
        std::filesystem::create_directories(temporary);
        const char* previous = std::getenv("TMPDIR");
        if (previous)
            savedTmp = previous;
        hadTmp = previous != nullptr;
        ::setenv("TMPDIR", temporary.c_str(), 1);
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // This runs before the members are destroyed, while the folder still exists.
    ~XMLDocReaderFiles() override
    {
        if (hadTmp)
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    String PathOf(const std::string& name) const
    {
        const std::string path = folder.Path(name).string();
        return String(Textura::StringT<char>(path.c_str()));
    }
    bool ReadFile(const std::string& name)
    {
        return reader.reader->ReadFromURL(PathOf(name),
                                          Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    }
    bool TemporaryEmpty() const { return std::filesystem::is_empty(temporary); }

    // Must stay declared before `temporary`, whose initializer asks it for a path; members are
    // initialized in the order of declaration.
    KelmarTest::TemporaryFolder folder;
    std::filesystem::path temporary;
    std::string savedTmp;
    bool hadTmp = false;
};

TEST_F(XMLDocReaderFiles, InflatesAFileWithTheKzipExtensionInAnyCaseAndDropsTheTemporaryFile)
{
    KelmarTest::WriteFile(folder.Path("set.xml"), InSet(Fonds(1, "packed")));
    ASSERT_TRUE(Squeezel::CompressFile(PathOf("set.xml"), PathOf("set.KZip")));
    EXPECT_TRUE(ReadFile("set.KZip")) << ::testing::PrintToString(reader.log);
    // The LoggedReader keeps its documents here, so they add up over both reads: one after this
    // file and two after the next, whose document is at index 1. The ASSERT protects the indexing.
    ASSERT_EQ(reader.documents.size(), 1u);
    EXPECT_EQ(Title(reader.documents[0]), "packed");
    EXPECT_TRUE(TemporaryEmpty());

    // Made by Python's zlib.compress from a document file of the fixtures.
    const std::string python = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/fonds.kzip";
    EXPECT_TRUE(reader.reader->ReadFromURL(String(Textura::StringT<char>(python.c_str())),
                                           Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)))
        << ::testing::PrintToString(reader.log);
    ASSERT_EQ(reader.documents.size(), 2u);
    EXPECT_EQ(Title(reader.documents[1]), "Python");
    EXPECT_TRUE(TemporaryEmpty());
}

TEST_F(XMLDocReaderFiles, ACorruptKzipFileIsOneErrorAndLeavesNoTemporaryFile)
{
    KelmarTest::WriteFile(folder.Path("bad.kzip"), "not compressed at all");
    EXPECT_FALSE(ReadFile("bad.kzip"));
    // The whole log is this one entry: no document was announced and none was reported as invalid.
    EXPECT_EQ(reader.log,
              (Log{"error: Failed to decompress 'kzip' file '" + Text(PathOf("bad.kzip")) + "'"}));
    EXPECT_TRUE(TemporaryEmpty());

    // A compressed file named otherwise is XML that does not parse; in a single read
    // the parser's error is the only one.
    std::string packed = InSet(Fonds(1, "x"));
    Textura::StringT<char> bytes(packed.c_str(), static_cast<int>(packed.size()));
    // Compresses `bytes` in place, so from here on it holds the packed data. The length is passed
    // when it is written to the file because compressed data may contain zero bytes, at which a
    // plain C string would end.
    ASSERT_TRUE(Squeezel::Compressor().Compress(bytes, 3));
    KelmarTest::WriteFile(folder.Path("packed.xml"), std::string(bytes.c_str(), bytes.Length()));
    reader.log.clear();
    const PersistentDocumentPtr target = NewFonds(9, u"t");
    EXPECT_FALSE(reader.reader->ReadSingleDocumentFromURL(
        PathOf("packed.xml"), Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), target));
    ASSERT_EQ(reader.Entries("error").size(), 1u) << ::testing::PrintToString(reader.log);
    // Rules out the general message about corrupted content, so the one error counted above has to
    // be a more specific one.
    EXPECT_NE(reader.Entries("error")[0], "error: Document content is corrupted.");
    EXPECT_EQ(reader.Entries("invalid").size(), 1u);
}

// ---- streaming -----------------------------------------------------------------------------

TEST_F(XMLDocReaderSession, StreamsTheDocumentsOfASetOneByOnePassingOverAnInvalidOne)
{
    const std::string text = InSet(
        Fonds(1, "one") + "<kx:Document DocKey=\"BESTAND 00000002\"><kx:Block Type=\"NOPE\"/></kx:Document>" +
        Fonds(3, "three") + Fonds(4, "four"));
    reader.reader->SetSource(TextSource::Create(text));
    reader.keepDocuments = false;
    std::vector<std::string> titles;
    // A null document ends the loop. The variable holds one document at a time and lets go of it
    // when the next is assigned, so only titles are collected.
    for (KelmarDoc::DocumentPtr document; !(document = reader.reader->GetNextDocument()).IsNull();)
        titles.push_back(Title(document));
    // The second document is missing from the titles although the stream went on after it: it
    // appears in the log as an error and an invalid document, and GetNextDocument moved on without
    // returning null for it. Null therefore marks the end here, and asking again after the end
    // gives null once more.
    EXPECT_EQ(titles, (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(reader.Entries("error"), std::vector<std::string>{"error: Block type 'NOPE' is not defined."});
    EXPECT_EQ(reader.Entries("invalid").size(), 1u);
    EXPECT_TRUE(reader.reader->GetNextDocument().IsNull());

    // The start text is "<kx:Document" and a blank: a line break is not it.
    const std::string lineBreak = "<kx:DocumentSet><kx:Document\nDocKey=\"BESTAND 00000005\">"
                                  "<kx:Block Type=\"BESTAND\"/></kx:Document></kx:DocumentSet>";
    // The same reader takes a new source after it has run to the end of the first.
    reader.reader->SetSource(TextSource::Create(lineBreak));
    EXPECT_TRUE(reader.reader->GetNextDocument().IsNull());

    // A reader that was never given a source raises an assertion instead of returning null, so a
    // forgotten SetSource is not mistaken for an empty stream.
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarDoc::XMLDocReader(false).GetNextDocument(); })),
              "!m_pStream.IsEmpty()");
}

} // namespace
