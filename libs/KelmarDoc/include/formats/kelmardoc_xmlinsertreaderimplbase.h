// What the element handlers of the block and field insert readers share: their
// configuration (definition set, session, target document and block), the clone of
// the target in which a paste is built, the lock of the target's broadcasters while
// the paste is placed, and the errors of the document XML format.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarUser_IDs.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>

namespace KelmarDoc {

// The persistent attributes a block that replaces the root takes where the text
// states none. Nothing of the insert readers fills them: they stay empty.
struct InsertDefaultAttributes
{
    Chronel::DateTime creationDate;
    KelmarUser::UserID creatorID;
    Chronel::DateTime changeDate;
    KelmarUser::UserID changerID;
    KelmarUser::UserID ownerID;
};

class XMLInsertReaderImplBase : public Markwell::XMLReaderImplBase
{
public:
    using String = Textura::StringT<char16_t>;
    using XMLView = Markwell::XMLView;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;

    explicit XMLInsertReaderImplBase(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader) {}

    void SetDefinitionSet(const DefinitionSetPtrC& definitions) { m_pDefinitionSet = definitions; }
    void SetSession(const Holdwell::AutoPtr<Session>& session) { m_pSession = session; }
    Holdwell::AutoPtr<Session> GetSession() { return m_pSession; }
    Holdwell::AutoPtrC<Session> GetSession() const { return m_pSession; }
    // An empty block stands for the document's root block.
    void SetTargetDocument(const DocumentPtr& document, const BlockPtr& block);
    DocumentPtr GetTargetDocument() { return m_pTargetDocument; }
    DocumentPtrC GetTargetDocument() const { return m_pTargetDocument; }

    // Locks both broadcasters of the document; a second lock is an assertion failure.
    void LockDocumentBroadcasts(const DocumentPtr& document);
    // Drops what the second broadcaster held and lets the changed one deliver.
    void UnlockDocumentBroadcasts();
    void EmptyBlockPersistentAttributes() { m_Defaults = InsertDefaultAttributes(); }

    void DoCharacters(const XMLView&) override {}
    void DoEndDocument() override {}
    void DoStartDocument() override {}

    [[noreturn]] void ErrBlockMustHaveKeyField(const String& blockType, const String& keyTag) const;
    [[noreturn]] void ErrDocumentMustHaveKeyField(const String& keyTag) const;
    [[noreturn]] void ErrDocumentMustHaveRootBlock() const;
    // From the string table, the type in single quotes.
    [[noreturn]] void ErrInvalidBlockDef(const String& id) const;
    [[noreturn]] void ErrInvalidBlockDefLevel(const String& id, int level, int expectedLevel) const;
    [[noreturn]] void ErrInvalidTag(const String& id) const;

protected:
    // The session given, else the target document's.
    Holdwell::AutoPtr<Session> Session_() const;
    // The session's key generator; empty without one.
    Holdwell::CoPtr<IKeyGenerator> KeyGenerator_() const;
    // Makes the clone of the target document and answers its copy of the target block;
    // a target block that the target document does not hold is refused.
    BlockPtr BeginWork_();
    // Refuses a tag the definition set does not know.
    void CheckTag_(const String& tagID) const;
    // Refuses an element other than the fragment's own at the top, and any other
    // inside it.
    [[noreturn]] void ErrForeignElement_(const XMLView& qName, const XMLView& expected,
                                         const String& open) const;
    // Releases the broadcasters, also dropping what the changed one held when `cancel`.
    void UnlockDocumentBroadcasts_(bool cancel);
    // The part of Reset the two share.
    void ResetShared_();

    DefinitionSetPtrC m_pDefinitionSet;
    Holdwell::AutoPtr<Session> m_pSession;
    DocumentPtr m_pTargetDocument;
    DocumentPtr m_pWorkDocument;
    BlockPtr m_pTargetBlock;
    DocumentPtr m_pLockedDocument;
    InsertDefaultAttributes m_Defaults;
};

} // namespace KelmarDoc
