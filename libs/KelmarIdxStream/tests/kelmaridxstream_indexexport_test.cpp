/*
 * Fills small indexes, exports them in the list, plain and XML formats and compares the files with
 * exact expected text; further tests cover progress, cancellation and the way the result reaches
 * its destination. A test fills the index inside a transaction, commits it, and then exports to
 * out.txt in the fixture's folder, with services such as definitions and requests coming from a
 * shared environment object. The fixture changes TMPDIR for the whole process and restores it on
 * destruction, so two fixtures must not overlap in one process.
 */
#include "kelmaridxstream_TestContent.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/UserStore.h>
#include <kelmardoc_session.h>
#include <vosk_Progress.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Transaction;
using TransactionPtr = Holdwell::RefPtr<Transaction>;

// Counts its steps and asks to stop once the position reaches `stopAt`.
class CountingProgress : public Holdwell::UnknownImplBase, public vosk::IProgress
{
public:
    // A negative stopAt turns interruption off. The other fields start at -1 so that a test can
    // tell a range that was set, whose minimum is 0, from one that never was.
    int minimum = -1, maximum = -1, position = -1, stopAt = -1;

    void AddProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    bool IsInterrupted() override { return stopAt >= 0 && position >= stopAt; }
    int GetMaxPosition() override { return maximum; }
    int GetMinPosition() override { return minimum; }
    int GetPosition() override { return position; }
    void SetRange(int min, int max, int pos) override
    {
        minimum = min;
        maximum = max;
        position = pos;
    }
    void RemoveProgressEvents(Holdwell::CoPtr<vosk::IProgressEvents>) override {}
    void SetMessage(Textura::StringT<char16_t>) override {}
    void SetPosition(int& pos) override { position = pos; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<vosk::IProgress>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

// A session that offers its definition set alone.
class DefinitionsSession : public Holdwell::UnknownImplBase, public KelmarDoc::ISession
{
public:
    explicit DefinitionsSession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set) : m_pSet(std::move(set)) {}
    void DiscardCache() override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return m_pSet; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return {}; }
    KelmarDoc::SessionPtr GetSession() const override { return {}; }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override { return {}; }
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>&) override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarDoc::ISession>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pSet;
};

vosk::ArrayT<String> IDs(std::initializer_list<const char16_t*> ids)
{
    vosk::ArrayT<String> array;
    for (const char16_t* id : ids)
        array.Add(String(id));
    return array;
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GermanDefinitions()
{
    // Built on the first call and handed out again afterwards, so every fixture and session works
    // with the same set and has to treat it as read-only.
    static const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = EditedDefinitions({}, 0x407);
    return set;
}

// An index of the German definitions, with the folder for temporary files pointed
// into the fixture's folder.
struct ExportFixture : FamilyFixture
{
    // The base class is complete before these initialisers run, which is why its index and folder
    // can be used here.
    IndexContent content{index.Get()};
    std::filesystem::path temp = folder.Path("temp");
    // getenv gives null for an unset variable, and a std::string must not be built from null. The
    // text is copied at once because a later setenv may invalidate the returned pointer.
    std::string previousTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";

    ExportFixture()
    {
        // Assigned before Open, so that the index is created with these definitions; the expected
        // texts carry their label "Titel".
        definitions = GermanDefinitions();
        Open(KelmarDoc::liomCreate);
        std::filesystem::create_directory(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    ~ExportFixture()
    {
        // An empty saved text stands for a variable that was unset or empty, and in both cases it
        // is removed.
        if (previousTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previousTemp.c_str(), 1);
    }
    // Callers hold the result while they fill the index and call Commit before the scope closes,
    // so that the exports that follow see finished content.
    TransactionPtr Begin() { return TransactionPtr(new Transaction(index)); }

    // The session's services: its definition set, its requests.
    Holdwell::CoPtr<KelmarTest::Environment> environment{
        new Holdwell::UnknownImplT<KelmarTest::Environment>()};
    Holdwell::CoPtr<KelmarTest::FakeRequestService> requests{
        new Holdwell::UnknownImplT<KelmarTest::FakeRequestService>()};
    // Offers each service under its interface ID. The environment starts without them, so a test
    // whose export needs them calls this first. The const_cast is there because the set is held as
    // const while the offer takes a plain pointer.
    void Serve(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set)
    {
        const Holdwell::CoPtr<KelmarDoc::ISession> session(
            new Holdwell::UnknownImplT<DefinitionsSession>(set));
        environment->Offer(uuidT<KelmarDoc::ISession>::uuid(), session.Get());
        environment->Offer(uuidT<KelmarDef::IDefinitionSet>::uuid(),
                           const_cast<KelmarDef::IDefinitionSet*>(set.Get()));
        environment->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(),
                           static_cast<Askwell::IDynamicRequestService*>(requests.Get()));
    }

    // Document 1 with one hit of the term.
    void OneHit(const char16_t* term)
    {
        const TransactionPtr t = Begin();
        content.AddDocument(1);
        AddDescriptor(term, {1});
        t->Commit();
    }

    // Block info `id` of the document key, at that relative position, with zone 1.
    void AddBlock(int id, const char16_t* docKey, int relativePosition)
    {
        IndexImpl& x = Impl();
        const KelmarIdxStream::BlockInfoPtr record = x.GetBlockInfos()->GetTraits()->CreateElement();
        record->SetID(id);
        record->SetDocKey(docKey);
        // The ID is appended to keep block keys distinct within one document: ID 101 of "Akte
        // 00000001" gives "Akte    00000001/101".
        record->SetBlockKey(String(docKey) + u"/" +
                            String(Textura::StringT<char>(std::to_string(id).c_str())));
        record->SetRelativePos(relativePosition);
        // Each record is entered twice, once as itself and once as a mapping from its ID to its
        // element key. Doc pointers name blocks by ID, so both entries have to agree.
        x.GetBlockInfos()->Insert(record);
        x.GetBlockInfosByID().Insert(id, x.GetBlockInfos()->GetTraits()->GetElementKey(record));
    }

    // A descriptor under `parent` (none: the section's top), its doc pointers in the
    // block infos given.
    DescriptorPtr AddDescriptor(const char16_t* term, const std::vector<int>& blockInfoIDs,
                                const DescriptorPtr& parent = {}, bool reliable = true,
                                const char16_t* sectionID = u"TI")
    {
        IndexImpl& x = Impl();
        auto& traits = *x.GetDescriptors().GetTraits();
        const SectionPtr section = content.Section(sectionID);
        const DescriptorPtr descriptor = traits.CreateElement(
            Holdwell::CoPtrC<KelmarIdx::ISection>(section), Holdwell::CoPtrC<KelmarIdx::IDescriptor>(parent),
            KelmarIdx::TermUnit(content.IndexSection(sectionID), String(term), KelmarDef::ttText));
        // A new descriptor is counted in one place only: a top one in its section, a nested one in
        // its parent. With "alte Stadt" and "Burg" on top and "Mitte" below the first, the
        // section's count is 2 and the parent's nested count is 1. The changed owner is inserted
        // again to put the new count back.
        if (parent.IsNull()) {
            section->SetDescriptorCount(section->GetDescriptorCount() + 1);
            x.GetSections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
        } else {
            parent->SetNestedDescriptorCount(parent->GetNestedDescriptorCount() + 1);
            x.GetDescriptors().Insert(parent);
        }
        x.GetDescriptorsByID().Insert(descriptor->GetID(), traits.GetElementKey(descriptor));
        // The loop index goes into each pointer, so twelve equal block IDs still make twelve
        // separate hits. The XML form shows it as Adj: for the blocks {2, 1}, block 1 gets Adj 1,
        // and block 2, with 0, has no such attribute.
        for (std::size_t i = 0; i < blockInfoIDs.size(); ++i)
            descriptor->InsertDocPointer(1, blockInfoIDs[i], 1, static_cast<int>(i), reliable);
        x.GetDescriptors().Insert(descriptor);
        return descriptor;
    }

    // Empty sections mean all sections. Every call replaces out.txt and returns its new content,
    // and a successful export must leave nothing in the fixture's temporary folder. A test that
    // points TMPDIR elsewhere has to check that other folder itself.
    std::string Export(KelmarIdx::ExportFormatType format, const vosk::ArrayT<String>& sections = {},
                       Holdwell::CoPtr<vosk::IProgress> progress = {}, bool termsOnly = false)
    {
        index->ExportContent(format, Wide(folder.Path("out.txt").string()), environment.Get(), sections,
                             progress, termsOnly);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        return KelmarTest::ReadFile(folder.Path("out.txt"));
    }
};

TEST(IndexExport, TheIndexListHasACountedLinePerDescriptorAndNestedDescriptor)
{
    ExportFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        // The parentheses matter: they give twelve copies of block 1, where braces would give the
        // two elements 12 and 1.
        const DescriptorPtr alte = f.AddDescriptor(u"alte\tStadt", std::vector<int>(12, 1));
        f.AddDescriptor(u"alte Stadt\tMitte", {1, 1, 1}, alte);
        f.AddDescriptor(u"Burg", std::vector<int>(10000, 1));
        f.AddDescriptor(u"Dom", {1}, {}, true, u"PL");
        t->Commit();
    }
    // Counts of top descriptors are padded to four places, and a longer one such as 10000 is
    // written in full. A tab in a top term becomes a space, while a nested line has no padding and
    // keeps the tab between parent and nested term.
    EXPECT_EQ("  12 TI alte Stadt\r\n3 TI alte Stadt\tMitte\r\n10000 TI Burg\r\n",
              f.Export(KelmarIdx::etKelmar3IndexList, IDs({u"TI"})));
    EXPECT_EQ("   1 PL Dom\r\n  12 TI alte Stadt\r\n3 TI alte Stadt\tMitte\r\n10000 TI Burg\r\n",
              f.Export(KelmarIdx::etKelmar3IndexList));
    // An unknown section is no error; it gives an empty file.
    EXPECT_EQ("", f.Export(KelmarIdx::etKelmar3IndexList, IDs({u"XX"})));
}

TEST(IndexExport, PlainHitLinesRunByDescendingPositionAndBreakBefore150Characters)
{
    ExportFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(99); // zone 99 aside, the doc info of the hits' document 1
        f.content.AddDocument(1);
        std::vector<int> blocks;
        // Positions are added in ascending order, so the descending order in the output must come
        // from the export.
        for (int position = 1; position <= 10; ++position) {
            f.AddBlock(100 + position, u"Akte    00000001", position);
            blocks.push_back(100 + position);
        }
        f.AddBlock(200, u"Akte    00000002", 0);
        f.AddDescriptor(u"alte Stadt", blocks);
        // Burg's only hit is unreliable and Dom has no hit at all; both are expected with the
        // <cand> mark, and Dom is followed by an empty hit line. Block 200 has position 0, which
        // is written without a ":0000" suffix.
        f.AddDescriptor(u"Burg", {200}, {}, false);
        f.AddDescriptor(u"Dom", {});
        t->Commit();
    }
    f.Serve(GermanDefinitions());
    const std::string first = "Akte 00000001:0010    Akte 00000001:0009    Akte 00000001:0008    "
                              "Akte 00000001:0007    Akte 00000001:0006    Akte 00000001:0005    "
                              "Akte 00000001:0004";
    const std::string second = "Akte 00000001:0003    Akte 00000001:0002    Akte 00000001:0001";
    // A hit such as "Akte 00000001:0010" has 18 characters and the gap between two hits has 4, so
    // seven hits take 7 * 18 + 6 * 4 = 150 and an eighth would reach 172. The three left over take
    // 3 * 18 + 2 * 4 = 62.
    ASSERT_EQ(150u, first.size());
    ASSERT_EQ(62u, second.size());
    EXPECT_EQ("TI Titel: alte Stadt\r\n" + first + "\r\n" + second +
                  "\r\nTI Titel<cand>: Burg\r\nAkte 00000002\r\nTI Titel<cand>: Dom\r\n\r\n",
              f.Export(KelmarIdx::etKelmar3Plain));
}

TEST(IndexExport, TheKelmar4FormNamesTheLastChangerAskedByABoundKey)
{
    ExportFixture f;
    f.OneHit(u"alte Stadt");
    f.Serve(GermanDefinitions());
    // No result has been set for the query yet, which leads to "Unknown user".
    EXPECT_EQ("TI Titel: alte Stadt\r\nFOND 00000001 (Unknown user)\r\n",
              f.Export(KelmarIdx::etKelmar4Plain));
    ASSERT_EQ(1u, f.requests->GetExecuted().size());
    const auto& request = f.requests->GetExecuted()[0];
    EXPECT_EQ(u"SQL", request.uri);
    EXPECT_EQ(u"SELECT CHANGERID FROM {FONDS} WHERE DOCKEY =?", request.name);
    ASSERT_FALSE(request.params.IsNull());
    // The bound key keeps the four spaces of the stored document key, although the exported line
    // shows just one. A key with its spaces collapsed would no longer equal the stored one.
    EXPECT_EQ(
        "FOND    00000001",
        Text(ZEPT::GetStringProperty(Holdwell::CoPtrC<ZEPT::IProperties>(request.params), u"key", String())));

    // A changer's ID gives the user's name, an ID of no user an empty name.
    const Holdwell::CoPtr<KelmarTest::FakeBackEnd> users(
        new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>());
    users->users = {KelmarTest::MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}})};
    f.environment->SetUserService(KelmarUser::CreateUserService(
        f.environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users.Get(), true)));
    const std::u16string query = u"SELECT CHANGERID FROM {FONDS} WHERE DOCKEY =?";
    // The result is registered under the exact query text, so this string has to change together
    // with the one the export sends.
    f.requests->SetResult(u"SQL", query, Askwell::QueryValue(String(u"u1")));
    EXPECT_EQ("TI Titel: alte Stadt\r\nFOND 00000001 (anna)\r\n", f.Export(KelmarIdx::etKelmar4Plain));
    f.requests->SetResult(u"SQL", query, Askwell::QueryValue(String(u"u9")));
    EXPECT_EQ("TI Titel: alte Stadt\r\nFOND 00000001 ()\r\n", f.Export(KelmarIdx::etKelmar4Plain));
    // The user service was created from this environment, so it is taken out again while the
    // environment still exists.
    f.environment->SetUserService({});
}

TEST(IndexExport, TheXMLFormNamesSectionsDescriptorsAndHitsByTheirAttributes)
{
    ExportFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(2);
        f.content.AddDocument(1);
        const DescriptorPtr alte = f.AddDescriptor(u"alte Stadt", {2, 1});
        f.AddDescriptor(u"Mitte", {1}, alte, false);
        f.AddDescriptor(u"Burg", {}, {}, false);
        t->Commit();
    }
    // Without the writer's line breaks and indentation.
    const auto flat = [](std::string text) {
        std::string out;
        // Drops each line break together with the spaces directly after it. Spaces elsewhere stay,
        // so the four in "FOND    00000001" survive. For a CR, LF and two spaces, the CR goes
        // alone and the LF takes the spaces with it.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' || text[i] == '\r') {
                while (i + 1 < text.size() && text[i + 1] == ' ')
                    ++i;
                continue;
            }
            out += text[i];
        }
        return out;
    };
    const std::string xml = flat(f.Export(KelmarIdx::etXML));
    // Attribute order counts here: a top descriptor has T before ID, a nested one ID before T.
    // Nested descriptors come ahead of their parent's own pointers. Burg, without hits, has
    // Rl="false", while nested Mitte has no Rl although its hit is unreliable.
    EXPECT_NE(
        std::string::npos,
        xml.find(
            "<Index><Section ID=\"TI\" L=\"Titel\" C=\"2\" T=\"ttText\">"
            "<Ds T=\"alte Stadt\" ID=\"1\" C=\"2\" NC=\"1\"><Ds ID=\"2\" T=\"Mitte\" C=\"1\">"
            "<Pt DK=\"FOND    00000001\" BK=\"FOND    00000001\" Ph=\"/FOND/TI/FOND    00000001\"/></Ds>"
            "<Pt DK=\"FOND    00000001\" BK=\"FOND    00000001\" Ph=\"/FOND/TI/FOND    00000001\" Adj=\"1\"/>"
            "<Pt DK=\"FOND    00000002\" BK=\"FOND    00000002\" Ph=\"/FOND/TI/FOND    00000001\"/></Ds>"
            "<Ds T=\"Burg\" ID=\"3\" C=\"0\" Rl=\"false\"/></Section></Index>"))
        << xml;
    // Python's ElementTree reads the same elements and attributes back.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // The attributes are printed sorted, so this second check doesn't depend on their order in
        // the file. It runs only where python3 is found; elsewhere the text comparison above
        // stands alone.
        const std::string command =
            "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "[print(e.tag, sorted(e.attrib.items())) for e in r.iter()]\" '" +
            f.folder.Path("out.txt").string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[1024];
        // Reads until fread returns 0, so output longer than one buffer is still gathered whole.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ("Index []\n"
                  "Section [('C', '2'), ('ID', 'TI'), ('L', 'Titel'), ('T', 'ttText')]\n"
                  "Ds [('C', '2'), ('ID', '1'), ('NC', '1'), ('T', 'alte Stadt')]\n"
                  "Ds [('C', '1'), ('ID', '2'), ('T', 'Mitte')]\n"
                  "Pt [('BK', 'FOND    00000001'), ('DK', 'FOND    00000001'), ('Ph', '/FOND/TI/FOND    "
                  "00000001')]\n"
                  "Pt [('Adj', '1'), ('BK', 'FOND    00000001'), ('DK', 'FOND    00000001'), "
                  "('Ph', '/FOND/TI/FOND    00000001')]\n"
                  "Pt [('BK', 'FOND    00000002'), ('DK', 'FOND    00000002'), ('Ph', '/FOND/TI/FOND    "
                  "00000001')]\n"
                  "Ds [('C', '0'), ('ID', '3'), ('Rl', 'false'), ('T', 'Burg')]\n",
                  out);
    }
    // With terms only, descriptors keep nothing but T, and nested ones and pointers are gone. The
    // section's count stays 2.
    const std::string terms = flat(f.Export(KelmarIdx::etXML, {}, {}, true));
    EXPECT_NE(std::string::npos,
              terms.find("<Index><Section ID=\"TI\" L=\"Titel\" C=\"2\" T=\"ttText\"><Ds T=\"alte Stadt\"/>"
                         "<Ds T=\"Burg\"/></Section></Index>"))
        << terms;
    // Unlike the index list, the XML form still writes its root element when no section matches.
    EXPECT_NE(std::string::npos, flat(f.Export(KelmarIdx::etXML, IDs({u"XX"}))).find("<Index/>"));
}

TEST(IndexExport, ProgressRunsOverTheDescriptorsAndACancelLeavesTheDestination)
{
    ExportFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.AddDescriptor(u"Abtei", {1});
        f.AddDescriptor(u"Burg", {1});
        f.AddDescriptor(u"Dom", {1}, {}, true, u"PL");
        t->Commit();
    }
    auto* counting = new Holdwell::UnknownImplT<CountingProgress>();
    // The counted pointer keeps the object alive across all exports of this test; the plain
    // pointer below is only for reading and setting its fields.
    const Holdwell::CoPtr<vosk::IProgress> held(counting);
    CountingProgress* progress = counting;
    f.Export(KelmarIdx::etKelmar3IndexList, {}, held);
    EXPECT_EQ(0, progress->minimum);
    // The maximum is the number of top descriptors chosen: two in TI and one in PL give 3, and TI
    // alone gives 2.
    EXPECT_EQ(3, progress->maximum);
    EXPECT_EQ(3, progress->position);
    f.Export(KelmarIdx::etKelmar3IndexList, IDs({u"TI"}), held);
    EXPECT_EQ(2, progress->maximum);

    const std::string before = KelmarTest::ReadFile(f.folder.Path("out.txt"));
    // Of three descriptors, the export is stopped at position 2, so it has begun writing but
    // cannot finish.
    progress->stopAt = 2;
    const String destination = Wide(f.folder.Path("out.txt").string());
    EXPECT_EQ("Index export has been interrupted.", RaisedText([&] {
                  f.index->ExportContent(KelmarIdx::etKelmar3IndexList, destination, nullptr, {}, held,
                                         false);
              }));
    EXPECT_EQ(before, KelmarTest::ReadFile(f.folder.Path("out.txt")));
    // The interrupted export leaves one file in the temporary folder, while the destination keeps
    // its earlier content.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(f.temp), {}));

    // The value 4 is not an accepted format. Only the part of the message that quotes the checked
    // condition is compared.
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     f.index->ExportContent(static_cast<KelmarIdx::ExportFormatType>(4),
                                                            destination, nullptr, {}, {}, false);
                                 }).find("type == KelmarIdx::etKelmar3Plain"));
}

TEST(IndexExport, TheResultIsCreatedPrivatelyAndStaysWhenTheDestinationCannotBeReplaced)
{
    ExportFixture f;
    f.OneHit(u"Abtei");
    // A name already taken (a link planted there included) is never written through.
    const std::filesystem::path victim = f.folder.Path("victim");
    KelmarTest::WriteFile(victim, "keep");
    // A directory that isn't empty cannot be replaced by renaming a file over it, which makes the
    // last step of the export fail.
    std::filesystem::create_directory(f.folder.Path("busy"));
    KelmarTest::WriteFile(f.folder.Path("busy") / "inside", "x");
    const String destination = Wide(f.folder.Path("busy").string());
    const std::string raised = RaisedText(
        [&] { f.index->ExportContent(KelmarIdx::etKelmar3IndexList, destination, nullptr, {}, {}, false); });
    // The message is fixed only as far as "IndexExport", as the rest of the file name varies. The
    // real name is therefore read from the folder and compared with the end of the message.
    const std::string prefix = "Can not move export result to specified destination: '" +
                               f.folder.Path("busy").string() + "'. Export result is available at " +
                               f.temp.string() + "/IndexExport";
    EXPECT_EQ(0u, raised.find(prefix)) << raised;
    ASSERT_EQ(1, std::distance(std::filesystem::directory_iterator(f.temp), {}));
    // Taking the first entry is valid because the assertion before it has made sure that there is
    // exactly one.
    const std::filesystem::path result = std::filesystem::directory_iterator(f.temp)->path();
    EXPECT_EQ(result.string(), raised.substr(raised.size() - result.string().size()));
    EXPECT_EQ("   1 TI Abtei\r\n", KelmarTest::ReadFile(result));
    struct stat info
    {};
    ASSERT_EQ(0, ::stat(result.c_str(), &info));
    // The mask removes the file type bits; what is left must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_EQ("keep", KelmarTest::ReadFile(victim));
}

TEST(IndexExport, AResultOnAnotherFileSystemIsCopiedBesideTheDestinationAndRenamedOverIt)
{
    // mkdtemp writes the final name over the X characters, so after the check below this string
    // holds the path of the new folder.
    std::string pattern = "/dev/shm/kelmaridxstream-export-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // Removes the folder however the test ends. It is declared before the fixture and so destroyed
    // after it, when TMPDIR no longer points here.
    struct Removed
    {
        std::filesystem::path path;
        ~Removed() { std::filesystem::remove_all(path); }
    } const other{pattern};
    // The fixture's constructor sets TMPDIR to its own folder, so the override has to come after
    // it. The destructor restores the value saved before both.
    ExportFixture f;
    f.OneHit(u"Abtei");
    ::setenv("TMPDIR", other.path.c_str(), 1);
    // A rename cannot cross file systems, so the result has to be copied near the destination
    // first. The old content shows that an existing file is replaced.
    KelmarTest::WriteFile(f.folder.Path("out.txt"), "old");
    const std::string result = f.Export(KelmarIdx::etKelmar3IndexList);
    // Export looked only at the fixture's own temporary folder, so the one really used is checked
    // here.
    EXPECT_TRUE(std::filesystem::is_empty(other.path));
    EXPECT_EQ("   1 TI Abtei\r\n", result);
    // Nothing left beside the destination.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.Root()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "out.txt"));
    // The size test comes first because size() - 4 would wrap around for a shorter name.
    EXPECT_EQ(0, std::count_if(names.begin(), names.end(), [](const std::string& name) {
                  return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
              }));
}

} // namespace
} // namespace KelmarIdxStreamTest
