/*
 * Pins how a document that belongs to a session is saved, checked, pooled, cloned, copied,
 * reloaded and normalised through views. The tests make documents with helpers such as NewFonds
 * and StoredFonds, change them through their blocks and fields, and then read the state the
 * fixture shares: Store() for calls, encodings and the pool, Keys() for keys to hand out and keys
 * given back. Keys().toHand has to be filled before a block generates a key from it, and a call
 * list is cleared right before the step whose calls are compared. Hooks such as Store().onCreate
 * and onRemove refer to locals of a test, so the order in which locals and documents go away
 * matters.
 */
#include "kelmardoc_CopySupport.h"
#include "kelmardoc_PersistSupport.h"
#include "sessions/kelmardoc_persistentresources.h"

#include <kelmardoc_dynamicview.h>
#include <kelmardoc_persistentdocument.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace KelmarDocTest {
namespace {

using KelmarDoc::EmptyRequiredFieldsErrorInfo;
using KelmarDoc::PersistentDocument;

// ---- the session of a block ------------------------------------------------------------

TEST_F(PersistFixture, ABlockOfAPersistentDocumentIsLabelledByItsTitleInTheSession)
{
    const PersistentDocumentPtr document = NewFonds(1, u"Estate of the mayor");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    EXPECT_EQ(root->GetSession().Get(), session.Get());
    // Asked again through the const pointer, since both kinds of access have to lead to the same
    // session.
    EXPECT_EQ(KelmarDoc::BlockPtrC(root)->GetSession().Get(), session.Get());
    EXPECT_EQ(Text(root->GetDisplayLabel(0x409, 90, nullptr)), Text(root->GetTitle(90)));
    EXPECT_NE(Text(root->GetTitle(90)).find("Estate of the mayor"), std::string::npos);

    // A block made outside any document has no session, and asking for it answers null instead of
    // raising.
    const KelmarDoc::BlockPtr bare(new KelmarDoc::Block(false));
    EXPECT_TRUE(bare->GetSession().IsNull());
}

// ---- saving and validation --------------------------------------------------------------

TEST_F(PersistFixture, SavingHandsTheDocumentAndTheEncodingToTheDocumentService)
{
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF16, Markwell::XMLUTF8}) {
        // Each pass makes its own document under the same key; the one before has been released by
        // then.
        const PersistentDocumentPtr document = NewFonds(1);
        document->Save(encoding);
        ASSERT_FALSE(Store().savedEncodings.empty());
        EXPECT_EQ(Store().savedEncodings.back(), encoding);
        // The write has to be the last call, so a save that went on to call the store for
        // something else would fail here.
        EXPECT_EQ(Store().calls.back(), "Write BESTAND 00000001");
    }
}

TEST_F(PersistFixture, ValidationWithCheckOffDoesNothingAndSafeValidateChecksRegardless)
{
    // Has no root block, so a check that does run is bound to fail.
    const PersistentDocumentPtr document(new MemoryDocument(session.Get()));
    document->SetCheckBeforeSave(false);
    EXPECT_NO_THROW(document->Validate_());

    Faulter::ExceptionInfoPtr error;
    // The failure comes back through the argument and is not thrown. The flag is read afterwards
    // to show that the forced check leaves it off.
    document->SafeValidate(error);
    ASSERT_FALSE(error.IsNull());
    EXPECT_EQ(Textura::GetMessage(error), "Invalid document. Document does not have root block.");
    EXPECT_FALSE(document->GetCheckBeforeSave());

    const PersistentDocumentPtr valid = NewFonds(1);
    // The variable still holds the failure from above, so a null here shows that a successful
    // check clears it.
    valid->SafeValidate(error);
    EXPECT_TRUE(error.IsNull());
}

// The entries of a checked document PRUEF 00000001 whose first `missing` required
// fields are empty.
struct RequiredCase
{
    int missing;
    const char* lines; // after the header
};

TEST_F(PersistFixture, TheRequiredFieldMessageListsTenFieldsUnderTheirBlock)
{
    const std::string header = "Incomplete document. [PRUEF   00000001]\r\n"
                               "You must fill the following required fields:\r\n\r\n";
    const std::string block = "Block: 1. 'Checked' (CHECKED 00000001)\r\n";
    std::string ten;
    // Builds the ten lines that the longer cases share. A field without a label still gets its
    // second dash, so R3 gives " - R3 - " and nothing after it.
    for (int i = 1; i <= 10; ++i) {
        const std::string label = i == 1 ? "First" : i == 2 ? "Second" : ""; // the others have none
        ten += " - R" + std::to_string(i) + " - " + label + "\r\n";
    }
    // Two empty fields stay below the limit, ten reach it without a truncation line, and eleven
    // list the first ten and then say that the list was cut.
    const std::vector<std::pair<int, std::string>> cases = {
        {2, block + " - R1 - First\r\n - R2 - Second\r\n"},
        {10, block + ten},
        {11, block + ten + "\r\n[list truncated]\r\n"},
    };
    for (const auto& [missing, lines] : cases) {
        SCOPED_TRACE(missing);
        const PersistentDocumentPtr document = session->CreateDocument(Def(u"PRUEF"), Key(u"PRUEF", 1));
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"TITEL", u"Checked");
        // Fills the fields after the missing ones: with missing = 2, R3 to R11 get a value and R1
        // and R2 stay empty; with missing = 11 the loop does not run at all.
        for (int i = missing + 1; i <= 11; ++i)
            root->SetChildFieldValue(String::_Format(u"R%d", i), u"filled");
        try {
            document->Validate_();
            ADD_FAILURE() << "no error";
        } catch (const Faulter::InformativeException& e) {
            // The message and the path are read from the typed error info. If another kind of info
            // were attached, the cast would give null and the assertion would stop the test before
            // it is used.
            const auto* info = dynamic_cast<const EmptyRequiredFieldsErrorInfo*>(e.GetExceptionInfo().Get());
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(Text(info->GetMessage_()), header + lines);
            // The path leads to the first empty field, which is R1 however many are missing.
            EXPECT_EQ(Text(info->GetPath()), "CHECKED 00000001/R1");
        }
    }
}

TEST_F(PersistFixture, AnEntryOfABlockNotFoundGetsABlockLineOfItsOwn)
{
    const PersistentDocumentPtr document = NewFonds(1, u"Fonds");
    vosk::ArrayT<String> entries;
    // An entry is a block key, a slash and a field path. The first entry's block exists, so its
    // title and the bare field path are shown. For a block that is not found, the whole entry
    // stands in the field line, and two entries of the same lost block are not put under one
    // heading. Without a slash the whole text serves as the block key.
    for (const char16_t* entry : {u"UNIT    00000001/TITEL", u"GONE 1/A", u"GONE 1/B", u"NOSLASH"})
        entries.Add(String(entry));
    EXPECT_EQ(Text(KelmarDoc::Private::BuildFieldListMessage(*document, entries, String())),
              "Block: 1. 'Fonds' (UNIT    00000001)\r\n - TITEL - \r\n"
              "Block: GONE 1\r\n - GONE 1/A\r\n"
              "Block: GONE 1\r\n - GONE 1/B\r\n"
              "Block: NOSLASH\r\n - NOSLASH\r\n");
}

// ---- pool membership --------------------------------------------------------------------

TEST_F(PersistFixture, AKeyIsPooledOnceAndEveryLookupAnswersThatDocument)
{
    const PersistentDocumentPtr stored = StoredFonds(1);
    EXPECT_TRUE(Pooled(stored->GetKey(), stored.Get()));
    // Two look-ups, so the second shows that the first neither took the document out nor entered
    // another one for the key.
    for (int i = 0; i < 2; ++i) {
        PersistentDocumentPtr found;
        ASSERT_TRUE(session->FindDocumentByKey(Def(u"BESTAND"), stored->GetKey(), found, {}));
        EXPECT_EQ(found.Get(), stored.Get());
    }
    EXPECT_EQ(Store().PooledCount(), 1);
}

TEST_F(PersistFixture, AKeyChangeMovesACopyInThePoolAndNeverAClone)
{
    const PersistentDocumentPtr stored = StoredFonds(1);
    const PersistentDocumentPtr clone = stored->CreateClone_();
    ASSERT_FALSE(clone.IsNull());
    EXPECT_FALSE(clone->GetMayAddToDocumentPool());
    // The key field holds the number only; the document's key puts the type in front, giving
    // BESTAND 00000007. The clone changes its own key, yet neither that key nor the original's
    // entry in the pool is affected.
    clone->GetRootBlock()->SetChildFieldValue(u"KEY", u"00000007");
    EXPECT_EQ(Text(clone->GetKey().GetText()), "BESTAND 00000007");
    EXPECT_FALSE(InPool(clone->GetKey()));
    EXPECT_TRUE(Pooled(stored->GetKey(), stored.Get()));

    // A copy asks for a key of its own, so one has to be ready before CreateCopy_ runs. That key
    // is also the one under which the copy enters the pool.
    Keys().toHand = {KelmarDef::BlockKey(String(u"BESTAND 00000002"))};
    const PersistentDocumentPtr copy = stored->CreateCopy_();
    ASSERT_FALSE(copy.IsNull());
    EXPECT_TRUE(copy->GetMayAddToDocumentPool());
    EXPECT_TRUE(Pooled(copy->GetKey(), copy.Get()));
    copy->GetRootBlock()->SetChildFieldValue(u"KEY", u"00000003");
    EXPECT_TRUE(Pooled(Key(u"BESTAND", 3), copy.Get()));
    // The entry under the old key has to go as well, otherwise a look-up for number 2 would find a
    // document whose key is now 3.
    EXPECT_FALSE(Pooled(Key(u"BESTAND", 2), copy.Get()));
}

TEST_F(PersistFixture, UpdateKeyDoesNothingForAnUnchangedKeyAndOnlyAddsForAnEmptyOldOne)
{
    const PersistentDocumentPtr document = NewFonds(1);
    ASSERT_TRUE(Pooled(document->GetKey(), document.Get())); // entered from an empty key
    Log removed;
    // Records each removal, because a needless removal followed by a new entry would leave the
    // pool looking the same as before.
    Store().onRemove = [&](PersistentDocument* d) { removed.push_back(Text(d->GetKey().GetText())); };
    document->UpdateKey();
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(Pooled(document->GetKey(), document.Get()));
    EXPECT_EQ(Store().PooledCount(), 1);
    // Locals are destroyed in reverse order, so `removed` goes before the document does. The
    // document's release would call the hook again, which must no longer write to it by then.
    Store().onRemove = nullptr;
}

TEST_F(PersistFixture, ReleasingTheLastOutsideReferenceTakesTheDocumentOutOnce)
{
    // Declared before the documents, so it still exists whenever one of them is released and the
    // hook runs.
    Log removed;
    Store().onRemove = [&](PersistentDocument* d) { removed.push_back(Text(d->GetKey().GetText())); };
    PersistentDocumentPtr document = StoredFonds(1);
    PersistentDocumentPtr second = document;
    // One reference is left, so the document has to stay in the pool.
    second.Reset();
    EXPECT_TRUE(removed.empty());
    document.Reset();
    // The hook reads the key from the document itself, so the document must still be intact when
    // it is taken out. The single entry shows that this happens once.
    EXPECT_EQ(removed, Log{"BESTAND 00000001"});
    EXPECT_EQ(Store().PooledCount(), 0);
}

TEST_F(PersistFixture, AKeyChangeToTheKeyOfAnotherOpenDocumentIsRefusedNamingTheKey)
{
    const PersistentDocumentPtr first = StoredFonds(1);
    const PersistentDocumentPtr second = StoredFonds(2);
    // The number 00000001 would turn the second document's key into BESTAND 00000001, which the
    // first document holds in the pool.
    EXPECT_EQ(RaisedText([&] { second->GetRootBlock()->SetChildFieldValue(u"KEY", u"00000001"); }),
              "A document with key 'BESTAND 00000001' is already open.");
    // The refused change must not have pushed the first document out of its place.
    EXPECT_TRUE(Pooled(Key(u"BESTAND", 1), first.Get()));
    // The key field takes its value back, and with it the document its key and its
    // place in the pool.
    EXPECT_EQ(Text(second->GetRootBlock()->GetChildFieldValue(u"KEY")), "00000002");
    EXPECT_TRUE(Pooled(Key(u"BESTAND", 2), second.Get()));
    EXPECT_EQ(Store().PooledCount(), 2);
}

// ---- clones and copies ------------------------------------------------------------------

TEST_F(PersistFixture, AClonesKeepsTheStatusAndAnnouncesNothingAFilteredCloneKeepsNeither)
{
    const PersistentDocumentPtr stored = StoredFonds(1);
    stored->SetDocumentStatus(KelmarDoc::dsReviewed);
    ASSERT_TRUE(stored->IsDocumentStatusDirty());
    Log log;
    std::vector<std::unique_ptr<Recorder>> recorders;
    // The recorders are attached as soon as a document is created, so anything announced while the
    // clone is being filled would be heard, not just what follows after CreateClone_ has returned.
    Store().onCreate = [&](const PersistentDocumentPtr& created) {
        recorders.push_back(std::make_unique<Recorder>(log));
        created->RegisterReceiver_Messages(recorders.back().get(), true);
        created->RegisterReceiver_Changed(recorders.back().get(), true);
    };
    const PersistentDocumentPtr clone = stored->CreateClone_();
    EXPECT_EQ(clone->GetDocumentStatus(), KelmarDoc::dsReviewed);
    EXPECT_TRUE(clone->IsDocumentStatusDirty());
    EXPECT_EQ(Text(clone->GetRootBlock()->GetChildFieldValue(u"TITEL")), "Fonds");
    // Checked before the filtered clone is made, so only what the plain clone announces counts
    // here.
    EXPECT_TRUE(log.empty()) << log.front();

    const DocumentPtr filtered = stored->CreateFilteredClone(KelmarDoc::IDocumentContentFilterPtrC(
        new Holdwell::UnknownImplT<KelmarDoc::DocContentFilter>(true, true)));
    EXPECT_EQ(filtered->GetDocumentStatus(), KelmarDoc::dsNew);
    EXPECT_FALSE(filtered->IsDocumentStatusDirty());
    // Ends the recorders while the clone and the filtered clone they listen to still exist. Left
    // to the end of the scope, the documents would go first.
    recorders.clear();
}

TEST_F(PersistFixture, ACopyThatFailsHalfWayHandsItsKeysBackBeforeTheErrorPasses)
{
    const PersistentDocumentPtr stored = StoredFonds(1);
    Keys().toHand = {KelmarDef::BlockKey(String(u"UNIT    00000002"))};
    stored->GetRootBlock()->CreateChildBlock(FileDef())->GenerateKey();
    // Forgets the key request of the file block above, so the list holds only what the copy
    // causes.
    Keys().calls.clear();
    // The root block gets its key, the file block's request fails.
    struct SecondKeyFails
    {
        int calls = 0;
        void Generate(Holdwell::CoPtrC<KelmarDef::IBlockDef>, KelmarDef::BlockKey& key)
        {
            // The first call hands out UNIT 00000009. The second raises before it touches its key,
            // so one key has been given out when the copy breaks off.
            if (++calls == 2)
                Faulter::ThrowException(u"no more keys");
            key = KelmarDef::BlockKey(String(u"UNIT    00000009"));
        }
    } handler;
    session->m_OnGenerateKey.Bind<SecondKeyFails, &SecondKeyFails::Generate>(&handler);
    // The error reaches the caller unchanged, though keys are handed back on the way.
    EXPECT_EQ(RaisedText([&] { stored->CreateCopy(); }), "no more keys");
    // The root block's copy hands back its own key and those below it.
    ASSERT_FALSE(Keys().calls.empty());
    EXPECT_EQ(Keys().calls.back(), "ReturnBlock UNIT    00000009 and below");
    // Once: the root block's copy leaves the document with its keys, so the document
    // finds no root block whose keys it would hand back a second time.
    EXPECT_EQ(std::count(Keys().calls.begin(), Keys().calls.end(), "ReturnBlock UNIT    00000009 and below"),
              1);
}

TEST_F(PersistFixture, GeneratedKeysGoBackToTheKeyGenerator)
{
    Keys().toHand = {KelmarDef::BlockKey(String(u"UNIT    00000005"))};
    const PersistentDocumentPtr document = NewFonds(1);
    const BlockPtr file = document->GetRootBlock()->CreateChildBlock(FileDef());
    file->GenerateKey();
    EXPECT_EQ(Text(file->GetKey().GetText()), "UNIT    00000005");
    // The block is entered by hand here. ReturnCreatedDocumentKeys then gives back its key alone
    // and leaves out the root's.
    document->AddBlockToCreatedCollection(file);
    Keys().calls.clear();

    document->ReturnCreatedDocumentKeys();
    EXPECT_EQ(Keys().calls, Log{"Return UNIT    00000005"});
    Keys().calls.clear();
    // For a new document the root's key goes back too, ahead of the file's. That UNIT 00000005 was
    // already returned above does not keep it out of this list.
    document->ReturnNewDocumentKey();
    EXPECT_EQ(Keys().calls, (Log{"Return UNIT    00000001", "Return UNIT    00000005"}));
    Keys().calls.clear();
    // Once the document no longer counts as new, its keys stay with it and the same call returns
    // nothing.
    document->SetIsNew(false);
    document->ReturnNewDocumentKey();
    EXPECT_TRUE(Keys().calls.empty());
}

TEST_F(PersistFixture, ContentFromAPlainDocumentIsRefused)
{
    const DocumentPtr plain(new KelmarDoc::Document(false));
    plain->CreateRootBlock(Def(u"BESTAND")->GetRootBlockDef());
    // The plain document has a root block and a key of a known definition, so what is left to
    // refuse is its class: it is not a persistent document.
    plain->SetKey(Key(u"BESTAND", 4));
    const PersistentDocumentPtr document(new MemoryDocument(session.Get()));
    EXPECT_EQ(RaisedText([&] { document->MoveDocumentContentFrom(plain.Get()); }),
              "Attempt to copy document of inappropriate type.");
}

TEST_F(PersistFixture, NewBlocksAreStampedUnlessTheReadersHoldTheLock)
{
    // The clock stands still, so creation and change dates can be compared exactly. The clock and
    // the user have to be set before the blocks are made, because the stamp is taken at creation.
    const FixedClock clock(At(1, 10));
    session->environment->agent->userID = u"anna";
    const PersistentDocumentPtr document = NewFonds(1);
    const BlockPtr stamped = document->GetRootBlock()->CreateChildBlock(FileDef());
    EXPECT_EQ(stamped->GetCreationDate(), At(1, 10));
    EXPECT_EQ(stamped->GetChangeDate(), At(1, 10));
    EXPECT_EQ(Text(stamped->GetCreatorID()), "anna");
    EXPECT_EQ(Text(stamped->GetChangerID()), "anna");
    EXPECT_EQ(Text(stamped->GetOwnerID()), "anna");

    // The lock covers just this one creation and is undone right after it; a block created while
    // it is held gets no stamp of its own.
    document->LockAutoSetBlockCreator();
    const BlockPtr read = document->GetRootBlock()->CreateChildBlock(FileDef());
    document->UnLockAutoSetBlockCreator();
    // Compared with what the document answers and not with a fixed name, since an unstamped block
    // goes by its document.
    EXPECT_EQ(Text(read->GetCreatorID()), Text(document->GetCreatorID()));
}

TEST_F(PersistFixture, ReloadingANewDocumentAnswersFalseAndAStoredOneAnnouncesOneChange)
{
    const PersistentDocumentPtr fresh = NewFonds(1, u"unsaved");
    // A new document has nothing stored to read back, so the call reports false and the unsaved
    // title stays.
    EXPECT_FALSE(fresh->Reload());
    EXPECT_EQ(Text(fresh->GetRootBlock()->GetChildFieldValue(u"TITEL")), "unsaved");

    const PersistentDocumentPtr stored = StoredFonds(2, u"saved");
    stored->GetRootBlock()->SetChildFieldValue(u"TITEL", u"edited");
    Log log;
    Recorder recorder(log);
    // Registered after the edit, so the log starts empty and the one entry can only come from the
    // reload.
    stored->RegisterReceiver_Changed(&recorder, true);
    EXPECT_TRUE(stored->Reload());
    EXPECT_EQ(log, Log{"CHANGED"});
    EXPECT_EQ(Text(stored->GetRootBlock()->GetChildFieldValue(u"TITEL")), "saved");
    // The reload changes the content of the same object, which has to keep both its right to be
    // pooled and its entry under the key.
    EXPECT_TRUE(stored->GetMayAddToDocumentPool());
    EXPECT_TRUE(Pooled(stored->GetKey(), stored.Get()));
}

// ---- normalisation ----------------------------------------------------------------------

TEST_F(PersistFixture, NormalizingWithoutAViewAnswersTheSourceAndWithAllFieldsAFilteredClone)
{
    const PersistentDocumentPtr source = NewFonds(1);
    source->GetRootBlock()->SetChildFieldValue(u"P", u"paragraph");
    PersistentDocument::ViewIDMap views;
    // Starts as true, so the false expected below must have been written by the call.
    bool allFields = true;
    EXPECT_EQ(PersistentDocument::NormalizeDocument(source, views, allFields).Get(), source.Get());
    EXPECT_FALSE(allFields);

    // The map goes from the id of a document definition to the id of a view, so this entry applies
    // to the whole fonds.
    views.Set(String(u"BESTAND"), KelmarDef::View::GetAllFieldsViewID());
    const DocumentPtr normalized = PersistentDocument::NormalizeDocument(source, views, allFields);
    EXPECT_TRUE(allFields);
    ASSERT_NE(normalized.Get(), source.Get());
    // P was filled above and is still missing, so the filter drops it even though all fields are
    // asked for. NOTE and G[0] were not set here and appear because the view adds them.
    EXPECT_EQ(FieldPaths(normalized->GetRootBlock()), (Log{"KEY", "TITEL", "NOTE", "G[0]"}));
}

TEST_F(PersistFixture, AHierarchicalRootViewCreatesTheHierarchicalFields)
{
    const PersistentDocumentPtr source = NewFonds(1);
    source->GetRootBlock()->SetChildFieldValue(u"NOTE", u"inherited");
    Keys().toHand = {KelmarDef::BlockKey(String(u"UNIT    00000002"))};
    source->GetRootBlock()->CreateChildBlock(FileDef())->GenerateKey();
    PersistentDocument::ViewIDMap views;
    views.Set(String(u"BESTAND"), KelmarDef::View::GetHierarchicalViewTitle());
    // Starts as true again: the hierarchical view has to set it to false.
    bool allFields = true;
    const DocumentPtr normalized = PersistentDocument::NormalizeDocument(source, views, allFields);
    EXPECT_FALSE(allFields);
    const BlockPtr file = normalized->GetRootBlock()->GetChildBlock(0);
    FieldPtr note;
    // NOTE was set on the root block alone, so a NOTE in the file block, carrying the root's text,
    // can only have been brought down by the normalisation.
    ASSERT_TRUE(file->FindChildField(String(u"NOTE"), note, false));
    EXPECT_TRUE(note->IsHierarchical());
    EXPECT_EQ(Text(note->GetValue()), "inherited");
}

// Each block's fields through the view of its own key, one block after the other: a
// block without a view of its own takes the root's, and a view asked for one block
// never answers for the next.
TEST_F(PersistFixture, EachBlockIsNormalizedThroughTheViewOfItsOwnKey)
{
    const PersistentDocumentPtr source = NewFonds(1);
    const BlockPtr root = source->GetRootBlock();
    std::vector<BlockPtr> blocks{root};
    // One key for each of the four file blocks, queued before any of them asks: block 1 gets
    // number 2 and block 4 gets number 5.
    for (int n = 2; n <= 5; ++n)
        Keys().toHand.push_back(KelmarDef::BlockKey(String::_Format(u"UNIT    %08d", n)));
    for (int n = 2; n <= 5; ++n) {
        const BlockPtr block = root->CreateChildBlock(FileDef());
        block->GenerateKey();
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The digit is the block's index, so block 2 holds t2, n2 and p2, and a value that ends up
        // in the wrong block is recognised at once.
        const std::u16string n(1, static_cast<char16_t>(u'0' + i));
        blocks[i]->SetChildFieldValue(u"TITEL", (u"t" + n).c_str());
        blocks[i]->SetChildFieldValue(u"NOTE", (u"n" + n).c_str());
        blocks[i]->SetChildFieldValue(u"P", (u"p" + n).c_str());
    }
    // Blocks 1 and 3 ask for the same view as blocks of other keys before them.
    const char16_t* viewIDs[] = {u"Mine", u"Theirs", nullptr, u"Standard", u"Standard"};
    PersistentDocument::DynamicViewMap views;
    // Each view is made from its own block and filed under that block's key. Block 2 has no view
    // id, so it gets no entry and is shown through the root's view.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (viewIDs[i])
            views.Set(
                blocks[i]->GetKey().GetText(),
                KelmarDoc::DynamicView::CreateView(KelmarDoc::BlockPtrC(blocks[i]), String(viewIDs[i])));
    }
    // Root and block 2 show NOTE and P but no TITEL. Block 1 shows TITEL and P through its own
    // view; its NOTE comes from the root's view and is empty, although the source holds n1. Blocks
    // 3 and 4 show TITEL alone, so their NOTE and P are empty in the same way. A value hidden by a
    // block's own view therefore does not come back when the root's view adds its fields.
    const DocumentPtr normalized = PersistentDocument::NormalizeDocument(source, views);
    ASSERT_NE(normalized.Get(), source.Get());
    Log shown;
    std::vector<BlockPtr> pending{normalized->GetRootBlock()};
    // The list grows while it is walked, so it is read by index; an iterator could become invalid
    // when an element is added.
    for (std::size_t at = 0; at < pending.size(); ++at) {
        std::string line;
        for (int i = 0; i < pending[at]->GetChildFieldCount(); ++i) {
            const FieldPtr field = pending[at]->GetChildField(i);
            line += (line.empty() ? "" : " ") + Text(field->GetPathInBlock()) + "=" + Text(field->GetValue());
        }
        shown.push_back(line);
        for (int i = 0; i < pending[at]->GetChildBlockCount(); ++i)
            pending.push_back(pending[at]->GetChildBlock(i));
    }
    // The root's view then adds its empty fields to every block.
    EXPECT_EQ(shown, (Log{"KEY=00000001 NOTE=n0 P=p0", "KEY=00000002 TITEL=t1 NOTE= P=p1",
                          "KEY=00000003 NOTE=n2 P=p2",
                          "KEY=00000004 TITEL=t3 NOTE= P=", "KEY=00000005 TITEL=t4 NOTE= P="}));
}

namespace {

// Each block's fields in pre-order of the blocks, below their groups, with their
// repetition numbers.
Log NormalizedFields(const DocumentPtr& document)
{
    // One line for each block, the root first. Child blocks are added behind those already
    // waiting, so blocks come level by level; within a block, a field comes directly before its
    // members.
    Log shown;
    std::vector<BlockPtr> pending{document->GetRootBlock()};
    for (std::size_t at = 0; at < pending.size(); ++at) {
        std::string line;
        std::vector<FieldPtr> fields;
        // Pushed in reverse, because the last one pushed is taken first: the fields then come out
        // in their own order.
        for (int i = pending[at]->GetChildFieldCount() - 1; i >= 0; --i)
            fields.push_back(pending[at]->GetChildField(i));
        while (!fields.empty()) {
            // Copied out before the pop, since the members are read from it afterwards.
            const FieldPtr field = fields.back();
            fields.pop_back();
            line += (line.empty() ? "" : " ") + Text(field->GetPathInBlock()) + "#" +
                    std::to_string(field->GetRepeatedIndex()) + "=" + Text(field->GetValue());
            // The members go on top of the stack and so come before the group's next sibling: G[0]
            // is followed by G[0].M and G[0].N.
            for (int i = field->GetChildFieldCount() - 1; i >= 0; --i)
                fields.push_back(field->GetChildField(i));
        }
        shown.push_back(line);
        for (int i = 0; i < pending[at]->GetChildBlockCount(); ++i)
            pending.push_back(pending[at]->GetChildBlock(i));
    }
    return shown;
}

// Binding this to a document's OnChanged is what makes it a heard one; the count shows that
// changes did arrive.
struct ChangesHeard
{
    int heard = 0;
    void Changed(KelmarDoc::Document*) { ++heard; }
};

} // namespace

// A normalised document that nobody hears is made without asking again the view that
// its root view already was of a block where it made nothing: the same fields as when
// its changes are heard and every block is asked twice. Blocks with all, some and none
// of their fields, a group filled and one empty, views that show all or hide fields,
// and blocks of views of their own beside those of the root's. And a document's view
// id, which puts every block through one view, makes what a map of each block's key to
// that view makes.
TEST_F(PersistFixture, AnUnheardNormalizationMakesTheFieldsOfAHeardOne)
{
    const PersistentDocumentPtr source = NewFonds(1);
    const BlockPtr root = source->GetRootBlock();
    std::vector<BlockPtr> blocks{root};
    for (int n = 2; n <= 5; ++n)
        Keys().toHand.push_back(KelmarDef::BlockKey(String::_Format(u"UNIT    %08d", n)));
    for (int n = 2; n <= 5; ++n) {
        const BlockPtr block = root->CreateChildBlock(FileDef());
        block->GenerateKey();
        blocks.push_back(block);
    }
    // Block 1 holds every field, block 2 some, block 3 none but its key, block 4 an
    // empty group.
    for (const char16_t* tag : {u"TITEL", u"NOTE", u"P"})
        blocks[1]->SetChildFieldValue(tag, u"v");
    // Kept beyond this point, because the last part of the test adds a second member to the same
    // group.
    FieldPtr filled;
    ASSERT_TRUE(blocks[1]->FindChildField(String(u"G"), filled, true));
    FieldPtr member;
    // Passing true makes the member when it is missing, so the group can be filled right away.
    ASSERT_TRUE(filled->FindChildField(String(u"M"), member, true));
    member->SetValue(String(u"m"));
    blocks[2]->SetChildFieldValue(u"TITEL", u"t");
    FieldPtr group;
    ASSERT_TRUE(blocks[4]->FindChildField(String(u"G"), group, true));

    struct Case
    {
        const char* name;
        // A function and not a finished document, because each case is normalised twice: once
        // unheard and once heard.
        std::function<DocumentPtr()> normalize;
    };
    const auto byDocumentView = [&](const char16_t* viewID) {
        // The view id is captured by value, because the parameter is gone by the time the returned
        // function runs. The source is captured by reference, so later changes to its blocks show
        // in the next call.
        return [&, viewID] {
            PersistentDocument::ViewIDMap views;
            views.Set(String(u"BESTAND"), String(viewID));
            bool allFields = false;
            return PersistentDocument::NormalizeDocument(source, views, allFields);
        };
    };
    const Case cases[] = {
        {"every block through all fields", byDocumentView(u"All Fields")},
        {"every block through the non-empty ones", byDocumentView(u"Compressed")},
        {"every block through a list", byDocumentView(u"Extended")},
        {"blocks of views of their own",
         [&] {
             // The root's view object for blocks 1 and 3, one that shows more for block
             // 2 (where the root's makes nothing), block 4 none of its own.
             const KelmarDoc::DynamicViewPtr rootView =
                 KelmarDoc::DynamicView::CreateView(KelmarDoc::BlockPtrC(root), String(u"Standard"));
             PersistentDocument::DynamicViewMap views;
             // These three keys share one view object, so block 1 is asked through the very view
             // that is also the root's, while block 2 brings another one.
             for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}})
                 views.Set(blocks[i]->GetKey().GetText(), rootView);
             views.Set(
                 blocks[2]->GetKey().GetText(),
                 KelmarDoc::DynamicView::CreateView(KelmarDoc::BlockPtrC(blocks[2]), String(u"Extended")));
             return PersistentDocument::NormalizeDocument(source, views);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No hook is set at this point, so nothing listens to the document while it is made.
        const Log unheard = NormalizedFields(c.normalize());
        ChangesHeard ear;
        // Bound at creation, before the fields are made, so the document counts as heard from the
        // start.
        Store().onCreate = [&](const PersistentDocumentPtr& document) {
            document->OnChanged.Bind<ChangesHeard, &ChangesHeard::Changed>(&ear);
        };
        const DocumentPtr heardDocument = c.normalize();
        // Unset before the next normalisation, which must be unheard again and would otherwise be
        // bound to a counter of an earlier pass.
        Store().onCreate = nullptr;
        // Without this check the comparison below could pass by setting two unheard runs side by
        // side.
        EXPECT_GT(ear.heard, 0);
        // Ends the listening before the document is read and released.
        heardDocument->OnChanged.Clear();
        EXPECT_EQ(unheard, NormalizedFields(heardDocument));
    }

    // A document's view id puts every block through one view: the same as a map of
    // each block's key to that view.
    for (const char16_t* viewID : {u"All Fields", u"Compressed", u"Extended"}) {
        SCOPED_TRACE(Text(String(viewID)));
        // One view made from the root block serves every key in the map, the counterpart of what
        // the document's view id does.
        const KelmarDoc::DynamicViewPtr view =
            KelmarDoc::DynamicView::CreateView(KelmarDoc::BlockPtrC(root), String(viewID));
        PersistentDocument::DynamicViewMap views;
        for (const BlockPtr& block : blocks)
            views.Set(block->GetKey().GetText(), view);
        EXPECT_EQ(NormalizedFields(byDocumentView(viewID)()),
                  NormalizedFields(PersistentDocument::NormalizeDocument(source, views)));
        // Without its paragraph every field of the document is shown by all fields; then
        // block 1, its group filled, holds one field of each definition shown.
        if (String(viewID) == u"All Fields") {
            FieldPtr paragraph;
            ASSERT_TRUE(blocks[1]->FindChildField(String(u"P"), paragraph, false));
            // Takes P out of block 1 for this part only; it is put back after the loop.
            paragraph->Detach();
            // The first pass leaves N unset and expects it to be added empty, as "G[0].N#0=". The
            // second sets it to n first, so block 1 already holds every field shown and nothing
            // has to be added.
            for (const bool groupFilled : {false, true}) {
                if (groupFilled) {
                    FieldPtr other;
                    ASSERT_TRUE(filled->FindChildField(String(u"N"), other, true));
                    other->SetValue(String(u"n"));
                }
                const Log shown = NormalizedFields(byDocumentView(viewID)());
                EXPECT_EQ(shown, NormalizedFields(PersistentDocument::NormalizeDocument(source, views)));
                // Index 1 is block 1, whose key has number 2. Its group line is empty and its
                // members follow in order, M with m and N with or without n.
                EXPECT_EQ(shown[1],
                          std::string("KEY#0=00000002 TITEL#0=v NOTE#0=v G[0]#0= G[0].M#0=m G[0].N#0=") +
                              (groupFilled ? "n" : ""));
            }
            // Gives block 1 its paragraph again, so the views that come after this one find P
            // filled as before.
            blocks[1]->SetChildFieldValue(u"P", u"v");
        }
    }
}

// ---- threads ----------------------------------------------------------------------------

// One thread lets go of its only reference while another finds the document in the
// pool and keeps it: the finder never gets a destroyed document and the document is
// pooled at most once.
TEST_F(PersistFixture, ConcurrencyTheLastReleaseRacesALookupOfTheSameKey)
{
    // Set before the first document is made, since each round's document is shared between two
    // threads.
    Store().threadSafeDocuments = true;
    const KelmarDef::DocKey key = Key(u"BESTAND", 1);
    // Which thread comes first differs from run to run, so the race is repeated to meet both
    // outcomes. The checks have to hold for either.
    for (int round = 0; round < 200; ++round) {
        PersistentDocumentPtr document = StoredFonds(1);
        std::atomic<bool> go{false};
        PersistentDocumentPtr kept;
        std::thread finder([&] {
            // Spins until the flag is set, so the look-up starts close to the release and not
            // while the thread is still being set up.
            while (!go) {
            }
            Store().FindDocumentInPool(key, kept);
        });
        go = true;
        document.Reset();
        // Joined before `kept` is read, so the finder has finished writing it.
        finder.join();
        EXPECT_LE(Store().PooledCount(), 1);
        // Null means that the release won. Otherwise the finder holds the document, and reading
        // its key shows that it is still alive.
        if (!kept.IsNull()) {
            EXPECT_EQ(Text(kept->GetKey().GetText()), "BESTAND 00000001");
            // This is the last reference when the finder won, so letting go of it has to empty the
            // pool. The count below is therefore zero in both outcomes.
            kept.Reset();
        }
        EXPECT_EQ(Store().PooledCount(), 0);
        // Empties the stored documents, so the next round can store number 1 from the beginning.
        Store().store.clear();
    }
}

} // namespace
} // namespace KelmarDocTest
