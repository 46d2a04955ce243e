/*
 * Exercises index terms from the building of single properties and sources, through the comparer's
 * sort orders, to the terms that fields and whole blocks produce. The generation tests share one
 * path: a document is filled with fields, a field or block generates its terms, and an inserter
 * writes each source it receives as a text. Those texts are compared as ordered lists, so a change
 * in the order of the walk fails a test just as a wrong term does. Create calls fill a holder that
 * owns the object and return a plain pointer to it, which may be used while the holder lives.
 * Tests that replace a mask load a definition set for themselves and take both the document and
 * the index definition from it.
 */
#include "kelmardoc_IndexingSupport.h"

#include <kelmardoc_indexterms_helpers.h>

#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Compare.h>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Terms = std::vector<std::string>;

namespace {

// Looks a field definition up by its path below UNIT, so u"A" is searched as "UNIT/A". A miss is
// reported as a failure but doesn't stop the test, and the caller then gets whatever FindFieldDef
// left in the pointer.
Holdwell::AutoPtrC<KelmarDef::FieldDef>
IndexingFieldDef(const char16_t* tagPath, const KelmarDef::DefinitionSetPtr& set = IndexingDefinitions())
{
    Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
    EXPECT_TRUE(set->FindFieldDef(String(u"UNIT/") + tagPath, def)) << Text(String(tagPath));
    return def;
}

// A mask node that yields a fixed list of texts, standing for any mask.
class FixedTexts : public Holdwell::RefObject, public KelmarDef::PathPanelMask::Term
{
public:
    explicit FixedTexts(std::vector<String> texts) : m_Texts(std::move(texts)) {}

    void DbgWrite(KelmarDef::PathPanelMask::TextA&) const override {}
    void DbgWrite(KelmarDef::PathPanelMask::TextW&) const override {}
    void WriteToSimple(KelmarDef::PathPanelMask::TextA&) const override {}
    void WriteToSimple(KelmarDef::PathPanelMask::TextW&) const override {}
    void WriteXML(Markwell::XMLWriteStream&) const override {}
    // The single-text form yields the first text, or an empty string when there are none, and
    // reports success in both cases.
    bool Evaluate(KelmarDef::EvalContextBase&, String& result) const override
    {
        result = m_Texts.empty() ? String() : m_Texts.front();
        return true;
    }
    // Appends to the list without clearing it and passes empty and blank texts on unchanged. Tests
    // rely on this, since the place of a text in the list decides which field its term belongs to.
    bool Evaluate(KelmarDef::EvalContextBase&, KelmarDef::PathPanelMask::StringList& result) const override
    {
        for (const String& text : m_Texts)
            result.Add(text);
        return true;
    }

private:
    std::vector<String> m_Texts;
};

// Replaces the mask of the segment's virtual index term of the primary field.
void SetMask(const KelmarDef::DefinitionSetPtr& set, const char16_t* primaryField, std::vector<String> texts)
{
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    // A failed ASSERT leaves this helper only. The calling test goes on with the mask unchanged,
    // so look here first when its term list is wrong too.
    ASSERT_TRUE(set->FindSegment(String(u"UNIT"), segment));
    Holdwell::AutoPtr<KelmarDef::VirtualIndexTerm> term;
    ASSERT_TRUE(segment->FindVirtualIndexTerm(String(primaryField), term));
    // The term is altered inside the set that was passed in, so whatever uses that set afterwards
    // sees the new mask. Callers therefore replace the mask before they generate terms.
    term->SetPathPanelExpression(KelmarDef::PathPanelMask::ExpressionPtr(new FixedTexts(std::move(texts))));
}

// A term of the three texts the comparer reads.
class TextsTerm : public Holdwell::UnknownImplBase, public IIndexTerm
{
public:
    TextsTerm(const char16_t* label, const char16_t* value, const char16_t* location)
        : m_Label(label), m_Value(value), m_Location(location)
    {}

    // The comparisons put the term's own text first: a negative result means that this term sorts
    // before the given text. Swapping the arguments would reverse the sort orders expected below.
    int CompareDisplayLabel(const LightString& label) const override { return Compare(m_Label, label); }
    int CompareTermLocation(const LightString& location) const override
    {
        return Compare(m_Location, location);
    }
    int CompareTermValue(const LightString& value) const override { return Compare(m_Value, value); }
    String GetDisplayLabel() const override { return m_Label; }
    String GetTermLocation() const override { return m_Location; }
    String GetTermValue() const override { return m_Value; }

    // The interface demands the members from here on, but the comparer tests need none of them. A
    // comparer that starts to read something else, such as the adjacency, needs a real
    // implementation here in place of NotUsed.
    int CompareContent(const Holdwell::CoPtrC<IIndexTerm>&) const override { NotUsed(); }
    int CompareContent(const Holdwell::CoPtrC<IIndexTermProperties>&) const override { NotUsed(); }
    int CompareIndexDefID(const String&) const override { NotUsed(); }
    Holdwell::CoPtr<IIndexTerm> CreateClone() const override { NotUsed(); }
    IndexTermActiveEnum GetActive() const override { NotUsed(); }
    int GetContentHashValue() const override { NotUsed(); }
    bool GetDisplayLabelIsEmpty() const override { NotUsed(); }
    KelmarDef::DocKey GetDocKey() const override { NotUsed(); }
    String GetIndexDefID() const override { NotUsed(); }
    IndexTermKindEnum GetKind() const override { NotUsed(); }
    Holdwell::AutoPtr<Document> GetOwnerDocument() const override { NotUsed(); }
    int GetTermAdjacency() const override { NotUsed(); }
    bool GetTermValueIsEmpty() const override { NotUsed(); }
    void SetActive(IndexTermActiveEnum) override { NotUsed(); }
    void SetDisplayLabel(const String&) override { NotUsed(); }
    void SetDocKey(const KelmarDef::DocKey&) override { NotUsed(); }
    void SetIndexDefID(const String&) override { NotUsed(); }
    void SetKind(IndexTermKindEnum) override { NotUsed(); }
    void SetOwnerDocument(Document*) override { NotUsed(); }
    void SetTermAdjacency(int) override { NotUsed(); }
    void SetTermLocation(const String&) override { NotUsed(); }
    void SetTermValue(const String&) override { NotUsed(); }
    void ToggleActive() override { NotUsed(); }
    void ToggleKind() override { NotUsed(); }
    bool ValidTargetIndex(const Holdwell::AutoPtrC<KelmarDef::IndexDef>&) const override { NotUsed(); }

protected:
    // Answers for IIndexTerm and otherwise clears the out pointer before it returns E_NOINTERFACE,
    // as COM requires, so that a caller never sees a stale pointer after a failure.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IIndexTerm>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    static int Compare(const String& a, const LightString& b)
    {
        return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
    }

    String m_Label;
    String m_Value;
    String m_Location;
};

IIndexTermPtrC Term(const char16_t* label, const char16_t* value, const char16_t* location)
{
    return IIndexTermPtrC(new Holdwell::UnknownImplT<TextsTerm>(label, value, location));
}

// The labels of the terms in the comparer's order.
std::string Sorted(const IndexTermComparer& comparer)
{
    // Each key gives its own order: values 1 2 3 give "cab", labels give "abc" and locations x y z
    // give "cba". The result thus shows which key was compared. No key holds the same text twice,
    // which matters because std::sort may place equal elements in either order.
    std::vector<IIndexTermPtrC> terms = {Term(u"b", u"3", u"y"), Term(u"a", u"2", u"z"),
                                         Term(u"c", u"1", u"x")};
    // The test is strictly "less than zero", as std::sort needs an ordering that is false for
    // equal terms; "<= 0" would be undefined behaviour.
    std::sort(terms.begin(), terms.end(),
              [&](const IIndexTermPtrC& a, const IIndexTermPtrC& b) { return comparer.Compare(a, b) < 0; });
    std::string labels;
    for (const IIndexTermPtrC& term : terms)
        labels += Text(term->GetDisplayLabel());
    return labels;
}

// Builds a source on the root block of the document. The field may be empty, which stands for a
// term that belongs to no field. Kind and adjacency are not set here, so a test that reads them
// sees the defaults or what it set itself.
IIndexTermSourcePtr SourceOf(const DocumentPtr& document, const FieldPtr& field, const char16_t* section)
{
    IIndexTermSourcePtr holder;
    IndexTermSource* source = IndexTermSource::Create(holder);
    source->SetDocument(document);
    source->SetBlock(document->GetRootBlock());
    source->SetField(field);
    source->SetIndexSection(IndexSection(section));
    // The value is the same for all sources made here; the clone test expects to read this "v"
    // back.
    source->SetTermValue(String(u"v"));
    return holder;
}

} // namespace

// ---- properties, sources and the comparer -------------------------------------------------

TEST(IndexTermProperties, KindAndActiveStateAreNoContentButTheAdjacencyIs)
{
    Holdwell::CoPtr<IIndexTermProperties> holder;
    IndexTermProperties* properties = IndexTermProperties::Create(holder);
    properties->SetIndexDefID(String(u"Main"));
    properties->SetTermValue(String(u"Rome"));
    properties->SetDisplayLabel(String(u"Rome"));
    properties->SetDocKey(KelmarDef::DocKey(String(u"UNITS   00000001")));
    properties->SetTermLocation(String(u"A"));
    // The hash is taken once the texts and the key are set, as the baseline for the changes below.
    // From here on a single property group changes at a time, so a differing hash can be put down
    // to it.
    const int hash = holder->GetContentHashValue();
    EXPECT_GE(hash, 0);

    // Both setters move away from the automatic, active state and the hash must stay. Two terms
    // that differ only in kind or active state therefore have equal content hashes.
    properties->SetKind(itkManual);
    properties->SetActive(itaInactive);
    EXPECT_EQ(holder->GetContentHashValue(), hash);
    properties->SetTermAdjacency(1);
    EXPECT_NE(holder->GetContentHashValue(), hash);

    // The free function must give the same number from the bare parts, now with adjacency 1. Kind
    // and active state are no arguments of it, which agrees with the check above. Code that hashes
    // without building a properties object depends on this match.
    EXPECT_EQ(IndexTermContentHash(String(u"Main"), KelmarDef::DocKey(String(u"UNITS   00000001")),
                                   String(u"A"), String(u"Rome"), String(u"Rome"), 1),
              holder->GetContentHashValue());
}

TEST(IndexTermSource, WithoutFieldItAnswersTheRootPathAndTheSectionType)
{
    const DocumentPtr document = NewUnitDocument();
    // With no field there is no tag, so tag ID and label are empty rather than an error, and the
    // type ttAlphaNum can come only from the section.
    const IIndexTermSourcePtr source = SourceOf(document, FieldPtr(), u"Codes");
    EXPECT_EQ(Text(source->GetTagID()), "");
    EXPECT_EQ(Text(source->GetTagDisplayLabel(0x409)), "");
    EXPECT_EQ(Text(source->GetTermPath()), Text(document->GetRootBlock()->GetPath()));
    EXPECT_EQ(source->GetTermType(), KelmarDef::ttAlphaNum);

    // The counterpart with a field: the path is now the field's "A" and no longer the root block's
    // path.
    const FieldPtr field = document->GetRootBlock()->CreateChildField(u"A", String(u"x"));
    const IIndexTermSourcePtr withField = SourceOf(document, field, u"Whole");
    EXPECT_EQ(Text(withField->GetTagID()), "A");
    EXPECT_EQ(Text(withField->GetTagDisplayLabel(0x409)), "Title");
    EXPECT_EQ(Text(withField->GetTagDisplayLabel(0)), "Title"); // the set's language
    EXPECT_EQ(Text(withField->GetTermPath()), "A");
    EXPECT_EQ(withField->GetTermType(), KelmarDef::ttText);
}

TEST(IndexTermSource, IsReliableOnlyForReviewedAndPublishedDocuments)
{
    const DocumentPtr document = NewUnitDocument();
    // The source is made once, before the loop, and the status is changed on the document alone.
    // The expected answers therefore hold only if the source asks its document at each call
    // instead of keeping the status from its creation.
    const IIndexTermSourcePtr source = SourceOf(document, FieldPtr(), u"Whole");
    const std::pair<DocumentStatusEnum, bool> cases[] = {
        {dsNew, false}, {dsUpdated, false}, {dsReviewed, true}, {dsPublished, true}};
    for (const auto& [status, reliable] : cases) {
        document->SetDocumentStatus(status);
        EXPECT_EQ(source->IsReliable(), reliable) << status;
    }
}

TEST(IndexTermSource, CloneSharesDocumentBlockFieldAndSection)
{
    const DocumentPtr document = NewUnitDocument();
    const FieldPtr field = document->GetRootBlock()->CreateChildField(u"A", String(u"x"));
    const IIndexTermSourcePtr source = SourceOf(document, field, u"Words");
    // Set to something other than the default, so that a clone that dropped the adjacency would be
    // noticed.
    source->SetTermAdjacency(4);
    const IIndexTermSourcePtr clone = source->CreateClone();
    // The clone is an object of its own, while the pointers compared below must be identical: the
    // document, block, field and section are shared and not copied.
    EXPECT_NE(clone.Get(), source.Get());
    EXPECT_EQ(clone->GetDocument().Get(), document.Get());
    EXPECT_EQ(clone->GetTermBlock().Get(), document->GetRootBlock().Get());
    EXPECT_EQ(clone->GetField().Get(), field.Get());
    // Comparing addresses works because the IndexSection helper gives the same section object for
    // the same name.
    EXPECT_EQ(clone->GetIndexSection().Get(), IndexSection(u"Words").Get());
    EXPECT_EQ(clone->GetTermAdjacency(), 4);
    EXPECT_EQ(Text(clone->GetTermValue()), "v");
    // SourceOf never sets the kind, so this also fixes automatic as the kind a source starts with.
    EXPECT_EQ(clone->GetKind(), itkAutomatic);
}

TEST(IndexTermComparer, SortsByTypeAndDirection)
{
    IndexTermComparer comparer;
    EXPECT_EQ(comparer.GetCompareType(), cmpByTermValue);
    EXPECT_EQ(Sorted(comparer), "cab"); // values 1 2 3

    // Descending order reads the values 3 2 1, hence b, a, c.
    comparer.ToggleDirection();
    EXPECT_EQ(Sorted(comparer), "bac");
    comparer.SetCompareType(cmpByTermValue); // the same type keeps the direction
    EXPECT_EQ(Sorted(comparer), "bac");
    comparer.ToggleDirection();
    EXPECT_EQ(Sorted(comparer), "cab");

    // The comparer is made descending again first; otherwise the return to ascending in the next
    // step couldn't be told from a direction that was simply kept.
    comparer.ToggleDirection();
    comparer.SetCompareType(cmpByDisplayLabel); // another type returns to ascending
    EXPECT_FALSE(comparer.IsDescending());
    EXPECT_EQ(Sorted(comparer), "abc");
    comparer.SetCompareType(cmpByTermLocation);
    EXPECT_EQ(Sorted(comparer), "cba"); // locations x y z

    // A type outside the enumerators is accepted by the constructor and caught only in Compare.
    // The asserted text names the location type alone, since value and label are dealt with before
    // that point; a new compare type has to be handled before it as well.
    const IndexTermComparer broken(static_cast<IndexTermCompareTypeEnum>(7), false);
    EXPECT_EQ(Asserted([&] { broken.Compare(Term(u"a", u"1", u"x"), Term(u"b", u"2", u"y")); }),
              "m_CompareType == cmpByTermLocation");
}

// ---- field terms --------------------------------------------------------------------------

TEST(FieldIndexTerms, AllTermsGiveOneSourcePerIndexedSectionOfTheDefinition)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main"));

    // Persons is a section of another index; Whole of B serves verification only.
    root->CreateChildField(u"A", String(u"one;two"))
        ->GetAutomaticIndexTerms(holder, Field::imAllIndexTerms, 0);
    root->CreateChildField(u"B", String(u"b"))->GetAutomaticIndexTerms(holder, Field::imAllIndexTerms, 0);
    // An entry reads section, path of the field in its block, and quoted value. "one;two" appears
    // undivided in both sections: asking for all terms files one source with the full value per
    // section and leaves the splitting at delimiters to whoever receives it.
    EXPECT_EQ(inserter->terms, (Terms{"Words A 'one;two'", "Whole A 'one;two'"}));

    inserter->terms.clear();
    // An inserter can refuse a field by its tag. The same field gave two entries before, so the
    // empty list comes from the refusal.
    inserter->refusedTag = "A";
    root->GetChildField(u"A")->GetAutomaticIndexTerms(holder, Field::imAllIndexTerms, 0);
    EXPECT_TRUE(inserter->terms.empty());

    // This field has a definition but was added to no block, so it has no document to name as the
    // source of its terms. Generating terms requires one and asserts it.
    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(IndexingFieldDef(u"C"));
    EXPECT_EQ(Asserted([&] { loose->GetAutomaticIndexTerms(holder, Field::imAllIndexTerms, 0); }),
              "!pDocument.IsEmpty()");
}

TEST(FieldIndexTerms, TheTermAtAnOffsetCarriesItsNumberAsAdjacency)
{
    const DocumentPtr document = NewUnitDocument();
    const FieldPtr field = document->GetRootBlock()->CreateChildField(u"A", String());
    KelmarDef::DelimiterSetW semicolon;
    KelmarDef::StringToDelimiters(String(u";"), semicolon);
    // Offsets count characters of the field's value from 0. In "one;two;three" the terms start at
    // 0, 4 and 8, so offset 5 is the "w" of "two", the term with index 1. An offset past the end,
    // such as 40, gives the last term. In "one;;three" the empty piece isn't counted, so "three"
    // has index 1 and not 2. An empty value has no term and gives index -1.
    struct Case
    {
        const char16_t* value;
        int offset;
        const char* term;
        int index;
    };
    const Case cases[] = {
        {u"one;two;three", 5, "two", 1},   // inside the second term
        {u"one;two;three", 4, "two", 1},   // at its first character
        {u"  one;two;three", 0, "one", 0}, // before the first term's first character
        {u"one;two;three", 40, "three", 2},
        {u"one;;three", 5, "three", 1}, // adjacent delimiters hold no term
        {u"", 3, "", -1},
    };
    for (const Case& c : cases) {
        field->SetValue(String(c.value));
        String term;
        // Starts at a number that no case expects, so a call that leaves the index unwritten
        // fails.
        int index = 7;
        field->ReadIndexTermAtOffset(term, index, semicolon, KelmarDef::dmNoBlank, c.offset);
        EXPECT_EQ(Text(term), c.term) << Text(String(c.value)) << " at " << c.offset;
        EXPECT_EQ(index, c.index) << Text(String(c.value)) << " at " << c.offset;
    }

    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main"));
    field->SetValue(String(u"one;two;three"));
    // Offset 5 is cut by the delimiters of each section: Words yields "two" with adjacency 1,
    // written as "@1".
    field->GetAutomaticIndexTerms(holder, Field::imSpecificIndexTerm, 5);
    field->SetValue(String());
    // An empty value still produces a source for each section, with empty text and adjacency -1.
    // Receivers must be ready for such a term.
    field->GetAutomaticIndexTerms(holder, Field::imSpecificIndexTerm, 0);
    // Whole has no delimiters: the whole value is its one term.
    EXPECT_EQ(inserter->terms,
              (Terms{"Words A 'two' @1", "Whole A 'one;two;three'", "Words A '' @-1", "Whole A '' @-1"}));
}

// A source lives for its Add only: the next term is set into the same object only
// when its inserter kept no reference to it. Kept sources keep their own terms, and a
// source set again carries nothing of its earlier term (here the adjacency).
class KeepingInserter : public RecordingInserter
{
public:
    using RecordingInserter::RecordingInserter;

    // The base class writes the entry first, while the source certainly holds the term it was
    // added with. That text is later compared with what the kept source still says.
    void Add(const Holdwell::CoPtrC<IUnknown>& term) override
    {
        RecordingInserter::Add(term);
        kept.push_back(Holdwell::CoPtrC<IIndexTermSource>(term));
    }

    std::vector<Holdwell::CoPtrC<IIndexTermSource>> kept;
};

TEST(FieldIndexTerms, ASourceKeptByItsInserterKeepsItsTerm)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"A", String(u"one;two;three"));
    root->CreateChildField(u"B", String(u"b"));
    IIndexTermInserterPtr holder;
    // The holder takes ownership in the next line; the plain pointer stays for reading the kept
    // list, which the holder's interface type doesn't offer.
    auto* keeping = new Holdwell::UnknownImplT<KeepingInserter>(IndexDef(u"Main"), true);
    holder = IIndexTermInserterPtr(keeping);
    root->GenerateAutomaticIndexTerms(holder, true);
    // Read after the walk, written as the inserter wrote them when they came.
    Terms kept;
    // If a kept source had been filled again for a later term, its entry would now repeat that
    // later term and differ from the text written on arrival. Adjacency isn't rebuilt here, so the
    // comparison suits terms whose entries carry no "@" part.
    for (const Holdwell::CoPtrC<IIndexTermSource>& source : keeping->kept) {
        std::string entry = Text(source->GetIndexSection()->GetID()) + " ";
        entry += source->GetField().IsNull() ? std::string("-") : Text(source->GetField()->GetPathInBlock());
        entry += " '" + Text(source->GetTermValue()) + "'";
        if (source->GetKind() == itkManual)
            entry += " manual";
        kept.push_back(entry);
    }
    EXPECT_EQ(kept, keeping->terms);
    // Must stop the test when entries are lacking, because stepping three places into a shorter
    // list below would be undefined behaviour.
    ASSERT_GE(kept.size(), 3u);
    EXPECT_EQ(Terms(kept.begin(), kept.begin() + 3),
              (Terms{"Words KEY '1'", "Words A 'one;two;three'", "Whole A 'one;two;three'"}));

    // C is filed in Checked alone: the source of its term at an offset is the next
    // one's.
    const FieldPtr c = root->CreateChildField(u"C", String(u"one;two;three"));
    IIndexTermInserterPtr recordingHolder;
    RecordingInserter* inserter = RecordingInserter::Create(recordingHolder, IndexDef(u"Main"));
    // The order of the two calls matters: the first leaves adjacency 1 behind. Were it not reset,
    // the second entry would read "Checked C 'one;two;three' @1".
    c->GetAutomaticIndexTerms(recordingHolder, Field::imSpecificIndexTerm, 5);
    c->GetAutomaticIndexTerms(recordingHolder, Field::imAllIndexTerms, 0);
    EXPECT_EQ(inserter->terms, (Terms{"Checked C 'two' @1", "Checked C 'one;two;three'"}));
}

TEST(FieldIndexTerms, AKeyFieldsOnlyTermIsItsBlocksKey)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr key = root->GetKeyField();
    const std::string keyText = Text(root->GetKey().GetText());
    KelmarDef::DelimiterSetW semicolon;
    KelmarDef::StringToDelimiters(String(u";"), semicolon);

    const String value = key->GetPlainValue();
    Streams::MemTextReadStreamT<char16_t> stream(value);
    String term;
    int counter = -1;
    // A key field ignores how its value could be split and answers the text of its block's key.
    // The first read moves the counter from -1 to 0, and the second reports that nothing is left,
    // which is what ends a caller's reading loop.
    ASSERT_TRUE(key->ReadIndexTerm(term, counter, stream, semicolon, KelmarDef::dmNoBlank));
    EXPECT_EQ(Text(term), keyText);
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(key->ReadIndexTerm(term, counter, stream, semicolon, KelmarDef::dmNoBlank));

    // The offset has no influence on a key field: the start, the middle or far beyond the end all
    // give the whole key with index 0.
    for (int offset : {0, 5, 100}) {
        int index = -1;
        key->ReadIndexTermAtOffset(term, index, semicolon, KelmarDef::dmNoBlank, offset);
        EXPECT_EQ(Text(term), keyText);
        EXPECT_EQ(index, 0);
    }
}

TEST(FieldIndexTerms, FirstTermFromValueStripsPunctuationAndKeepsTitleText)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    KelmarDef::DelimiterRulePtrC semicolon;
    ASSERT_TRUE(IndexingDefinitions()->FindDelimiterRule(String(u"Semi"), semicolon));
    // The text is cut at the first ";" and then stripped at both ends: ":~Rome,;Paris" becomes
    // ":~Rome," and then "Rome". Punctuation inside stays, as in "Ro,me". ";Rome" gives an empty
    // first term, for unlike reading at an offset, this doesn't skip an empty piece.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u":~Rome,;Paris", "Rome"}, {u"  ,Rome~ ;x", "Rome"}, {u"Ro,me", "Ro,me"}, {u";Rome", ""}};
    const FieldPtr field = root->CreateChildField(u"Q", String()); // no title field
    for (const auto& [value, first] : cases) {
        field->SetValue(String(value));
        EXPECT_EQ(Text(field->GetFirstTermFromValue(semicolon)), first) << Text(String(value));
    }
    field->SetValue(String(u":~Rome,;Paris"));
    // Without a delimiter rule the value comes back whole, and its punctuation isn't stripped
    // either.
    EXPECT_EQ(Text(field->GetFirstTermFromValue(KelmarDef::DelimiterRulePtrC())), ":~Rome,;Paris");

    // A title field reads the text its last value change kept: set while the field
    // was in no block, when it was no title field, nothing was kept.
    const FieldPtr title(new Field(false));
    title->SetFieldDef(IndexingFieldDef(u"A"));
    title->SetValue(String(u"Rome;Paris"));
    // Adding the field to the block is what makes it a title field, but it doesn't fill the kept
    // text: the value is still "Rome;Paris" while the first term is empty. The next SetValue
    // brings the two together.
    root->AddField(title);
    EXPECT_TRUE(title->IsTitleField(title->GetLanguage()));
    EXPECT_EQ(Text(title->GetFirstTermFromValue(semicolon)), "");
    title->SetValue(String(u"Athens;Paris"));
    EXPECT_EQ(Text(title->GetFirstTermFromValue(semicolon)), "Athens");
}

// ---- the block walk -----------------------------------------------------------------------

namespace {

// Root (key 1) with A and a group G of M; a child block (key 2) with A.
struct Walk
{
    // The body runs after the member initialisers below, so root is already set. The child block
    // gets key 2 to tell its entries from those of the root.
    Walk()
    {
        root->CreateChildField(u"A", String(u"a1"));
        const FieldPtr group = root->CreateChildField(u"G", String());
        group->CreateChildField(u"M", String(u"m1"));
        const BlockPtr child = root->CreateChildBlock(BlockDef(u"UNITS.SUB", IndexingDefinitions()));
        child->SetChildFieldValue(u"KEY", u"2");
        child->SetChildFieldValue(u"A", u"a2");
    }
    // Must stay declared before root, whose initialiser reads it; members are initialised in the
    // order of their declaration.
    DocumentPtr document = NewUnitDocument();
    BlockPtr root = document->GetRootBlock();
};

} // namespace

TEST(BlockIndexTerms, ChildBlocksAndMembersComeFirstAndVirtualTermsLast)
{
    Walk walk;
    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main"));
    // With true the child blocks are walked too. Virtual terms wait until the ordinary terms of
    // all blocks are done, and then come child before root as well. The group G has no text of its
    // own and is still filed, after its member M, with an empty value.
    walk.root->GenerateAutomaticIndexTerms(holder, true);
    EXPECT_EQ(inserter->terms, (Terms{
                                   "Words KEY '2'",
                                   "Words A 'a2'",
                                   "Whole A 'a2'",
                                   "Words KEY '1'",
                                   "Words A 'a1'",
                                   "Whole A 'a1'",
                                   "Words G[0].M 'm1'",
                                   "Checked G[0].M 'm1'",
                                   "Whole G[0] ''",
                                   "Words A 'a2' manual",
                                   "Words A 'a1' manual",
                               }));
    // The primary field of the virtual terms is reported once for each block, so A appears for the
    // child and for the root.
    EXPECT_EQ(inserter->collected, (Terms{"A", "A"}));

    inserter->terms.clear();
    // With false both the ordinary and the virtual entries of the child block disappear, and the
    // order of the rest is unchanged.
    walk.root->GenerateAutomaticIndexTerms(holder, false);
    EXPECT_EQ(inserter->terms, (Terms{
                                   "Words KEY '1'",
                                   "Words A 'a1'",
                                   "Whole A 'a1'",
                                   "Words G[0].M 'm1'",
                                   "Checked G[0].M 'm1'",
                                   "Whole G[0] ''",
                                   "Words A 'a1' manual",
                               }));
}

TEST(BlockIndexTerms, VirtualTermsSkipBlankTextsAndFindTheirFieldsByPosition)
{
    const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    // Text number i belongs to the i-th field R. The empty and the blank text give no term but
    // keep their places, so "B" goes to R[3] and not to R[1].
    SetMask(set, u"R", {String(u"A"), String(), String(u" "), String(u"B")});
    const DocumentPtr document = NewUnitDocument(set);
    const BlockPtr root = document->GetRootBlock();
    for (const char16_t* value : {u"r0", u"r1", u"r2", u"r3"})
        root->CreateChildField(u"R", String(value));
    root->SetChildFieldValue(u"B", u"in another index");

    // The terms must be the same whether or not the inserter collects primary fields; only the
    // collected list may differ.
    for (bool collector : {true, false}) {
        IIndexTermInserterPtr holder;
        RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main", set), collector);
        // An empty field pointer sets no limit: the virtual terms of the whole block are generated
        // for this index.
        root->GenerateVirtualIndexTerms__(holder, FieldPtrC());
        EXPECT_EQ(inserter->terms, (Terms{"Whole R[0] 'A' manual", "Whole R[3] 'B' manual"})) << collector;
        // Heard once although it produced two terms; B's term belongs to Arch.
        EXPECT_EQ(inserter->collected, collector ? Terms{"R"} : Terms{});
    }

    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main", set));
    // A field given here acts as a filter. C contributes to none of the virtual terms, so nothing
    // is added.
    root->GenerateVirtualIndexTerms__(holder, root->CreateChildField(u"C", String(u"c")));
    EXPECT_TRUE(inserter->terms.empty());
    // One field R is passed, yet the terms of both R[0] and R[3] come: the filter picks the
    // virtual term as a whole and not the single occurrence.
    root->GenerateVirtualIndexTerms__(holder, root->GetChildField(u"R"));
    EXPECT_EQ(inserter->terms.size(), 2u);
}

TEST(BlockIndexTerms, TheTrimSymbolLeavesBothEndsOfEachText)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    // The mask reads A split at ";": "*Rome*" and "***".
    const FieldPtr field = root->CreateChildField(u"A", String(u"*Rome*;***"));
    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main"));
    field->GetAutomaticIndexTerms(holder, Field::imVirtualIndexTerms, 0);
    // "*Rome*" loses the symbol at both ends and becomes "Rome". "***" consists of nothing else,
    // so no text remains and no term is made.
    EXPECT_EQ(inserter->terms, (Terms{"Words A 'Rome' manual"}));
    EXPECT_EQ(inserter->sources.front()->GetField().Get(), field.Get());
}

TEST(BlockIndexTerms, APrimaryFieldOfTheBlockIsCreatedForItsTerm)
{
    const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    SetMask(set, u"R", {String(u"x")});
    const DocumentPtr document = NewUnitDocument(set);
    const BlockPtr root = document->GetRootBlock();
    // Makes sure that the field is absent at first, or the check after the generation would prove
    // nothing.
    ASSERT_FALSE(root->ContainsChildField(String(u"R")));
    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Main", set));
    // Generating terms can change the document: the term needs a field R to point to, so one is
    // added to the block. Code that walks the block's fields at the same time must allow for that.
    root->GenerateVirtualIndexTerms__(holder, FieldPtrC());
    ASSERT_TRUE(root->ContainsChildField(String(u"R")));
    // The text "x" comes from the mask, not from a value of the new field.
    EXPECT_EQ(inserter->terms, (Terms{"Whole R[0] 'x' manual"}));
    EXPECT_EQ(inserter->sources.front()->GetField().Get(), root->GetChildField(u"R").Get());
}

} // namespace KelmarDocTest
