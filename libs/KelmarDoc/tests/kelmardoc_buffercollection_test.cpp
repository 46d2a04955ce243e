/*
 * Checks the collections that present a document's words and index terms as rows. A buffered
 * collection keeps edits to itself until they are merged or copied back, while a live one passes
 * additions and removals to the document at once. A filtered view narrows a full collection of
 * terms to one definition and hands its changes on to it. Most tests make an edit and then compare
 * two lists of texts, the rows of the collection and the content of the document, because the two
 * modes differ in which of them changes.
 */
#include "kelmardoc_IndexingSupport.h"

#include <kelmardoc_buffercollection.h>
#include <kelmardoc_persistentindexterm.h>

#include <algorithm>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Words = std::vector<std::string>;

namespace {

// The defaults make an automatic term of the definition Arch, so a test names only what differs
// from that.
IIndexTermPtr NewTerm(const char16_t* value, const char16_t* indexDefID = u"Arch",
                      IndexTermKindEnum kind = itkAutomatic)
{
    IIndexTermPtr holder;
    PersistentIndexTerm::Create(holder, false);
    holder->SetIndexDefID(String(indexDefID));
    holder->SetTermValue(String(value));
    holder->SetKind(kind);
    return holder;
}

std::string Label(const String& word)
{
    return Text(word);
}
std::string Label(const IIndexTermPtr& term)
{
    return term.IsNull() ? std::string("<none>") : Text(term->GetTermValue());
}

// Lists the rows in the order in which they stand, so a wrong order fails a comparison too.
template <class T>
Words Rows(const BufferCollectionBase<T>& collection)
{
    Words rows;
    for (int i = 0; i < collection.Count(); ++i)
        rows.push_back(Label(collection.c_At(i)));
    return rows;
}

Words DocumentWords(const DocumentPtr& document)
{
    vosk::ArrayT<String> words;
    document->GetDynamicPositiveWords(words);
    Words texts;
    for (int i = 0; i < words.Count(); ++i)
        texts.push_back(Text(words[i]));
    // Sorted because the tests do not rely on the order in which the document answers its words.
    // Expected lists therefore have to be written in plain character order, capitals first.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Unlike the words, the terms are left in the document's own order, so expectations also fix where
// a term was added.
Words DocumentTerms(const DocumentPtr& document)
{
    Words values;
    for (auto it = document->GetPersistentIndexTermsIterator(); !it.AtEnd(); it.Next())
        values.push_back(Label(it.c_At()));
    return values;
}

DocumentPtr WordsDocument(std::initializer_list<const char16_t*> words)
{
    const DocumentPtr document = NewUnitDocument();
    for (const char16_t* word : words)
        document->AddDynamicPositiveWord(String(word));
    return document;
}

// "<element>/<count of the buffer>" for every element the event announces.
template <class T>
struct RemovalLog
{
    explicit RemovalLog(BufferCollectionBase<T>& collection)
    {
        // The collection calls back into this very object, so the log must be alive whenever a row
        // is removed. No call unbinds it.
        collection.OnRemoveElement.template Bind<RemovalLog, &RemovalLog::Removed>(this);
    }
    void Removed(const BufferCollectionBase<T>* sender, const T& element)
    {
        // The count is taken during the event, when the row is still there: removing the last of
        // seven rows logs "w6/7".
        seen.push_back(Label(element) + "/" + std::to_string(sender->Count()));
    }
    Words seen;
};

// A live collection of the document's words w0 .. w6 in this row order: loaded
// unsorted, then sorted.
Holdwell::AutoPtr<PositiveWordsBufferCollection> SevenWords(DocumentPtr& document)
{
    // The words go in out of order, so it is the call to Sort that puts w0 to w6 in their places.
    document = WordsDocument({u"w3", u"w0", u"w6", u"w1", u"w5", u"w2", u"w4"});
    auto collection = PositiveWordsBufferCollection::Create(document, false, false);
    collection->Sort();
    return collection;
}

// Reduces the long message of a null dereference to "null data". Other text is returned whole, so
// a different error remains visible in the failure.
std::string NullData(const std::function<void()>& raise)
{
    const std::string text = KelmarTest::RaisedText(raise);
    return text.find("Attempt to dereference null pointer") != std::string::npos ? "null data" : text;
}

} // namespace

// ---- rows and removals ----------------------------------------------------------------

TEST(BufferCollections, RemoveAtClampsAndRemovesTheRangeFromItsEnd)
{
    struct Case
    {
        int index, count;
        Words seen, document;
    };
    // From row 5 a count of 10 is cut to the two rows that exist, and row 6 goes before row 5. A
    // start past the end or a negative count removes nothing. A start of -3 becomes 0 while the
    // count stays 2, so w0 and w1 go and not fewer.
    const Case cases[] = {
        {5, 10, {"w6/7", "w5/6"}, {"w0", "w1", "w2", "w3", "w4"}},
        {9, 1, {}, {"w0", "w1", "w2", "w3", "w4", "w5", "w6"}},
        {-3, 2, {"w1/7", "w0/6"}, {"w2", "w3", "w4", "w5", "w6"}},
        {2, -1, {}, {"w0", "w1", "w2", "w3", "w4", "w5", "w6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + ", " + std::to_string(c.count));
        DocumentPtr document;
        const auto collection = SevenWords(document);
        RemovalLog<String> log(*collection);
        collection->RemoveAt(c.index, c.count);
        EXPECT_EQ(log.seen, c.seen);
        EXPECT_EQ(Rows(*collection), c.document);
        EXPECT_EQ(DocumentWords(document), c.document); // live: each removal reached it
    }
}

TEST(BufferCollections, RemoveTakesTheLowerOfTwinsAndRemoveAllElementsBothHigherFirst)
{
    const auto fill = [](BufferCollectionBase<String>& collection) {
        for (const char16_t* word : {u"a", u"x", u"b", u"x"})
            collection.Add(String(word));
    };
    const DocumentPtr document = NewUnitDocument();
    const auto once = PositiveWordsBufferCollection::Create(document, true, false);
    fill(*once);
    // x stands in rows 1 and 3. Row 1 goes, so the remaining x comes after b.
    once->Remove(String(u"x"));
    EXPECT_EQ(Rows(*once), (Words{"a", "b", "x"}));
    once->Remove(String(u"X")); // case matters
    EXPECT_EQ(Rows(*once), (Words{"a", "b", "x"}));
    EXPECT_TRUE(once->Contains(String(u"x")));
    EXPECT_FALSE(once->Contains(String(u"X")));

    // This collection starts empty although `once` was filled from the same document, because
    // buffered additions never arrived there.
    const auto all = PositiveWordsBufferCollection::Create(document, true, false);
    fill(*all);
    RemovalLog<String> log(*all);
    // The argument refers to row 1, which is itself removed during the call. The value has to
    // remain usable to the end, or the comparison would be made with a row that is gone.
    all->RemoveAllElements(all->At(1)); // a row of the buffer itself
    EXPECT_EQ(log.seen, (Words{"x/4", "x/3"}));
    EXPECT_EQ(Rows(*all), (Words{"a", "b"}));
    EXPECT_TRUE(DocumentWords(document).empty()); // buffered: nothing reached the document
}

TEST(BufferCollections, LiveRemovalSurvivesAReloadAnsweringTheDocumentsAnnouncement)
{
    // Both kinds are run, since a view also has a full collection behind it that must stay in
    // step.
    for (const bool view : {false, true}) {
        SCOPED_TRACE(view ? "filtered view" : "collection");
        const DocumentPtr document = NewUnitDocument();
        for (const char16_t* value : {u"t1", u"t2", u"t3"})
            document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(value)));
        Holdwell::AutoPtr<BufferCollectionBase<IIndexTermPtr>> collection;
        if (view)
            collection = Holdwell::AutoPtr<IndexTerms_FilteredBufferCollection>(
                new IndexTerms_FilteredBufferCollection(document, {}, false));
        else
            collection = IndexTermsBufferCollection::Create(document, false);
        RemovalLog<IIndexTermPtr> log(*collection);

        Words messages;
        Recorder reloader(messages);
        // Reloads the collection from inside the document's removal message, that is, while
        // RemoveAllElements is still at work on it.
        reloader.onReceive = [&](const ZEPT::Notifications::Message& message) {
            if (message.id == MID_KELMARDOC_DOCUMENT_INDEXTERM_REMOVED)
                collection->QueryDocument();
        };
        // Registered after the three terms were added, so the recorder sees only what the removal
        // sends.
        document->RegisterReceiver_Messages(&reloader, true);
        collection->RemoveAllElements();
        // Each term is announced once, and the count falls from 3 to 1. If the removal took its
        // row by position after the reload had already dropped it, a term would be missing here.
        EXPECT_EQ(log.seen, (Words{"t3/3", "t2/2", "t1/1"}));
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "INDEXTERM_REMOVED"), 3);
        EXPECT_TRUE(collection->IsEmpty());
        EXPECT_TRUE(DocumentTerms(document).empty());
    }
}

// ---- the two modes ----------------------------------------------------------------------

TEST(BufferCollections, BufferedEditsStayInTheBufferLiveOnesReachTheDocument)
{
    // Every edit has four results: the rows and the document, each for a buffered and a live
    // collection.
    struct Case
    {
        const char* name;
        std::function<void(PositiveWordsBufferCollection&)> edit;
        Words bufferedRows, bufferedDocument, liveRows, liveDocument;
    };
    const Words both = {"alpha", "beta"};
    // While buffered, the document keeps both words until a merge or a copy. The live columns are
    // less regular. Empty clears the document but leaves the rows standing, and SetAt changes the
    // row without telling the document, so after it the two differ.
    const Case cases[] = {
        {"Add",
         [](auto& c) { c.Add(String(u"gamma")); },
         {"alpha", "beta", "gamma"},
         both,
         {"alpha", "beta", "gamma"},
         {"alpha", "beta", "gamma"}},
        {"RemoveAt", [](auto& c) { c.RemoveAt(0); }, {"beta"}, both, {"beta"}, {"beta"}},
        {"Empty", [](auto& c) { c.Empty(); }, {}, both, both, {}},
        {"SetAt",
         [](auto& c) { c.SetAt(0, String(u"gamma")); },
         {"gamma", "beta"},
         both,
         {"gamma", "beta"},
         both},
        {"Add, then QueryDocument",
         [](auto& c) {
             c.Add(String(u"gamma"));
             // For the buffered collection the reload throws gamma away. In live mode gamma is
             // already in the document and comes back.
             c.QueryDocument();
         },
         both,
         both,
         {"alpha", "beta", "gamma"},
         {"alpha", "beta", "gamma"}},
        {"SetAt, then MergeBuffer",
         [](auto& c) {
             c.SetAt(0, String(u"gamma"));
             // The merge writes the rows back in both modes, so here even a live SetAt reaches the
             // document: gamma takes the place of alpha.
             c.MergeBuffer();
         },
         {"gamma", "beta"},
         {"beta", "gamma"},
         {"gamma", "beta"},
         {"beta", "gamma"}},
        {"SetAt, then CopyCollectionToDocument",
         [](auto& c) {
             c.SetAt(0, String(u"gamma"));
             // Differs from the merge in live mode: the copy then does nothing, and the document
             // keeps alpha and beta.
             c.CopyCollectionToDocument();
         },
         {"gamma", "beta"},
         {"beta", "gamma"},
         {"gamma", "beta"},
         both},
    };
    for (const Case& c : cases) {
        for (const bool buffered : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (buffered ? " buffered" : " live"));
            const DocumentPtr document = WordsDocument({u"beta", u"alpha"});
            // Loaded sorted, which makes alpha row 0 although beta was added first; the edits at
            // index 0 depend on it.
            const auto collection = PositiveWordsBufferCollection::Create(document, buffered, true);
            c.edit(*collection);
            EXPECT_EQ(Rows(*collection), buffered ? c.bufferedRows : c.liveRows);
            EXPECT_EQ(DocumentWords(document), buffered ? c.bufferedDocument : c.liveDocument);
        }
    }
}

// A buffered collection works on copies of the terms so that edits can wait for the merge. A live
// one shares the objects, so a change to a row is at once a change to the document.
TEST(BufferCollections, BufferedTermsAreClonesUntilMergedLiveTermsAreTheDocumentsOwn)
{
    for (const bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "buffered" : "live");
        const DocumentPtr document = NewUnitDocument();
        const IIndexTermPtr own = NewTerm(u"Rome");
        document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(own));
        const auto collection = IndexTermsBufferCollection::Create(document, buffered);
        ASSERT_EQ(collection->Count(), 1);
        const IIndexTermPtr row = collection->c_At(0);
        // Compares identity and not content: the row is the document's own object exactly when the
        // collection is live.
        EXPECT_EQ(row.Get() == own.Get(), !buffered);
        EXPECT_EQ(row->CompareContent(IIndexTermPtrC(own)), 0);

        row->SetTermValue(String(u"Roma"));
        EXPECT_EQ(DocumentTerms(document), (Words{buffered ? "Rome" : "Roma"}));
        collection->MergeBuffer();
        EXPECT_EQ(DocumentTerms(document), (Words{"Roma"}));
        // After the merge the document holds the row object itself and no further copy. In
        // buffered mode it has thus replaced the original term, and it now names this document as
        // its owner.
        EXPECT_EQ(document->GetPersistentIndexTermsIterator().c_At().Get(), row.Get());
        EXPECT_EQ(row->GetOwnerDocument().Get(), document.Get());

        // Emptying a live collection empties the document's list and keeps the rows.
        collection->Empty();
        EXPECT_EQ(collection->Count(), buffered ? 0 : 1);
        EXPECT_EQ(DocumentTerms(document), buffered ? Words{"Roma"} : Words{});
    }
}

TEST(BufferCollections, SetAtGrowsRowsWithoutTellingTheDocumentAndNeedsABuffer)
{
    const DocumentPtr document = WordsDocument({u"alpha"});
    const auto live = StopWords_BufferCollection::Create(document, false);
    EXPECT_TRUE(live->IsEmpty());
    live->Add(String(u"stop"));
    // The index is 1 + 2 = 3, so the collection grows to four rows, with empty words in rows 1 and
    // 2.
    live->SetAt(live->Count() + 2, String(u"far"));
    EXPECT_EQ(Rows(*live), (Words{"stop", "", "", "far"}));
    vosk::ArrayT<String> stops;
    document->GetDynamicStopWords(stops);
    // The document still has just "stop": neither the filler rows nor "far" were passed on,
    // although the collection is live.
    EXPECT_EQ(stops.Count(), 1);
    EXPECT_EQ(Asserted([&] { live->SetAt(-1, String(u"x")); }), "nIndex >= 0");
    // Four rows end at index 3, so 4 is the first index refused.
    EXPECT_EQ(Asserted([&] { live->At(4); }), "nIndex < m_nCount");
    EXPECT_EQ(Asserted([&] { live->c_At(-1); }), "0 <= index");

    // The held document again does not reload; another one does.
    live->SetDocument(document);
    // A reload would leave one row, the only stop word in the document; four rows prove that none
    // took place.
    EXPECT_EQ(live->Count(), 4);
    live->SetDocument(WordsDocument({}));
    EXPECT_EQ(live->Count(), 0);

    // Without a document there is no buffer.
    const auto none = PositiveWordsBufferCollection::Create(DocumentPtr(), false, true);
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_EQ(NullData([&] { none->Count(); }), "null data");
    EXPECT_EQ(NullData([&] { none->Add(String(u"x")); }), "null data");
    EXPECT_EQ(NullData([&] { none->RemoveAllElements(); }), "null data");
    EXPECT_EQ(Asserted([&] { none->Sort(); }), "!m_pArray.IsEmpty()");
    EXPECT_EQ(Asserted([&] { none->CopyCollectionFromDocument(); }), "!m_pArray.IsEmpty()");
}

TEST(BufferCollections, InsertersAndCopiesFillAndClearTheirTargets)
{
    const DocumentPtr document = WordsDocument({u"alpha", u"beta"});
    auto collection = PositiveWordsBufferCollection::Create(document, false, true);

    vosk::ArrayT<String> copy;
    // The old entry shows that CopyTo clears its target before filling it; otherwise three words
    // would be counted. The same is done for the inserter below.
    copy.Add(String(u"old"));
    collection->CopyTo(copy);
    EXPECT_EQ(copy.Count(), 2);
    vosk::ArrayT<String> target;
    target.Add(String(u"old"));
    vosk::ArrayInserterT<String> into(&target);
    collection->CopyTo(into);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(Text(target[0]), "alpha");

    vosk::InserterT_<const String&> inserter = collection->GetInserter();
    const vosk::InserterT_<const String&> clone(inserter);
    // The inserters keep the collection alive after its last holder goes.
    collection.Reset();
    inserter.Add(String(u"gamma"));
    // The clone counts a word added through the other inserter, so both work on the same
    // collection and not on copies of it.
    EXPECT_EQ(clone.Count(), 3);
    EXPECT_EQ(DocumentWords(document), (Words{"alpha", "beta", "gamma"}));
    inserter.Empty();
    // Emptying through the inserter reaches the document too, because the collection behind it is
    // live.
    EXPECT_TRUE(DocumentWords(document).empty());
}

// ---- sorted and filtered collections ------------------------------------------------------

TEST(BufferCollections, SortedWordsLoadInCollationOrderAndAddedOnesStandLastUntilSorted)
{
    const DocumentPtr document = WordsDocument({u"pear", u"Apple", u"cherry", u"banana"});
    const auto sorted = PositiveWordsBufferCollection::Create(document, true, true);
    // The order ignores capitals at first: "Apple" stands before "banana" for its letter and not
    // for being a capital, as the later "aardvark" before "Apple" confirms.
    EXPECT_EQ(Rows(*sorted), (Words{"Apple", "banana", "cherry", "pear"}));
    // Loading sorted does not keep the collection sorted. An added word goes to the end until Sort
    // is called.
    sorted->Add(String(u"aardvark"));
    EXPECT_EQ(Rows(*sorted).back(), "aardvark");
    sorted->Sort();
    EXPECT_EQ(Rows(*sorted), (Words{"aardvark", "Apple", "banana", "cherry", "pear"}));

    // Without the sort flag the rows follow the document's own order, whatever it is, so the
    // expectation is read from the document.
    const auto unsorted = PositiveWordsBufferCollection::Create(document, true, false);
    vosk::ArrayT<String> inSetOrder;
    document->GetDynamicPositiveWords(inSetOrder);
    Words expected;
    for (int i = 0; i < inSetOrder.Count(); ++i)
        expected.push_back(Text(inSetOrder[i]));
    EXPECT_EQ(Rows(*unsorted), expected);
}

TEST(BufferCollections, APatternTakesTermsOfTheDefinitionAndWithTheFlagOnlyAutomaticOnes)
{
    const auto arch = IndexDef(u"Arch");
    const auto main = IndexDef(u"Main");
    const IIndexTermPtr automatic = NewTerm(u"auto");
    const IIndexTermPtr manual = NewTerm(u"manual", u"Arch", itkManual);
    using Pattern = IndexTerms_FilteredBufferCollection::Pattern_IndexDef;
    struct Case
    {
        Holdwell::AutoPtrC<KelmarDef::IndexDef> def;
        bool automaticOnly;
        IIndexTermPtr term;
        bool accepted;
    };
    // No definition means that terms of all definitions pass, and the flag then still refuses
    // manual ones. With a definition, a term of another is refused whatever its kind. A null term
    // is refused with or without a definition.
    const Case cases[] = {
        {arch, false, manual, true},         {arch, true, manual, false},
        {arch, true, automatic, true},       {{}, true, automatic, true},
        {{}, true, manual, false},           {main, false, automatic, false},
        {{}, false, IIndexTermPtr(), false}, {arch, false, IIndexTermPtr(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Label(c.term) + (c.def.IsNull() ? " no definition" : " " + Text(c.def->GetID())) +
                     (c.automaticOnly ? " automatic only" : ""));
        EXPECT_EQ(Pattern(c.def, c.automaticOnly)(c.term), c.accepted);
    }
}

TEST(BufferCollections, AFilteredViewHoldsTheTermsOfItsDefinitionAndPassesChangesToItsFullCollection)
{
    const DocumentPtr document = NewUnitDocument();
    const IIndexTermPtr a1 = NewTerm(u"a1");
    const IIndexTermPtr m1 = NewTerm(u"m1", u"Main");
    const IIndexTermPtr a2 = NewTerm(u"a2", u"Arch", itkManual);
    for (const IIndexTermPtr& term : {a1, m1, a2})
        document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));

    const Holdwell::AutoPtr<IndexTerms_FilteredBufferCollection> all(
        new IndexTerms_FilteredBufferCollection(document, {}, false));
    EXPECT_EQ(Rows(*all), (Words{"a1", "m1", "a2"}));
    EXPECT_EQ(all->c_At(0).Get(), a1.Get()); // the same objects

    // The manual a2 is included because the flag for automatic terms is off; only m1, of another
    // definition, is left out.
    const Holdwell::AutoPtr<IndexTerms_FilteredBufferCollection> view(
        new IndexTerms_FilteredBufferCollection(document, IndexDef(u"Arch"), false));
    EXPECT_EQ(Rows(*view), (Words{"a1", "a2"}));
    EXPECT_EQ(view->GetDocument().Get(), document.Get());

    // The held definition again rebuilds nothing; another rebuilds from the full
    // collection without reading the document.
    view->SetAt(0, m1);
    // m1 was put into row 0 as a marker. It does not belong to Arch, so a rebuild would have
    // dropped it.
    view->SetIndexDef(IndexDef(u"Arch"));
    EXPECT_EQ(Rows(*view), (Words{"m1", "a2"}));
    // Added to the document behind the view's back. The switch to Main then finds only m1, since
    // the full collection has not been reloaded; QueryDocument brings in m2.
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(u"m2", u"Main")));
    view->SetIndexDef(IndexDef(u"Main"));
    EXPECT_EQ(Rows(*view), (Words{"m1"}));
    view->QueryDocument();
    EXPECT_EQ(Rows(*view), (Words{"m1", "m2"}));

    // A live view adds to its full collection and the document; a removal takes every
    // occurrence out of both.
    const IIndexTermPtr m3 = NewTerm(u"m3", u"Main");
    view->Add(m3);
    const auto full = view->GetFullCollection();
    EXPECT_EQ(Rows(*full), (Words{"a1", "m1", "a2", "m2", "m3"}));
    EXPECT_EQ(DocumentTerms(document), (Words{"a1", "m1", "a2", "m2", "m3"}));
    // Writes at the index just past the end, which adds a second m1 to the full collection alone.
    // The document is not told and still has one.
    full->SetAt(full->Count(), m1);
    // Row 0 of the view is m1. Its removal takes both occurrences out of the full collection and
    // the single one out of the document.
    view->RemoveAt(0);
    EXPECT_EQ(Rows(*view), (Words{"m2", "m3"}));
    EXPECT_EQ(Rows(*full), (Words{"a1", "a2", "m2", "m3"}));
    EXPECT_EQ(DocumentTerms(document), (Words{"a1", "a2", "m2", "m3"}));

    // Emptying the view leaves the full collection.
    view->Empty();
    EXPECT_TRUE(view->IsEmpty());
    EXPECT_EQ(full->Count(), 4);

    // The view needs its document from the start: a null one already fails in the constructor,
    // whereas the words collection could be created without one.
    EXPECT_EQ(NullData([] { IndexTerms_FilteredBufferCollection(DocumentPtr(), {}, true); }), "null data");
}

} // namespace KelmarDocTest
