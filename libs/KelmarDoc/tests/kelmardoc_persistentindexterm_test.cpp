/*
 * Pins down how a persistent index term compares, hashes, toggles, checks its target index, clones
 * itself and answers COM interface queries. NewTerm builds a term from a Content whose defaults
 * already describe a complete term, so a test names just the parts it cares about. Comparison and
 * hash belong together: terms that compare equal must hash alike, and kind and active state take
 * no part in either. Two tests put terms into a unit document, one to see that near-equal terms
 * are kept apart, the other to see that adding a term gives it an owner.
 */
#include "kelmardoc_IndexingSupport.h"

#include <kelmardoc_indexterms_helpers.h>
#include <kelmardoc_persistentindexterm.h>

#include <Textura_Compare.h>

#include <random>

namespace KelmarDocTest {

using namespace KelmarDoc;

namespace {

// Holds bare pointers, here to string literals, so copying a Content is cheap and nothing needs
// freeing. A pointer into a temporary buffer would dangle before NewTerm reads it.
struct Content
{
    const char16_t* indexDefID = u"Main";
    const char16_t* value = u"Rome";
    const char16_t* label = u"Rome";
    const char16_t* key = u"UNITS   00000001";
    const char16_t* location = u"A";
    int adjacency = 0;
};

// Create fills the holder, and the term is then written through its interface setters. Kind and
// active state are left at their defaults, which the toggle test relies on for the kind.
IIndexTermPtr NewTerm(const Content& content)
{
    IIndexTermPtr holder;
    PersistentIndexTerm::Create(holder, false);
    holder->SetIndexDefID(String(content.indexDefID));
    holder->SetTermValue(String(content.value));
    holder->SetDisplayLabel(String(content.label));
    holder->SetDocKey(KelmarDef::DocKey(String(content.key)));
    holder->SetTermLocation(String(content.location));
    holder->SetTermAdjacency(content.adjacency);
    return holder;
}

// Reduces a comparison result to -1, 0 or 1, because for the text parts the tests fix the
// direction and not the size: -7 and -1 both count as less.
int Sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

} // namespace

TEST(PersistentIndexTerm, ContentComparesInItsOrderThenByAdjacency)
{
    // Each row differs from the base in one part, which is less in the row; a part
    // earlier in the order decides over a later one that differs the other way.
    Content base;
    base.indexDefID = u"M";
    base.value = u"v";
    base.label = u"l";
    base.key = u"UNITS   00000005";
    base.location = u"L";
    const IIndexTermPtr reference = NewTerm(base);
    // One copy of the base per text part. In rows[1] the value "a" is less than "v" while the
    // label "z" is greater than "l"; the row must still come out as less, so the value decides
    // before the label. Together the rows fix the order index, value, label, key, location,
    // adjacency.
    std::vector<Content> rows(5, base);
    rows[0].indexDefID = u"A", rows[0].value = u"z";
    rows[1].value = u"a", rows[1].label = u"z";
    rows[2].label = u"a", rows[2].key = u"UNITS   00000009";
    rows[3].key = u"UNITS   00000001", rows[3].location = u"Z";
    rows[4].location = u"A", rows[4].adjacency = 9;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const IIndexTermPtr row = NewTerm(rows[i]);
        EXPECT_EQ(Sign(row->CompareContent(IIndexTermPtrC(reference))), -1) << i;
        // The swapped call must give the opposite sign, or a sort by this comparison would have no
        // consistent order.
        EXPECT_EQ(Sign(reference->CompareContent(IIndexTermPtrC(row))), 1) << i;
    }

    Content three = base, five = base;
    three.adjacency = 3;
    five.adjacency = 5;
    // With equal texts the result is the difference of the adjacencies, 3 - 5 = -2, so the number
    // itself is checked and not just its sign.
    EXPECT_EQ(NewTerm(three)->CompareContent(IIndexTermPtrC(NewTerm(five))), -2);

    // Kind and active state are no content.
    const IIndexTermPtr other = NewTerm(base);
    other->SetKind(itkManual);
    other->SetActive(itaInactive);
    EXPECT_EQ(other->CompareContent(IIndexTermPtrC(reference)), 0);
    EXPECT_EQ(other->GetContentHashValue(), reference->GetContentHashValue());

    // Properties of the same content compare equal and hash alike.
    Holdwell::CoPtr<IIndexTermProperties> properties;
    // The smart pointer keeps the object alive; own is a plain pointer to the same object, used
    // for the setters. Adjacency is not set, so the equality below also needs its default to agree
    // with the reference's 0.
    IndexTermProperties* own = IndexTermProperties::Create(properties);
    own->SetIndexDefID(String(base.indexDefID));
    own->SetTermValue(String(base.value));
    own->SetDisplayLabel(String(base.label));
    own->SetDocKey(KelmarDef::DocKey(String(base.key)));
    own->SetTermLocation(String(base.location));
    EXPECT_EQ(reference->CompareContent(Holdwell::CoPtrC<IIndexTermProperties>(properties)), 0);
    EXPECT_EQ(properties->GetContentHashValue(), reference->GetContentHashValue());
}

TEST(PersistentIndexTerm, TextsTheLocaleTiesStayDifferentContent)
{
    // The collation ignores the soft hyphen: the locale comparison calls "Ro\u00ADme"
    // and "Rome" equal, content identity must not.
    const String rome(u"Rome"), hyphenated(u"Ro\u00ADme");
    // A precondition of the test: if the locale told the two texts apart, the checks below would
    // pass without proving anything, so the test stops here.
    ASSERT_EQ(Textura::StrCompare(rome.c_str(), rome.Length(), hyphenated.c_str(), hyphenated.Length()), 0);
    Content plain, hyphen;
    hyphen.value = u"Ro\u00ADme";
    const IIndexTermPtr a = NewTerm(plain);
    const IIndexTermPtr b = NewTerm(hyphen);
    EXPECT_NE(a->CompareContent(IIndexTermPtrC(b)), 0);
    // A tie broken by a second comparison must still be antisymmetric, whichever term is asked.
    EXPECT_EQ(Sign(a->CompareContent(IIndexTermPtrC(b))), -Sign(b->CompareContent(IIndexTermPtrC(a))));

    const DocumentPtr document = NewUnitDocument();
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(a));
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(b));
    // A document that took the two for the same content would count 1 here.
    EXPECT_EQ(document->GetPersistentIndexTermsCount(), 2);
    // Removal has to pick out b by its exact content; a look-up by the locale comparison could
    // take a instead.
    document->RemovePersistentIndexTerm(b);
    EXPECT_EQ(document->GetPersistentIndexTermsCount(), 1);
    EXPECT_TRUE(document->ContainsPersistentIndexTerm(Holdwell::CoPtrC<IUnknown>(a)));
}

TEST(PersistentIndexTerm, TheContentHashIsNeverNegative)
{
    // The fixed seed makes the 200 rounds repeat the same terms, so a failure can be reproduced.
    std::mt19937 random(31);
    for (int i = 0; i < 200; ++i) {
        String parts[5];
        for (String& part : parts) {
            // The code units run from 0x21 to 0x21 + 0xFFCF = 0xFFF0. That keeps zero out of the
            // texts but lets unpaired surrogates in, which the hash must cope with too.
            for (int n = 0; n < 12; ++n)
                part += static_cast<char16_t>(0x21 + random() % 0xFFD0);
        }
        const IIndexTermPtr term = NewTerm({});
        term->SetIndexDefID(parts[0]);
        term->SetTermValue(parts[1]);
        term->SetDisplayLabel(parts[2]);
        term->SetTermLocation(parts[3]);
        // The generator yields 32 unsigned bits, so about half of the adjacencies turn negative
        // and feed the hash with negative input.
        term->SetTermAdjacency(static_cast<int>(random()));
        EXPECT_GE(term->GetContentHashValue(), 0);
    }
}

TEST(PersistentIndexTerm, ToggleActiveMakesOneOfAnythingButOne)
{
    const IIndexTermPtr term = NewTerm({});
    // The start state is an int so that the table can hold 2. A plain logical not would turn 2
    // into 0; the toggle must turn it into active.
    const std::pair<int, IndexTermActiveEnum> cases[] = {{2, itaActive}, {1, itaInactive}, {0, itaActive}};
    for (const auto& [from, to] : cases) {
        term->SetActive(static_cast<IndexTermActiveEnum>(from));
        term->ToggleActive();
        EXPECT_EQ(term->GetActive(), to) << from;
    }
    term->ToggleKind();
    EXPECT_EQ(term->GetKind(), itkManual);
    term->ToggleKind();
    EXPECT_EQ(term->GetKind(), itkAutomatic);
}

TEST(PersistentIndexTerm, ACrossArchiveIndexTakesOnlyItsSourceIndexes)
{
    // Union takes a term of Arch but refuses one of its own id and one of Main. The other targets
    // take just terms carrying their own id, and the last row shows that the match is
    // case-sensitive.
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u"Arch", u"Union", true}, {u"Union", u"Union", false}, {u"Main", u"Union", false},
        {u"Main", u"Main", true},  {u"Arch", u"Main", false},   {u"Arch", u"Arch", true},
        {u"arch", u"Arch", false},
    };
    for (const auto& [termIndex, target, valid] : cases) {
        Content content;
        content.indexDefID = termIndex;
        EXPECT_EQ(NewTerm(content)->ValidTargetIndex(IndexDef(target)), valid)
            << Text(String(termIndex)) << " in " << Text(String(target));
    }
}

TEST(PersistentIndexTerm, FromASourceTakesItsValueIndexKeyAdjacencyAndPath)
{
    const DocumentPtr document = NewUnitDocument();
    // The field's text "x" differs from the source's term value "Rome", so the checks show which
    // of the two the term takes.
    const FieldPtr field = document->GetRootBlock()->CreateChildField(u"A", String(u"x"));
    IIndexTermSourcePtr source;
    IndexTermSource* own = IndexTermSource::Create(source);
    own->SetDocument(document);
    own->SetBlock(document->GetRootBlock());
    own->SetField(field);
    own->SetIndexSection(IndexSection(u"Persons"));
    // Set to manual so that the automatic kind expected below cannot have been copied from the
    // source.
    own->SetKind(itkManual);
    own->SetTermValue(String(u"Rome"));
    own->SetTermAdjacency(3);

    IIndexTermPtr term;
    PersistentIndexTerm::Create(term, Holdwell::CoPtrC<IUnknown>(source), false);
    EXPECT_EQ(Text(term->GetTermValue()), "Rome");
    // The source was given no label of its own, so the term value serves as the label.
    EXPECT_EQ(Text(term->GetDisplayLabel()), "Rome");
    EXPECT_EQ(term->GetKind(), itkAutomatic);
    EXPECT_EQ(term->GetActive(), itaActive);
    EXPECT_EQ(Text(term->GetDocKey().GetText()), Text(document->GetKey().GetText()));
    // No index id was set by name on the source; the term has to work it out from what the source
    // was given.
    EXPECT_EQ(Text(term->GetIndexDefID()), "Arch");
    EXPECT_EQ(term->GetTermAdjacency(), 3);
    EXPECT_EQ(Text(term->GetTermLocation()), "A");
    EXPECT_TRUE(term->GetOwnerDocument().IsNull());

    // Values other than those the new term started with, so that a clone which merely took the
    // defaults would be noticed.
    term->SetKind(itkManual);
    term->SetActive(itaInactive);
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));
    ASSERT_EQ(term->GetOwnerDocument().Get(), document.Get());
    const IIndexTermPtr clone = term->CreateClone();
    EXPECT_NE(clone.Get(), term.Get());
    EXPECT_EQ(clone->CompareContent(IIndexTermPtrC(term)), 0);
    EXPECT_EQ(clone->GetKind(), itkManual);
    EXPECT_EQ(clone->GetActive(), itaInactive);
    // The clone copies content and state but not the membership: it belongs to no document until
    // it is added to one.
    EXPECT_TRUE(clone->GetOwnerDocument().IsNull());
}

TEST(PersistentIndexTerm, AnswersItsTwoInterfacesAndItsClassOnly)
{
    const IIndexTermPtr term = NewTerm({});
    struct Case
    {
        REFIID iid;
        bool answered;
    };
    const Case cases[] = {
        {uuidT<IIndexTermProperties>::uuid(), true}, {uuidT<IIndexTerm>::uuid(), true},
        {uuidT<PersistentIndexTerm>::uuid(), true},  {uuidT<IUnknown>::uuid(), true},
        {uuidT<IIndexTermSource>::uuid(), false},    {uuidT<IIndexTermInserter>::uuid(), false},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null expected after a refusal must have been written
        // by QueryInterface. After an answer, Release gives back the reference the call added.
        void* object = reinterpret_cast<void*>(1);
        const HRESULT result = term->QueryInterface(c.iid, &object);
        EXPECT_EQ(result == S_OK, c.answered);
        if (c.answered)
            term->Release();
        else
            EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(PersistentIndexTerm::From(term), static_cast<PersistentIndexTerm*>(term.Get()));
}

} // namespace KelmarDocTest
