/*
 * Checks how script associations are keyed, shared, registered and released, mostly on the
 * document NewFonds builds. A factory carries an object and an optional key; the processor's Get
 * turns it into a registered association, and a later Get under the same key finds that one again.
 * The script object is then reached through GetDispatchObject or the fixture's BlockObject.
 * Calling CreateScriptAssoc(false) on a factory directly goes around the registry and yields a
 * probe without an object. The named association and the event listener are tested without a
 * processor.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_blockscriptassoc.h>
#include <kelmarscript_clipboardscriptassoc.h>
#include <kelmarscript_eventlistenerscriptassoc.h>
#include <kelmarscript_ifieldimpl.h>
#include <kelmarscript_isessionimpl.h>
#include <kelmarscript_namedscriptassoc.h>
#include <kelmarscript_sessionscriptassocfactory.h>

#include <kelmar/testing/Raised.h>

#include <functional>
#include <memory>

namespace KelmarScriptTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// ---- one association per object and processor ------------------------------------------

TEST_F(ScriptFixture, TwoFactoriesOverOneBlockFindOneAssociationAndOneObject)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr block = document->GetRootBlock();
    KelmarScript::BlockScriptAssocFactory first(block, String());
    // Both factories get an empty key, so each falls back to the block's default key. That shared
    // key lets the second Get find what the first one made.
    KelmarScript::BlockScriptAssocFactory second(block, String());
    const Actwell::ScriptAssocPtr made = processor->Get(first, false);
    const Actwell::ScriptAssocPtr found = processor->Get(second, false);
    EXPECT_EQ(made.Get(), found.Get());
    EXPECT_EQ(Dispatch(made->GetDispatchObject()).Get(), Dispatch(found->GetDispatchObject()).Get());
    // The block holds the one association, registered under the default key.
    EXPECT_EQ(block->GetScriptAssoc().Get(), made.Get());
    Actwell::ScriptAssocPtr registered;
    // The default key is the type, "://" and the block's key text. In that text the id is padded
    // to eight characters and the number to eight digits, so the four spaces after FOND are part
    // of the key.
    EXPECT_TRUE(processor->Find(u"Block://FOND    00000042", registered));
    EXPECT_EQ(registered.Get(), made.Get());
    EXPECT_TRUE(made->IsComplete());
    EXPECT_EQ("Block", Text(made->GetType()));
}

TEST_F(ScriptFixture, AGivenKeyIsUsedAndTheDefaultKeyIsComputedOnce)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr block = document->GetRootBlock()->GetChildBlock(0);
    KelmarScript::BlockScriptAssocFactory named(block, u"mine");
    EXPECT_EQ("mine", Text(processor->Get(named, false)->GetKey()));

    KelmarScript::BlockScriptAssocFactory defaulted(block, String());
    EXPECT_EQ("Block://SERIE   00000001", Text(defaulted.GetKey()));
    // Changing KEY from 1 to 7 after the first GetKey separates the two getters. GetKey keeps the
    // text it computed first, ending in 00000001, while GetDefaultKey computes again and ends in
    // 00000007.
    block->SetChildFieldValue(u"KEY", u"7");
    EXPECT_EQ("SERIE   00000007", Text(block->GetKey().GetText()));
    EXPECT_EQ("Block://SERIE   00000001", Text(defaulted.GetKey()));
    EXPECT_EQ("Block://SERIE   00000007", Text(defaulted.GetDefaultKey()));
}

TEST_F(ScriptFixture, DefaultKeysOfDocumentsFieldsAndTheSession)
{
    const PersistentDocumentPtr document = NewFonds();
    KelmarScript::DocumentScriptAssocFactory documents(document, String());
    EXPECT_EQ("Document://FOND    00000042", Text(documents.GetKey()));
    const FieldPtr note = document->GetRootBlock()->GetChildField(u"NOTE");
    KelmarScript::FieldScriptAssocFactory fields(note, String());
    // A field's key is its document's key text, a slash and the field's path. The path is asked
    // from the field, so the case does not depend on how paths are written.
    EXPECT_EQ("Field://FOND    00000042/" + Text(note->GetPath()), Text(fields.GetKey()));
    KelmarScript::SessionScriptAssocFactory sessions(session, definitions, String());
    EXPECT_EQ("Session://CurrentSession", Text(sessions.GetKey()));

    // A field taken out of its document belongs to none.
    document->GetRootBlock()->RemoveChildNode(note);
    // The pointer note still holds the removed field, so the factory accepts it. With no document
    // to take a key from, the default key comes out empty and nothing is raised.
    KelmarScript::FieldScriptAssocFactory loose(note, String());
    EXPECT_EQ("", Text(loose.GetDefaultKey()));
}

TEST_F(ScriptFixture, ClipboardLookupsShareOneObject)
{
    KelmarScript::ClipboardScriptAssocFactory first;
    KelmarScript::ClipboardScriptAssocFactory second;
    const Actwell::ScriptAssocPtr made = processor->Get(first, false);
    // Neither factory was given an object or a key, so the fixed key "Clipboard" is what makes the
    // second Get find the first association.
    EXPECT_EQ(made.Get(), processor->Get(second, false).Get());
    EXPECT_EQ("Clipboard", Text(made->GetKey()));
    EXPECT_EQ("Clipboard", Text(made->GetType()));
}

TEST_F(ScriptFixture, TheEventListenerAssociationIsOfTheKindItsKeyNames)
{
    KelmarScript::EventListenerScriptAssocFactory factory(KelmarScript::NewEventListener(), u"EventListener");
    const Actwell::ScriptAssocPtr assoc = processor->Get(factory, false);
    EXPECT_EQ("EventListener", Text(assoc->GetType()));
    EXPECT_TRUE(assoc->IsKindOf(u"EventListener"));
    EXPECT_TRUE(assoc->IsComplete());
    // An empty key stays empty: the listener's own key is its default.
    KelmarScript::EventListenerScriptAssocFactory unnamed(KelmarScript::NewEventListener(), String());
    EXPECT_EQ("", Text(unnamed.GetKey()));
}

TEST(NamedScriptAssoc, IsOfNoKindAndIncompleteWithoutName)
{
    const Holdwell::AutoPtr<KelmarScript::NamedScriptAssoc> named =
        KelmarScript::NewNamedScriptAssoc(u"Frame", Actwell::MakeDynamicObject<Actwell::DynamicObject>());
    EXPECT_EQ("Object", Text(named->GetType()));
    // The type text is "Object", yet IsKindOf denies that same name, so the kind of a named
    // association cannot be concluded from GetType.
    EXPECT_FALSE(named->IsKindOf(u"Object"));
    EXPECT_TRUE(named->IsComplete());
    // This association shares the object of the first and differs only in its empty name, so the
    // name alone makes it incomplete.
    EXPECT_FALSE(KelmarScript::NewNamedScriptAssoc(String(), named->GetDispatchObject())->IsComplete());
}

TEST_F(ScriptFixture, AnAssociationMadeWithoutObjectIsIncompleteAndRefusesItsObject)
{
    const PersistentDocumentPtr document = NewFonds();
    const FieldPtr note = document->GetRootBlock()->GetChildField(u"NOTE");
    KelmarScript::BlockScriptAssocFactory blocks(document->GetRootBlock(), String());
    KelmarScript::DocumentScriptAssocFactory documents(document, String());
    KelmarScript::FieldScriptAssocFactory fields(note, String());
    KelmarScript::SessionScriptAssocFactory sessions(session, definitions, String());
    KelmarScript::ClipboardScriptAssocFactory clipboards;
    KelmarScript::EventListenerScriptAssocFactory listeners(KelmarScript::NewEventListener(),
                                                            u"EventListener");
    // Each factory is paired with the exact expression its association asserts. Renaming one of
    // these members in the library therefore means changing its text here.
    const std::vector<std::pair<Actwell::ScriptAssocFactory*, const char*>> cases = {
        {&blocks, "m_pBlockImpl.IsBound()"},         {&documents, "m_pDocumentImpl.IsBound()"},
        {&fields, "m_pFieldImpl.IsBound()"},         {&sessions, "m_pSessionImpl.IsBound()"},
        {&clipboards, "m_pClipboardImpl.IsBound()"}, {&listeners, "m_pEventListenerImpl.IsBound()"},
    };
    for (const auto& [factory, unbound] : cases) {
        SCOPED_TRACE(unbound);
        // The factories all stand over valid objects; the probe is incomplete because
        // CreateScriptAssoc is called with false and not through the processor's Get.
        const Actwell::ScriptAssocPtr probe = factory->CreateScriptAssoc(false);
        EXPECT_FALSE(probe->IsComplete());
        // Handing storage to a probe must be harmless although it has no object yet. Only asking
        // for the object raises.
        EXPECT_NO_THROW(probe->SetObjectStorage(processor));
        EXPECT_EQ(unbound, AssertedCondition(RaisedText([&] { probe->GetDispatchObject(); })));
    }
    // A named association may be made over a null object. The refusal comes when the object is
    // asked for, not at construction.
    EXPECT_EQ("m_pObject.IsBound()", AssertedCondition(RaisedText([] {
                  KelmarScript::NewNamedScriptAssoc(u"Frame", {})->GetDispatchObject();
              })));
}

TEST_F(ScriptFixture, FactoriesOverNothingAreRefused)
{
    // The refusal comes from the constructors themselves, before a processor is involved. The
    // session row passes valid definitions, so the null session is the one reason left for it to
    // fail.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { KelmarScript::BlockScriptAssocFactory(BlockPtr(), String()); }, "!m_pBlock.IsEmpty()"},
        {[] { KelmarScript::DocumentScriptAssocFactory(KelmarDoc::DocumentPtr(), String()); },
         "!m_pDocument.IsEmpty()"},
        {[] { KelmarScript::FieldScriptAssocFactory(FieldPtr(), String()); }, "!m_pField.IsEmpty()"},
        {[this] { KelmarScript::SessionScriptAssocFactory({}, definitions, String()); },
         "!m_pSession.IsEmpty()"},
    };
    for (const auto& [make, condition] : cases) {
        const std::string text = RaisedText(make);
        EXPECT_EQ(condition, AssertedCondition(text));
        // The source names the factory's own unit.
        EXPECT_NE(std::string::npos, text.find("FILE=source\\kelmarscript_")) << text;
    }
}

TEST_F(ScriptFixture, APlainDocumentGetsNoAssociation)
{
    const KelmarDoc::DocumentPtr plain(new KelmarDoc::Document(false));
    plain->CreateRootBlock(Def(u"FOND")->GetRootBlockDef());
    plain->GetRootBlock()->SetChildFieldValue(u"KEY", u"5");
    KelmarScript::DocumentScriptAssocFactory factory(plain, String());
    // The constructor accepted the plain document; Get is what raises. The condition names
    // pDocument and not m_pDocument, which tells this check from the constructor's null check in
    // the case above.
    EXPECT_EQ("!pDocument.IsEmpty()", AssertedCondition(RaisedText([&] { processor->Get(factory, false); })));
    Actwell::ScriptAssocPtr none;
    // The failed Get must leave no entry under the key it was asked for, or a later lookup would
    // find a broken association.
    EXPECT_FALSE(processor->Find(factory.GetKey(), none));
}

// ---- what the objects holding their association do with it -------------------------------

TEST_F(ScriptFixture, AProbeLeavesTheBlockItsRegisteredAssociation)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr block = document->GetRootBlock();
    KelmarScript::BlockScriptAssocFactory factory(block, String());
    const Actwell::ScriptAssocPtr registered = processor->Get(factory, false);
    // This makes a second association for a block that already has one. The block must go on
    // answering the registered one, or its script object would be lost behind a probe without an
    // object.
    const Actwell::ScriptAssocPtr probe = factory.CreateScriptAssoc(false);
    EXPECT_EQ(block->GetScriptAssoc().Get(), registered.Get());
}

TEST_F(ScriptFixture, ABlockThatChangedItsKeyLeavesNoRegistryEntryBehind)
{
    const PersistentDocumentPtr document = NewFonds();
    BlockPtr block = document->GetRootBlock()->GetChildBlock(0);
    const Dispatch before = BlockObject(block);
    block->SetChildFieldValue(u"KEY", u"9");
    const Dispatch after = BlockObject(block); // a new association under the new key
    // The old object is still held by before, so its address cannot be reused and the inequality
    // really means two objects.
    EXPECT_NE(before.Get(), after.Get());
    Actwell::ScriptAssocPtr stale;
    EXPECT_FALSE(processor->Find(u"Block://SERIE   00000001", stale));
    // The object of the old key no longer reaches the block.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(before.Get(), u"Key").hr);

    document->GetRootBlock()->RemoveChildNode(block);
    // This drops the test's last pointer to the removed block. The script object is still held by
    // after, so the entry under the new key goes with the block and does not wait for the object.
    block = nullptr;
    EXPECT_FALSE(processor->Find(u"Block://SERIE   00000009", stale));
}

TEST_F(ScriptFixture, FieldAndSessionAssociationsKeepTheirObjectAlive)
{
    const PersistentDocumentPtr document = NewFonds();
    FieldPtr note = document->GetRootBlock()->GetChildField(u"NOTE");
    KelmarScript::FieldScriptAssocFactory fields(note, String());
    const Actwell::ScriptAssocPtr field = processor->Get(fields, false);
    document->GetRootBlock()->RemoveChildNode(note);
    note = nullptr;
    // Still complete: the association holds the field, which ASan would catch gone.
    EXPECT_TRUE(field->IsComplete());
    // A dynamic_cast to a reference throws std::bad_cast for a wrong class, so the test fails
    // there and never goes on with a null pointer.
    EXPECT_EQ(
        "NOTE",
        Text(dynamic_cast<KelmarScript::IFieldImpl&>(*field->GetDispatchObject()).GetField()->GetTagID()));

    KelmarScript::SessionScriptAssocFactory sessions(session, definitions, String());
    const Actwell::ScriptAssocPtr current = processor->Get(sessions, false);
    // The session belongs to the fixture and stays alive here, so what is checked is that the
    // object leads back to that same session.
    EXPECT_EQ(session.Get(),
              dynamic_cast<KelmarScript::ISessionImpl&>(*current->GetDispatchObject()).GetSession().Get());
}

// ---- event listener ---------------------------------------------------------------------

TEST(EventListener, TellsTheHandlerOfEachChangeOnly)
{
    const Holdwell::AutoPtr<KelmarScript::EventListener> listener = KelmarScript::NewEventListener();
    EXPECT_FALSE(listener->IsConnected());
    // The listener starts unconnected, so this call changes nothing, and it must also cope with an
    // unset OnConnectedChanged.
    listener->SetConnected(false); // no handler, no change
    std::vector<bool> told;
    listener->OnConnectedChanged = [&](bool connected) { told.push_back(connected); };
    listener->SetConnected(true);
    listener->SetConnected(false);
    listener->SetConnected(false);
    // Of the three calls after the handler was set, true and the first false are changes and are
    // told. The second false repeats the state and is not, which leaves two entries.
    EXPECT_EQ((std::vector<bool>{true, false}), told);
    EXPECT_FALSE(listener->IsConnected());
}

} // namespace
} // namespace KelmarScriptTest
