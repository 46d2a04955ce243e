/*
 * Exercises the index data of a document: its stored index terms, its dynamic positive and stop
 * words, and its synonym rings. Terms built by NewTerm are handed to a document, Values reads them
 * back in list order, and Observed pairs a document with a Recorder that turns its messages into a
 * log. Several tests compare that log, or its size, next to the content, so a superfluous or
 * missing message fails them just as a wrong value does. Other tests follow the owner of a term,
 * which decides whether a later change to the term reaches a document's list.
 */
#include "kelmardoc_IndexingSupport.h"

#include <kelmardoc_indexterms_helpers.h>
#include <kelmardoc_persistentindexterm.h>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;

namespace {

// The same text serves as value and as label, so a test can later change one of them alone. The
// term has no owner until a document takes it in.
IIndexTermPtr NewTerm(const char16_t* value, const char16_t* indexDefID = u"Arch")
{
    IIndexTermPtr holder;
    PersistentIndexTerm::Create(holder, false);
    holder->SetIndexDefID(String(indexDefID));
    holder->SetTermValue(String(value));
    holder->SetDisplayLabel(String(value));
    return holder;
}

// ContainsPersistentIndexTerm takes an arbitrary object, not just a term, so the tests convert
// their terms to that general pointer here.
Holdwell::CoPtrC<IUnknown> Unknown(const IIndexTermPtr& term)
{
    return Holdwell::CoPtrC<IUnknown>(term);
}

// The values of the stored terms in list order.
std::vector<std::string> Values(const DocumentPtr& document)
{
    std::vector<std::string> values;
    for (vosk::IteratorT_<IIndexTermPtr> it = document->GetPersistentIndexTermsIterator(); !it.AtEnd();
         it.Next())
        values.push_back(Text(it.c_At()->GetTermValue()));
    return values;
}

// A clean document of the indexing definitions whose messages go to `log`, each with
// the value of the term it carries.
struct Observed
{
    // The state is cleared before the recorder is registered, and the log is emptied afterwards,
    // so a test starts with a clean document and an empty log. The handler captures this and the
    // recorder refers to log, so an Observed has to stay where it was built.
    Observed()
    {
        document->SetClearState();
        recorder.onReceive = [this](const ZEPT::Notifications::Message& message) {
            // The value is appended to the last log entry, so the recorder must have pushed the
            // message's name before this handler runs. A message without values, such as
            // DIRTY_STATE, keeps its bare name.
            if (message.values.Count() > 0) {
                Holdwell::CoPtr<IUnknown> object;
                ZEPT::ConvertOrEmpty(object, message.values[0]);
                if (const IIndexTermPtr term = Private::QueryOrEmpty<IIndexTerm>(object))
                    log.back() += " " + Text(term->GetTermValue());
            }
        };
        document->RegisterReceiver_Messages(&recorder, true);
        log.clear();
    }
    DocumentPtr document = NewUnitDocument();
    Log log;
    Recorder recorder{log};
};

} // namespace

// ---- persistent index terms ---------------------------------------------------------------

TEST(DocumentIndexTerms, SetPersistentIndexTermsDeliversTheLastHeldMessageOnly)
{
    Observed observed;
    const std::vector<IIndexTermPtr> terms = {NewTerm(u"one"), NewTerm(u"two"), NewTerm(u"three")};
    vosk::ArrayT<IIndexTermPtr> array;
    for (const IIndexTermPtr& term : terms)
        array.Add(term);
    observed.document->SetPersistentIndexTerms(vosk::ArrayIteratorT<IIndexTermPtr>(&array));
    // Three terms go in, but the log holds one INDEXTERM_ADDED, for the last of them, then one
    // message each for the dirty state and the collection. A receiver that counted the added
    // messages would see 1 instead of 3, so it has to read the list again when the collection
    // changes.
    EXPECT_EQ(observed.log, (Log{"INDEXTERM_ADDED three", "DIRTY_STATE", "INDEXTERMS_COLLECTION_CHANGED"}));
    EXPECT_EQ(Values(observed.document), (std::vector<std::string>{"one", "two", "three"}));
    for (const IIndexTermPtr& term : terms)
        EXPECT_EQ(term->GetOwnerDocument().Get(), observed.document.Get());

    // The document's own terms again: they stay.
    observed.document->SetPersistentIndexTerms(vosk::ArrayIteratorT<IIndexTermPtr>(&array));
    // The array refers to the very objects the document already stores, so replacing the list must
    // not lose them on the way.
    EXPECT_EQ(Values(observed.document), (std::vector<std::string>{"one", "two", "three"}));

    observed.log.clear();
    observed.document->RemovePersistentIndexTerms();
    EXPECT_TRUE(terms[0]->GetOwnerDocument().IsNull());
    observed.document->RemovePersistentIndexTerms();
    // Removing all terms sends no INDEXTERM_REMOVED for the single ones. The second call finds an
    // empty list and still sends both messages, unlike the word lists further down, which stay
    // silent when nothing changes.
    EXPECT_EQ(observed.log, (Log{"DIRTY_STATE", "INDEXTERMS_COLLECTION_CHANGED", "DIRTY_STATE",
                                 "INDEXTERMS_COLLECTION_CHANGED"}));
}

TEST(DocumentIndexTerms, ATermIsStoredOnceByContentAndRefiledWhenItChanges)
{
    Observed observed;
    const DocumentPtr& document = observed.document;
    const IIndexTermPtr rome = NewTerm(u"Rome");
    const IIndexTermPtr paris = NewTerm(u"Paris");
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(rome));
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(paris));
    const IIndexTermPtr again = NewTerm(u"Rome");
    // For a duplicate the call returns the object that was passed in, not the stored one, so a
    // caller must not take the result for the document's own term.
    EXPECT_EQ(document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(again)).Get(), again.Get());
    // The stored object stays, moved to the end; the newcomer belongs to no document.
    EXPECT_EQ(Values(document), (std::vector<std::string>{"Paris", "Rome"}));
    EXPECT_EQ(document->GetPersistentIndexTermsIterator().c_At().Get(), paris.Get());
    // The two queries differ: HoldsPersistentIndexTerm_ asks for this very object,
    // ContainsPersistentIndexTerm for equal content. That is why `again` is not held and yet
    // contained.
    EXPECT_TRUE(document->HoldsPersistentIndexTerm_(rome.Get()));
    EXPECT_FALSE(document->HoldsPersistentIndexTerm_(again.Get()));
    EXPECT_TRUE(again->GetOwnerDocument().IsNull());
    EXPECT_TRUE(document->ContainsPersistentIndexTerm(Unknown(rome)));
    EXPECT_TRUE(document->ContainsPersistentIndexTerm(Unknown(again)));
    again->SetTermValue(String(u"Athens")); // not owned: the document does not see it
    EXPECT_EQ(Values(document), (std::vector<std::string>{"Paris", "Rome"}));

    // The document finds terms by content, so a changed value must move the owned term to its new
    // place. Afterwards a fresh "Rome" is no longer found, while a clone with the value "Roma" is,
    // and the stored object is still the same one.
    rome->SetTermValue(String(u"Roma"));
    EXPECT_FALSE(document->ContainsPersistentIndexTerm(Unknown(NewTerm(u"Rome"))));
    EXPECT_TRUE(document->ContainsPersistentIndexTerm(Unknown(rome->CreateClone())));
    EXPECT_TRUE(document->HoldsPersistentIndexTerm_(rome.Get()));

    observed.log.clear();
    // Setting the value it already has, or changing kind or active state, does not take the term
    // out and file it again, so no message goes out.
    rome->SetTermValue(String(u"Roma"));
    rome->SetKind(itkManual);
    rome->SetActive(itaInactive);
    EXPECT_TRUE(observed.log.empty()); // no remove and add
    EXPECT_TRUE(document->ContainsPersistentIndexTerm(Unknown(rome->CreateClone())));

    rome->SetDisplayLabel(String(u"R."));
    // The label, unlike kind and active state, does cause a removal and a new addition, with a
    // DIRTY_STATE before each. Both entries say "Roma" because the log shows the value, which has
    // not changed.
    EXPECT_EQ(observed.log,
              (Log{"DIRTY_STATE", "INDEXTERM_REMOVED Roma", "DIRTY_STATE", "INDEXTERM_ADDED Roma"}));

    // A term another document owns is not removed; a properties object is no term.
    const DocumentPtr other = NewUnitDocument();
    other->RemovePersistentIndexTerm(rome);
    EXPECT_EQ(rome->GetOwnerDocument().Get(), document.Get());
    Holdwell::CoPtr<IIndexTermProperties> properties;
    IndexTermProperties::Create(properties)->SetTermValue(String(u"Paris"));
    // The document does store a "Paris", but a properties object with that value does not match
    // it. A null pointer is answered with false as well and raises nothing.
    EXPECT_FALSE(document->ContainsPersistentIndexTerm(Holdwell::CoPtrC<IUnknown>(properties)));
    EXPECT_FALSE(document->ContainsPersistentIndexTerm(Holdwell::CoPtrC<IUnknown>()));

    // Anything else becomes a persistent term of its properties.
    properties = Holdwell::CoPtr<IIndexTermProperties>();
    // `own` is a plain pointer to the object that `properties` keeps alive, so it may be used only
    // as long as `properties` holds it.
    IndexTermProperties* own = IndexTermProperties::Create(properties);
    own->SetIndexDefID(String(u"Arch"));
    own->SetTermValue(String(u"Bern"));
    const IIndexTermPtr made = document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(properties));
    // Here the result is the new stored term, owned by the document, in contrast to the duplicate
    // above, where the passed object came back.
    EXPECT_NE(PersistentIndexTerm::From(made), nullptr);
    EXPECT_EQ(made->GetOwnerDocument().Get(), document.Get());
    EXPECT_EQ(Values(document), (std::vector<std::string>{"Paris", "Roma", "Bern"}));
}

TEST(DocumentIndexTerms, TermsADocumentDropsBelongToNoDocument)
{
    // Both terms are declared outside the block, so they outlive the documents that take them in.
    const IIndexTermPtr kept = NewTerm(u"Rome");
    const IIndexTermPtr emptied = NewTerm(u"Paris");
    {
        const DocumentPtr document = NewUnitDocument();
        document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(kept));
        const DocumentPtr other = NewUnitDocument();
        other->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(emptied));
        // Emptying a document that lives on must release its terms just as destroying it does.
        // Otherwise the change to `emptied` below would still be filed in its list.
        other->Empty();
        EXPECT_EQ(other->GetPersistentIndexTermsCount(), 0);
        EXPECT_TRUE(emptied->GetOwnerDocument().IsNull());
        emptied->SetTermValue(String(u"Bern")); // joins no list
        EXPECT_EQ(other->GetPersistentIndexTermsCount(), 0);
    }
    // The document is gone; the term reaches nothing of it.
    EXPECT_TRUE(kept->GetOwnerDocument().IsNull());
    // Nothing is compared after this call. It has to run through without reaching for the document
    // that is already destroyed.
    kept->SetTermValue(String(u"Roma"));
}

TEST(DocumentIndexTerms, CopyDynamicIndexDataGivesTheTargetTermsOfItsOwn)
{
    const DocumentPtr source = NewUnitDocument();
    const IIndexTermPtr term = NewTerm(u"Rome");
    source->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));
    source->AddDynamicPositiveWord(String(u"und"));
    source->CreateSynonymRing(String(u"cities"));
    const DocumentPtr target = NewUnitDocument();
    target->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(u"Rome")));
    target->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(u"Paris")));
    // Filling the target has made it dirty, so its state is cleared before the recorder listens.
    // Only then can the checks below show that the copy itself neither sends a message nor dirties
    // the target.
    target->SetClearState();
    Log log;
    Recorder recorder(log);
    target->RegisterReceiver_Messages(&recorder, true);

    source->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(u"Bern")));
    target->CopyDynamicIndexData(*source);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(target->IsDirty());
    // The source holds Rome and Bern, the target Rome and Paris. The shared Rome keeps its place
    // and only Bern is appended; adding the terms one by one with AddPersistentIndexTerm would
    // move Rome behind Paris and give Paris, Rome, Bern.
    EXPECT_EQ(Values(target), (std::vector<std::string>{"Rome", "Paris", "Bern"}));
    EXPECT_TRUE(target->ContainsDynamicPositiveWords());
    EXPECT_EQ(target->GetRingCount(), 1);

    const IIndexTermPtr copied = target->GetPersistentIndexTermsIterator().c_At();
    vosk::IteratorT_<IIndexTermPtr> it = target->GetPersistentIndexTermsIterator();
    // Two steps lead from Rome over Paris to Bern, the term that came from the source.
    it.Next();
    it.Next();
    const IIndexTermPtr bern = it.c_At();
    EXPECT_NE(bern.Get(), source->GetPersistentIndexTermsIterator().c_At().Get());
    EXPECT_EQ(bern->GetOwnerDocument().Get(), target.Get());
    bern->SetTermValue(String(u"Basel")); // re-filed in the target, the source untouched
    EXPECT_TRUE(target->ContainsPersistentIndexTerm(Unknown(bern->CreateClone())));
    EXPECT_TRUE(source->ContainsPersistentIndexTerm(Unknown(NewTerm(u"Bern"))));
    target->RemovePersistentIndexTerm(bern);
    EXPECT_EQ(Values(target), (std::vector<std::string>{"Rome", "Paris"}));
    EXPECT_EQ(copied->GetOwnerDocument().Get(), target.Get());
    // The recorder is declared after the target and so is destroyed first; it is taken off the
    // receivers while both still exist.
    target->RegisterReceiver_Messages(&recorder, false);
}

TEST(DocumentIndexTerms, ArchiveIndexesReceiveActiveFittingTermsAndTheFrameworksIndexTheFields)
{
    const DocumentPtr document = NewUnitDocument();
    document->GetRootBlock()->SetChildFieldValue(u"A", u"field text");
    const IIndexTermPtr arch = NewTerm(u"arch", u"Arch");
    const IIndexTermPtr inactive = NewTerm(u"inactive", u"Arch");
    inactive->SetActive(itaInactive);
    const IIndexTermPtr main = NewTerm(u"main", u"Main");
    // The order matters below: the list becomes main, inactive, arch and then second, so the
    // iterator's first element is main when it is removed near the end.
    for (const IIndexTermPtr& term : {main, inactive, arch})
        document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(term));
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(NewTerm(u"second", u"Arch")));

    // `holder` keeps the inserter alive and `inserter` only points to it, so the terms are
    // returned as a copy before the holder goes out of scope.
    const auto received = [&](const char16_t* indexDef) {
        IIndexTermInserterPtr holder;
        RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(indexDef));
        document->GetIndexTerms(holder);
        return inserter->terms;
    };
    // Arch takes its own terms, Union those of its source index Arch; both as terms.
    EXPECT_EQ(received(u"Arch"), (Log{"begin", "term 'arch'", "term 'second'", "end"}));
    EXPECT_EQ(received(u"Union"), (Log{"begin", "term 'arch'", "term 'second'", "end"}));
    const Log fields = received(u"Main");
    // The stored term "main" does not show up although it is active and belongs to this index. The
    // index Main is filled from the document's fields instead, and the text of A appears in Words,
    // in Whole and once more in Words marked as manual.
    EXPECT_EQ(fields, (Log{"begin", "Words KEY '1'", "Words A 'field text'", "Whole A 'field text'",
                           "Words A 'field text' manual", "end"}));

    // Generated terms for any inserter: here those of Arch's section Persons.
    IIndexTermInserterPtr holder;
    RecordingInserter* inserter = RecordingInserter::Create(holder, IndexDef(u"Arch"));
    document->GenerateAutomaticIndexTerms(holder);
    // For the same index Arch this call yields only what is generated from the field, while
    // GetIndexTerms above yielded only the stored terms.
    EXPECT_EQ(inserter->terms, (Log{"begin", "Persons A 'field text'", "end"}));

    EXPECT_TRUE(document->ContainsActivePersistentIndexTerms(String(u"Arch")));
    EXPECT_TRUE(document->ContainsActivePersistentIndexTerms(String(u"Union")));
    EXPECT_FALSE(document->ContainsActivePersistentIndexTerms(String(u"Main"))); // the framework's own
    EXPECT_FALSE(document->ContainsActivePersistentIndexTerms(String(u"Nowhere")));
    arch->SetActive(itaInactive);
    document->RemovePersistentIndexTerm(document->GetPersistentIndexTermsIterator().c_At()); // main
    // The list is now inactive, arch and second, and the first two are inactive, so "second" alone
    // makes the answer true.
    EXPECT_TRUE(document->ContainsActivePersistentIndexTerms(String(u"Arch")));              // "second"

    // An inserter without an index definition is refused by an assertion, and Asserted returns the
    // text of the condition that failed.
    EXPECT_EQ(Asserted([&] {
                  IIndexTermInserterPtr none;
                  RecordingInserter::Create(none, Holdwell::AutoPtrC<KelmarDef::IndexDef>());
                  document->GetIndexTerms(none);
              }),
              "!pIndexDef.IsEmpty()");
}

// ---- dynamic words and synonyms -----------------------------------------------------------

TEST(DocumentWords, AChangeThatChangesNothingLeavesTheDocumentClean)
{
    Observed observed;
    const DocumentPtr& document = observed.document;
    document->RemoveAllDynamicPositiveWords();
    document->RemoveDynamicPositiveWord(String(u"und"));
    vosk::ArrayT<String> none;
    document->SetDynamicStopWords(vosk::ArrayIteratorT<String>(&none));
    // Removing from empty lists and assigning an empty one changes nothing, so no message goes
    // out. The stop words also stay null, because an empty assignment creates no set.
    EXPECT_TRUE(observed.log.empty());
    EXPECT_TRUE(document->GetDynamicStopWords().IsNull());

    document->AddDynamicPositiveWord(String(u"und"));
    document->AddDynamicPositiveWord(String(u"und"));
    document->AddDynamicPositiveWord(String(u"UND"));
    // Three additions give one message: the second repeats the word, and the third differs only in
    // case, which does not count as a new word.
    EXPECT_EQ(observed.log, (Log{"DIRTY_STATE"}));
    vosk::ArrayT<String> words;
    document->GetDynamicPositiveWords(words);
    EXPECT_EQ(words.Count(), 1);
    EXPECT_TRUE(document->ContainsDynamicPositiveWords());

    vosk::ArrayT<String> stop;
    stop.Add(String(u"der"));
    stop.Add(String(u"die"));
    document->SetDynamicStopWords(vosk::ArrayIteratorT<String>(&stop));
    // The document is already dirty here and still sends a second DIRTY_STATE, so the message
    // marks each real change, not just the step from clean to dirty.
    EXPECT_EQ(observed.log.size(), 2u);
    vosk::ArrayT<String> reordered;
    reordered.Add(String(u"DIE"));
    reordered.Add(String(u"der"));
    document->SetDynamicStopWords(vosk::ArrayIteratorT<String>(&reordered));
    // "DIE", "der" equals the stored "der", "die", since neither order nor case counts in the
    // comparison, so the log stays at 2 entries.
    EXPECT_EQ(observed.log.size(), 2u);

    document->RemoveDynamicStopWord(String(u"DER"));
    document->GetDynamicStopWords(words);
    // `words` still held "und" from the earlier query. A count of 1 shows that the getter replaces
    // the content of the array; appending "die" would give 2.
    EXPECT_EQ(words.Count(), 1);
    document->RemoveAllDynamicStopWords();
    EXPECT_TRUE(document->GetDynamicStopWords().IsNull());
    EXPECT_FALSE(document->ContainsDynamicStopWords());
    // The four entries come from adding "und", setting the stop words, removing "DER" and removing
    // the rest.
    EXPECT_EQ(observed.log.size(), 4u);
    EXPECT_TRUE(document->GetDynamicStopWordsIterator().AtEnd());
}

TEST(DocumentSynonyms, RingsNeedIDsAndOnlyAnAssignedSetDirties)
{
    Observed observed;
    const DocumentPtr& document = observed.document;
    EXPECT_EQ(KelmarTest::RaisedText([&] { document->CreateSynonymRing(String()); }),
              "Cannot create dynamic synonym ring with empty ID.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { document->AddSynonym(String(u"Rom"), String()); }),
              "Cannot add dynamic synonym to ring with empty ID.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { document->AddSynonym(String(u"Rom"), String(u"cities")); }),
              "Dynamic synonym ring with ID cities is not defined.");
    KelmarIdx::SynonymRingPtrC ring;
    EXPECT_FALSE(document->FindRingByID(String(u"cities"), ring));
    // The failed AddSynonym has not created the ring it was asked for.
    EXPECT_EQ(document->GetRingCount(), 0);

    document->CreateSynonymRing(String(u"cities"));
    // Now that the document has a ring, an unknown ID leads to another text than before, when it
    // had none.
    EXPECT_EQ(KelmarTest::RaisedText([&] { document->AddSynonym(String(u"Rom"), String(u"rivers")); }),
              "Synonym ring with ID rivers does not exist");
    document->AddSynonym(String(u"Rom"), String(u"cities"));
    document->AddSynonym(String(u"Roma"), String(u"cities"));
    EXPECT_TRUE(document->FindRingBySynonym(String(u"Roma"), ring));
    vosk::ArrayT<String> synonyms;
    EXPECT_TRUE(document->FindSynonymsForWord(String(u"Rom"), synonyms));
    // The result includes the word that was looked up: asking for "Rom" gives "Rom" and "Roma".
    EXPECT_EQ(synonyms.Count(), 2);
    document->RemoveSynonym(String(u"Roma"));
    // Creating a ring and adding or removing synonyms neither sends a message nor dirties the
    // document. Of the calls in this test, only SetDynamicSynonymSet does so.
    EXPECT_TRUE(observed.log.empty());
    EXPECT_FALSE(document->IsDirty());

    const KelmarIdx::SynonymSetPtrC own = document->GetDynamicSynonymSet();
    const DocumentPtr other = NewUnitDocument();
    other->SetDynamicSynonymSet(own);
    // The other document takes a copy, so later changes to the rings of one do not reach the other
    // through a shared set.
    EXPECT_NE(other->GetDynamicSynonymSet().Get(), own.Get());
    EXPECT_EQ(other->GetRingCount(), 1);
    document->SetDynamicSynonymSet(own); // onto itself: the rings stay
    EXPECT_EQ(document->GetRingCount(), 1);
    EXPECT_EQ(observed.log, (Log{"DIRTY_STATE"}));
    document->SetDynamicSynonymSet(KelmarIdx::SynonymSetPtrC());
    EXPECT_EQ(document->GetRingCount(), 0);
    EXPECT_EQ(observed.log.size(), 2u);
    document->SetDynamicSynonymSet(KelmarIdx::SynonymSetPtrC());
    // Assigning null dropped the ring and sent the second message; repeating it finds nothing to
    // drop and sends none.
    EXPECT_EQ(observed.log.size(), 2u);
}

} // namespace KelmarDocTest
