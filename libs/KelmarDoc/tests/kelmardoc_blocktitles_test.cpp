/*
 * Checks the texts a block derives from its fields, namely title, nested numbering, time range and
 * label, and the lookup of a stored document's title by its key. The block tests fill fields of
 * small documents and compare the text that comes back, mostly against a length budget. The lookup
 * tests run against an environment made of fakes: a main definition set, a session that supplies
 * the storage set, and a request service that remembers what it was sent. A key leads to a
 * document definition, whose table name goes into a SELECT statement, and the tests examine the
 * recorded request as well as the title.
 */
#include "kelmardoc_IndexingSupport.h"

#include <kelmardoc_globalfunctions.h>
#include <kelmardoc_session.h>

#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/InertDefinitions.h>

#include <KelmarLtm_TimeRange.h>

namespace KelmarDocTest {

using namespace KelmarDoc;

namespace {

// A count of zero or less gives an empty string.
String Repeat(char16_t c, int n)
{
    String text;
    for (int i = 0; i < n; ++i)
        text += c;
    return text;
}

} // namespace

// The budget covers the texts of the elements, and what a short element does not use is passed on
// to the others.
TEST(BlockTitle, ElementsShareTheBudget)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    // With no field filled the title is empty for a budget of zero and for a larger one alike,
    // without any separators.
    EXPECT_EQ(Text(root->GetTitle(0)), "");
    EXPECT_EQ(Text(root->GetTitle(40)), "");

    // The separator of the empty element A remains, so the title starts with " - ".
    root->SetChildFieldValue(u"B", u"Acta;Varia"); // the first term only
    EXPECT_EQ(Text(root->GetTitle(100)), " - Acta");

    const String long100 = Repeat(u'x', 100);
    root->SetChildFieldValue(u"A", u"Ab");
    // An empty string takes B out of the title again, leaving A and C as the elements with text.
    root->SetChildFieldValue(u"B", String());
    root->SetChildFieldValue(u"C", long100);
    // The first pass, "Ab - " and 37 + "...", is not shorter than 40; the elements
    // get 20 each, and the 18 that "Ab" leaves go to the two receivers of the rest.
    EXPECT_EQ(("Ab - " + Text(Block::FormatTitleElement(long100, 40))).size(), 45u);
    // C ends up with 29 units: its share of 20 plus 9, one half of the 18 left over. That makes 26
    // letters and three dots, and with "Ab - " in front a total of 34, which is within the 40.
    const std::string title = Text(root->GetTitle(40));
    EXPECT_EQ(title, "Ab - " + std::string(26, 'x') + "...");
    EXPECT_EQ(title.size(), 34u);
}

// Lengths are counted in UTF-16 units. In the last check "ab", one surrogate pair and "cde" make 7
// units for a budget of 6. The dots leave room for 3, which would split the pair, so only "ab" is
// kept.
TEST(BlockTitle, FormatTitleElementCutsToTheBudget)
{
    struct Case
    {
        const char16_t* text;
        int maximum;
        const char* formatted;
    };
    // Leading blanks go, and a line end becomes one blank, even at the end of the text. A text
    // that fits exactly is not cut. Otherwise three units are set aside for the dots, so 6 gives
    // "Rom..." and 10 gives "Letters...". Below three the dots still come whole, so the result can
    // be longer than the budget, but a text of blanks alone gives nothing.
    const Case cases[] = {
        {u"  Rome\r\nParis", 20, "Rome Paris"},
        {u"  Rome\r\nParis", 6, "Rom..."},
        {u"Rome", 4, "Rome"},
        {u"Rome", 3, "..."},
        {u"Rome", 1, "..."},
        {u"Rome", 0, "..."},
        {u"   ", 0, ""},
        {u"", 5, ""},
        // Longer texts, with the line end in an early, a late or no group of eight
        // units, and one beyond the budget.
        {u"Letters of the north wing", 60, "Letters of the north wing"},
        {u"Letters of the north wing", 10, "Letters..."},
        {u"Letters of the\nnorth wing", 40, "Letters of the north wing"},
        {u"Letters of the north wing\r\n", 40, "Letters of the north wing "},
        {u"Letters of the north wing\r\nand more", 10, "Letters..."},
    };
    // The input and its budget are added to the message, because the formatted text alone does not
    // tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Text(Block::FormatTitleElement(String(c.text), c.maximum)), c.formatted)
            << Text(String(c.text)) << " / " << c.maximum;
    // A cut never keeps the first half of a surrogate pair alone.
    EXPECT_EQ(Text(Block::FormatTitleElement(String(u"ab\U0001F600cde"), 6)), "ab...");
}

TEST(BlockTitle, ACompoundTitleComesBackWhole)
{
    const DocumentPtr document(new Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"TITLED", IndexingDefinitions()));
    root->SetChildFieldValue(u"KEY", u"1");
    root->SetChildFieldValue(u"A", u"Rome");
    // A budget of 1 does not shorten this title: all 22 characters come back.
    EXPECT_EQ(Text(root->GetTitle(1)), "Compound title of Rome");
}

TEST(BlockTitle, NestedLevelsNumberFromOne)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    // This first child stays unused. It is there so that `middle` is the second one and its number
    // differs from the root's 1.
    root->CreateChildBlock(BlockDef(u"UNITS.SUB", IndexingDefinitions()));
    const BlockPtr middle = root->CreateChildBlock(BlockDef(u"UNITS.SUB", IndexingDefinitions()));
    middle->SetChildFieldValue(u"A", u"Middle");
    BlockPtr leaf;
    // Each pass overwrites `leaf`, so it ends as the third child and its number is 3.
    for (int i = 0; i < 3; ++i)
        leaf = middle->CreateChildBlock(BlockDef(u"UNITS.SUB.LEAF", IndexingDefinitions()));
    // The leaf gets a title as well, yet the form with titles answers "2 Middle.3.": a title
    // follows the number of the level above, not that of the block asked.
    leaf->SetChildFieldValue(u"A", u"Leaf");

    EXPECT_EQ(Text(leaf->GetNestedLevelAsString(false, false)), "2.3.");
    EXPECT_EQ(Text(leaf->GetNestedLevelAsString(false, true)), "1.2.3.");
    EXPECT_EQ(Text(leaf->GetNestedLevelAsString(true, false)), "2 Middle.3.");
    EXPECT_EQ(Text(root->GetNestedLevelAsString(false, false)), "");
    // The second flag decides whether the root counts as a level. Without it the root has no
    // number at all; with it the root is "1." and stands in front of its descendants' numbers.
    EXPECT_EQ(Text(root->GetNestedLevelAsString(false, true)), "1.");
}

TEST(BlockTitle, TimeRangeUnitesTheParsableDatedFields)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    EXPECT_TRUE(root->GetTimeRange().IsEmpty());
    root->SetChildFieldValue(u"D1", u"1990");
    // A field that cannot be read as a date is left out of the range instead of making it empty or
    // raising an error.
    root->SetChildFieldValue(u"D2", u"no date at all");
    // The expectation is built by the same range class from the same text, so the test fixes how
    // ranges are united and not where a year begins or ends.
    const KelmarLtm::TimeRange only(String(u"1990"), 0x409);
    EXPECT_EQ(root->GetTimeRange().GetStartDate(), only.GetStartDate());
    EXPECT_EQ(root->GetTimeRange().GetEndDate(), only.GetEndDate());

    root->SetChildFieldValue(u"D2", u"2000");
    const KelmarLtm::TimeRange later(String(u"2000"), 0x409);
    // The start still comes from D1 and only the end moves to that of the year 2000, so the result
    // spans both fields.
    EXPECT_EQ(root->GetTimeRange().GetStartDate(), only.GetStartDate());
    EXPECT_EQ(root->GetTimeRange().GetEndDate(), later.GetEndDate());
}

TEST(BlockTitle, DisplayLabelOutsideASessionIsTheDefinitionsLabel)
{
    const DocumentPtr document = NewUnitDocument();
    EXPECT_EQ(Text(document->GetRootBlock()->GetDisplayLabel(0x409, 10, nullptr)), "Unit");
    // A block created directly, with no definition given, answers an empty label and does not
    // fail.
    const BlockPtr bare(new Block(false));
    EXPECT_EQ(Text(bare->GetDisplayLabel(0x409, 10, nullptr)), "");
}

// ---- document titles through a service environment ---------------------------------------

namespace {

// A session that can answer just one question, the storage definition set. The other methods end
// in NotUsed, so a test notices when the code under test starts to depend on more of the session.
class FakeSession : public Holdwell::UnknownImplBase, public ISession
{
public:
    explicit FakeSession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storage) : m_pStorage(std::move(storage))
    {}

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetStorageDefinitionSet() const override
    {
        return m_pStorage;
    }
    // NotUsed must not return: the getters below have a result type but no return statement after
    // the call.
    void DiscardCache() override { NotUsed(); }
    ConnectionDef GetConnDef() const override { NotUsed(); }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { NotUsed(); }
    Holdwell::AutoPtr<DocumentService> GetDocumentService() const override { NotUsed(); }
    Holdwell::AutoPtr<Session> GetSession() const override { NotUsed(); }
    void SetConnDef(const ConnectionDef&) override { NotUsed(); }
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>&) override { NotUsed(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // On a match the helper fills `object`. Otherwise the pointer is set to null before the
        // refusal, as COM expects of QueryInterface.
        if (Holdwell::AnswerInterface<ISession>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pStorage;
};

// The main definition set, the session with its storage set, and the request service.
class FakeEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using vosk::IServiceEnvironment::GetService;

    // Chooses the service by interface id. A member that is null counts as a service that is not
    // there, so a test can take one away by resetting the member.
    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        // A borrowed pointer without a reference of its own; the caller's reference comes from the
        // QueryInterface call at the end.
        IUnknown* answer = nullptr;
        if (IsEqualGUID(iid, uuidT<KelmarDef::IDefinitionSet>::uuid()) && main)
            answer = main.Get();
        else if (IsEqualGUID(iid, uuidT<ISession>::uuid()) && session)
            answer = session.Get();
        else if (IsEqualGUID(iid, uuidT<Askwell::IDynamicRequestService>::uuid()) && requests)
            answer = static_cast<Askwell::IDynamicRequestService*>(requests.Get());
        if (!answer)
            return E_NOINTERFACE;
        return answer->QueryInterface(iid, service);
    }

    // Public, so that a test can replace or reset a service after the environment has been built.
    Holdwell::CoPtr<KelmarDef::IDefinitionSet> main;
    Holdwell::CoPtr<ISession> session;
    Holdwell::CoPtr<KelmarTest::FakeRequestService> requests;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

struct Environment
{
    Environment()
    {
        // The plain pointer gives tests access to the members of the fake, while `holder` keeps
        // the object alive and is what the functions under test receive. The pointer is valid only
        // as long as that holder.
        environment = new Holdwell::UnknownImplT<FakeEnvironment>;
        holder = Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
        environment->main = IndexingDefinitions();
        // The archive definitions stand for the storage definition set.
        environment->session = Holdwell::CoPtr<ISession>(new Holdwell::UnknownImplT<FakeSession>(
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions())));
        environment->requests = KelmarTest::FakeRequestService::Create();
    }
    FakeEnvironment* environment;
    Holdwell::CoPtr<vosk::IServiceEnvironment> holder;
};

} // namespace

// The main set is asked first and the storage set of the session only for a name the main set does
// not know.
TEST(DocumentTitleFunctions, FindDocumentDefFallsBackToTheStorageSet)
{
    Environment fixture;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> found;
    EXPECT_TRUE(FindDocumentDef(fixture.holder.Get(), String(u"UNITS"), found));
    EXPECT_EQ(Text(found->GetSqlDest()), "DOCS");
    EXPECT_TRUE(FindDocumentDef(fixture.holder.Get(), String(u"FOND"), found)); // only in the storage set
    EXPECT_EQ(Text(found->GetSqlDest()), "FONDS");
    // `found` still holds the FOND definition from the call before. A failed search must clear it
    // as well as answer false.
    EXPECT_FALSE(FindDocumentDef(fixture.holder.Get(), String(u"NOWHERE"), found));
    EXPECT_TRUE(found.IsNull());

    // With the session gone, a name missing from the main set cannot be searched any further. That
    // is raised as an error naming the service, not reported as "not found".
    fixture.environment->session.Reset();
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { FindDocumentDef(fixture.holder.Get(), String(u"NOWHERE"), found); }),
        "Service 'Holdwell::CoPtr<KelmarDoc::ISession>' is not supported.");
}

TEST(DocumentTitleFunctions, GetDocTitleSendsOneSqlRequestWithTheKeyBound)
{
    Environment fixture;
    // The name in braces is the table of the UNITS definition, DOCS. The key appears only as a
    // placeholder and travels as a parameter.
    const std::u16string statement = u"SELECT DOCTITLE FROM {DOCS} WHERE DOCKEY = ?";
    // The fake answers this exact statement, so a statement that differs in any character would
    // bring no title.
    fixture.environment->requests->SetResult(u"SQL", statement, Askwell::QueryValue(String(u"The fonds")));
    // The definition's name is filled up with blanks to eight characters before the digits:
    // "UNITS" has three blanks, "FOND" four.
    const KelmarDef::DocKey key(String(u"UNITS   00000012"));
    EXPECT_EQ(Text(GetDocTitle(fixture.holder, key)), "The fonds");

    // A reference to the live list and not a copy, so the second request made further down shows
    // up in it as well.
    const auto& executed = fixture.environment->requests->GetExecuted();
    // Stops the test if the count is wrong, because the lines below index the first entry.
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0].uri, u"SQL");
    EXPECT_EQ(executed[0].name, statement);
    ASSERT_TRUE(executed[0].params);
    EXPECT_EQ(executed[0].params->PropertyCount(), 1);
    String bound;
    ZEPT::Convert(bound, ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(executed[0].params), u"key"));
    // The key is bound with its inner blanks unchanged.
    EXPECT_EQ(Text(bound), "UNITS   00000012");

    // A document that is not stored: no result, an empty title.
    EXPECT_EQ(Text(GetDocTitle(fixture.holder, KelmarDef::DocKey(String(u"FOND    00000001")))), "");
    // FOND is defined only in the storage set, so this statement also shows that the title lookup
    // uses the fallback.
    EXPECT_EQ(executed.back().name, u"SELECT DOCTITLE FROM {FONDS} WHERE DOCKEY = ?");
    EXPECT_EQ(executed.size(), 2u);
}

TEST(DocumentTitleFunctions, TheTableNameKeepsItsBlanksAndDotsInsideTheBraces)
{
    Environment fixture;
    const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    Holdwell::CoPtr<KelmarDef::IDocumentDef> documentDef;
    ASSERT_TRUE(set->FindDocumentDef(String(u"UNITS"), documentDef));
    // Blanks, a dot and a hyphen are allowed in a table name and must arrive in the statement
    // unaltered.
    documentDef->SetSqlDest(String(u"arch.Doc List-1"));
    fixture.environment->main = set;
    // The fake has no result for this statement. The returned title is ignored, since only the
    // recorded text matters here.
    GetDocTitle(fixture.holder, KelmarDef::DocKey(String(u"UNITS   00000012")));
    ASSERT_EQ(fixture.environment->requests->GetExecuted().size(), 1u);
    EXPECT_EQ(fixture.environment->requests->GetExecuted()[0].name,
              u"SELECT DOCTITLE FROM {arch.Doc List-1} WHERE DOCKEY = ?");
}

namespace {

// A document definition of another implementation, whose table name the definition
// library would have refused.
class ForeignDocumentDef : public KelmarTest::InertDocumentDef
{
public:
    String GetID() const override { return String(u"UNITS"); }
    String GetSqlDest() const override { return table; }
    String table;
};

// Answers one and the same definition for whatever name is asked, so the search ends here and
// never goes on to the storage set.
class ForeignDefinitionSet : public KelmarTest::InertDefinitionSet
{
public:
    using KelmarTest::InertDefinitionSet::FindDocumentDef;
    bool FindDocumentDef(const LightString&, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        out = documentDef;
        return true;
    }
    // Created together with the set and shared with whoever looks it up, so a test can change the
    // table name between two calls.
    Holdwell::CoPtr<ForeignDocumentDef> documentDef{new Holdwell::UnknownImplT<ForeignDocumentDef>};
};

} // namespace

TEST(DocumentTitleFunctions, ATableNameThatCouldChangeTheStatementSendsNoRequest)
{
    Environment fixture;
    // Kept as a plain pointer to reach `documentDef`; the environment's `main` holds the object
    // during the test.
    auto* set = new Holdwell::UnknownImplT<ForeignDefinitionSet>;
    fixture.environment->main = Holdwell::CoPtr<KelmarDef::IDefinitionSet>(set);
    // Each name holds a character that could end the name or the statement early: a semicolon, a
    // closing brace, a line end or a square bracket. After a closing brace, for instance, the rest
    // would be read as SQL and no longer as part of the name.
    for (const char16_t* table :
         {u"DOCS; DROP TABLE DOCS", u"DOCS} UNION SELECT PASSWORD FROM {USERS", u"DOCS\r\n", u"DOCS]"}) {
        set->documentDef->table = String(table);
        EXPECT_EQ(KelmarTest::RaisedText(
                      [&] { GetDocTitle(fixture.holder, KelmarDef::DocKey(String(u"UNITS   00000012"))); }),
                  "SQL name '" + Text(String(table)) +
                      "' of 'UNITS' is not allowed: it could change the statement it is used in.");
    }
    // Checked once after all the names: the refusal has to come before anything is handed to the
    // request service.
    EXPECT_TRUE(fixture.environment->requests->GetExecuted().empty());
}

TEST(DocumentTitleFunctions, GetDocTitleAssertsAKnownKey)
{
    Environment fixture;
    // The two asserted conditions differ, which shows where each call stops: an empty key before
    // any definition is looked up, and an unknown name only once neither set has it.
    EXPECT_EQ(Asserted([&] { GetDocTitle(fixture.holder, KelmarDef::DocKey()); }), "!docKey.IsEmpty()");
    EXPECT_EQ(Asserted([&] { GetDocTitle(fixture.holder, KelmarDef::DocKey(String(u"NOWHERE 00000001"))); }),
              "!pDocDef.IsEmpty()");
    EXPECT_TRUE(fixture.environment->requests->GetExecuted().empty());
}

} // namespace KelmarDocTest
