// The singular storage: finding its document in the store, its blocks by path and
// its settings as typed values.
#include <kelmarstorage_singularstorage.h>

#include "kelmarstorage_storagelock.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>

#include <platform/locale.h>

namespace KelmarStorage {

namespace {

// Keeps settings in one document per user and path, as a tree of named blocks whose fields hold a
// name and a text value. The static methods find, create or delete that document through the
// session's document service; the others work on the document held in m_pDocument. Typed reads and
// writes turn values into text and back, then go through FindBlockByPath and the group field of
// the setting. Writing creates missing blocks, reading does not. Public methods that touch the
// document take the object's lock and call each other while holding it, so the lock must allow its
// holder to enter again. After Empty the object has no document, and just a few methods accept
// that state.
constexpr const char* kFile = "source\\kelmarstorage_singularstorage";

using String = SingularStorage::String;
using LightString = Textura::LightStringT<char16_t>;
using DocumentDefPtrC = SingularStorage::DocumentDefPtrC;
using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

// The names that give a stored document its shape: the root block has User_ID and Path, a child
// block has Name, and a setting is a Property field with PropName and PropValue below it. Existing
// documents are read by these names, so they cannot change on their own.
constexpr const char16_t* kRootDocumentDef = u"RootProp";
constexpr const char16_t* kUserIDTag = u"User_ID";
constexpr const char16_t* kPathTag = u"Path";
constexpr const char16_t* kNameTag = u"Name";
constexpr const char16_t* kPropertyTag = u"Property";
constexpr const char16_t* kPropNameTag = u"PropName";
constexpr const char16_t* kPropValueTag = u"PropValue";
// Text forms of dates and times: those of the user's locale.
constexpr platform::LCID kDateTimeFormat = platform::LOCALE_USER_DEFAULT;

// Names of blocks and settings compare exactly, case included.
bool SameText(const String& a, const String& b)
{
    return a.Length() == b.Length() &&
           Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// An empty value would match no stored column: the stores keep it as one blank.
String FilterValue(const String& value)
{
    return value.IsEmpty() ? String(u" ") : value;
}

// The user ID and path are passed as parameters and not pasted into the condition, so a quote in a
// path stays part of the value. Exists and Find share this filter and therefore agree on which
// documents match.
FilterPtrC CreateFilter(const String& path, const KelmarUser::UserID& userID)
{
    return FilterPtrC(Askwell::ParametrizedFilter::Create(
        String(u"USERID=? AND PATH=?"),
        Askwell::QueryParam(String(u"USERID"), Askwell::QueryValue(FilterValue(userID.Get()))),
        Askwell::QueryParam(String(u"PATH"), Askwell::QueryValue(FilterValue(path)))));
}

Holdwell::CoPtr<KelmarDoc::ISession> SessionOf(const SingularStorage::EnvironmentPtrC& environment)
{
    return environment->GetService<KelmarDoc::ISession>();
}

// To be called before SessionOf, which uses the environment without a test.
void CheckEnvironment(const SingularStorage::EnvironmentPtrC& environment)
{
    if (environment.IsNull())
        Faulter::ThrowAssertException("!pEnv.IsEmpty()", kFile, __LINE__);
}

// The texts from the ninth character on, at most 40: the key field's form of a key.
String KeyFieldText(const KelmarDef::BlockKey& key)
{
    const String text = key.GetText();
    // The second argument of Substring is the index of the last character: 8 to 47 makes 40
    // characters. A text of 8 characters or fewer has nothing after the prefix and gives an empty
    // string.
    return text.Length() <= 8 ? String() : text.Substring(8, 8 + 40 - 1);
}

// The same object through a pointer that may change it.
template <class T>
Holdwell::AutoPtr<T> Unconst(const Holdwell::AutoPtrC<T>& p)
{
    Holdwell::AutoPtr<T> result;
    result.Attach(const_cast<T*>(p.Get()), true);
    return result;
}

// Readers of the stored text: false when the text holds no value of the type.
bool ReadValue(const String& text, int& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetInt(value, 0);
}
bool ReadValue(const String& text, short& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetInt(value, 0);
}
bool ReadValue(const String& text, long& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetInt(value, 0);
}
bool ReadValue(const String& text, float& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetFloat(value);
}
bool ReadValue(const String& text, double& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetFloat(value);
}
bool ReadValue(const String& text, bool& value)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length()).GetBool(value);
}

// The stored text of a setting; false when the path names no block.
bool StoredText(const SingularStorage& storage, const String& path, const String& name, String& text)
{
    SingularStorage::BlockPtrC block;
    if (!storage.FindBlockByPath(path, block, SingularStorage::BlockPtrC()))
        return false;
    // A block without the setting also leads here: the text is then empty and the result true.
    // Callers have to treat an empty text as no value.
    text = storage.GetProperty(name, block);
    return true;
}

template <class V>
void ReadSetting(const SingularStorage& storage, const String& path, const String& name, V& value,
                 V defaultValue)
{
    String text;
    // The default covers three cases: no block at the path, no setting in the block, and a text
    // that does not read as V. It is assigned last, so whatever a failed read left in value is
    // overwritten.
    if (!StoredText(storage, path, name, text) || !ReadValue(text, value))
        value = defaultValue;
}

} // namespace

// The one flag governs both the reference counting of the base class and the mutex, so the two
// agree. The definition set is kept apart from the document and outlives Empty.
SingularStorage::SingularStorage(const DefinitionSetPtrC& definitionSet, const DocumentPtr& document,
                                 bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_Mutex(threadSafe), m_pDefinitionSet(definitionSet),
      m_pDocument(document)
{}

SingularStorage::~SingularStorage() = default;

// ---- finding, making and removing storages ----------------------------------------------------

DocumentDefPtrC SingularStorage::GetPropertyDocumentDef(const DefinitionSetPtrC& definitionSet)
{
    DocumentDefPtrC documentDef;
    // A null set and a set lacking the definition raise the same exception, so callers can use the
    // result without a test.
    if (definitionSet.IsNull() || !definitionSet->FindDocumentDef(LightString(kRootDocumentDef), documentDef))
        Faulter::ThrowException("Document definition for SingularStorage is not found.");
    return documentDef;
}

// Counts matching documents without loading one and, unlike Find, without removing duplicates.
bool SingularStorage::Exists(const EnvironmentPtrC& environment, const String& path, const UserID& userID)
{
    CheckEnvironment(environment);
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(environment);
    const DocumentDefPtrC documentDef = GetPropertyDocumentDef(session->GetStorageDefinitionSet());
    return session->GetDocumentService()->GetDocumentCount(documentDef, CreateFilter(path, userID),
                                                           KelmarDoc::arAny) != 0;
}

// Returns null when no document matches. Besides searching, it deletes older documents of the same
// user and path, so it is not a pure read of the store.
SingularStoragePtr SingularStorage::Find(const EnvironmentPtrC& environment, const String& path,
                                         const UserID& userID, bool reload)
{
    CheckEnvironment(environment);
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(environment);
    const DefinitionSetPtrC definitionSet = session->GetStorageDefinitionSet();
    const DocumentDefPtrC documentDef = GetPropertyDocumentDef(definitionSet);
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = session->GetDocumentService();

    // Fetches just the keys, sorted by CHDATE. The choice below relies on the newest coming last,
    // so the sort order must not be changed alone.
    KelmarDoc::DocumentSelectQuery query(String(u"DOCKEY"), documentDef, CreateFilter(path, userID),
                                         String(u"CHDATE"), KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState,
                                         true);
    query.SetConsiderDocumentClients(true);
    KelmarDoc::DocumentProxyFactory factory;
    KelmarDoc::DocumentProxyArrayInserter::ProxyArray proxies;
    KelmarDoc::DocumentProxyArrayInserter inserter(proxies);
    documents->SelectDocuments(inserter, factory, query, KelmarDoc::DocumentService::OnError());
    if (proxies.IsEmpty())
        return {};

    // The newest stays; duplicates of the user and path are cleaned up on the way.
    const KelmarDef::DocKey key = proxies[proxies.Count() - 1]->GetDocKey();
    // The bound leaves out the last proxy: of three, those at 0 and 1 are deleted and the one at 2
    // is kept. With a single match the loop does nothing.
    for (int i = 0; i < proxies.Count() - 1; ++i)
        documents->DeleteDocument(documentDef, proxies[i]->GetDocKey());

    DocumentPtr document;
    // The pool is asked first, so a document already open is shared, with its unsaved changes,
    // instead of being loaded a second time.
    if (documents->FindDocumentInPool(key, document)) {
        // The flag matters only for a pooled document; one that is not pooled is loaded by the
        // call below anyway.
        if (reload)
            document->Reload();
    } else if (!documents->FindDocumentByKey(documentDef, key, document, {}, true)) {
        // The selected document could not be loaded. Callers see this as a plain miss, and Load or
        // GetStorageItem may then create a new one.
        return {};
    }
    return SingularStoragePtr(new SingularStorage(definitionSet, document, true));
}

// Does not look for an existing storage, so a direct call can make a second one for the same user
// and path. Load and Storage::GetStorageItem run Find first. The document is not saved here.
SingularStoragePtr SingularStorage::Create(const EnvironmentPtrC& environment, const String& path,
                                           const UserID& userID)
{
    CheckEnvironment(environment);
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(environment);
    const DefinitionSetPtrC definitionSet = session->GetStorageDefinitionSet();
    const DocumentDefPtrC documentDef = GetPropertyDocumentDef(definitionSet);
    const DocumentPtr document = session->GetDocumentService()->CreateDocument(documentDef);
    const SingularStoragePtr storage(new SingularStorage(definitionSet, document, true));
    // Path and user are what Find selects by, so both must be set before the storage is handed out
    // and saved.
    storage->SetName(path);
    storage->LinkToUser(userID);
    return storage;
}

SingularStoragePtr SingularStorage::Load(const EnvironmentPtrC& environment, const String& path,
                                         const UserID& userID, bool reload)
{
    SingularStoragePtr storage = Find(environment, path, userID, reload);
    if (storage.IsNull())
        storage = Create(environment, path, userID);
    return storage;
}

SingularStoragePtr SingularStorage::LoadFromXMLFile(const EnvironmentPtrC& environment, const String& path,
                                                    const UserID& userID)
{
    // A new storage is made on each call, even if one exists for this user and path. The path
    // serves both as the storage's name and as the address of the XML read below.
    const SingularStoragePtr storage = Create(environment, path, userID);
    const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(environment);
    KelmarDoc::XMLDocReader reader(false);
    reader.SetSession(session->GetSession());
    reader.SetTargetDocument(KelmarDoc::DocumentPtr(storage->GetDocument()));
    // The reader fills the document of the new storage, following the same definition set it was
    // created with. Session and target have to be set before this call.
    reader.ReadFromURL(LightString(path), storage->GetDefinitionSet());
    return storage;
}

void SingularStorage::DeleteStorage(const SingularStoragePtr& storage)
{
    if (storage.IsNull())
        Faulter::ThrowAssertException("!pStorage.IsEmpty()", kFile, __LINE__);
    // Null once the storage has been emptied, so a second call skips the deletion and does no
    // harm.
    const EnvironmentPtr environment = storage->GetServices();
    if (!environment.IsNull()) {
        const Holdwell::CoPtr<KelmarDoc::ISession> session = SessionOf(EnvironmentPtrC(environment));
        const DocumentDefPtrC documentDef = GetPropertyDocumentDef(session->GetStorageDefinitionSet());
        const Holdwell::AutoPtr<KelmarDoc::DocumentService> documents = session->GetDocumentService();
        const KelmarDef::DocKey key = storage->GetDocument()->GetKey();
        // A document that was created but not stored has nothing to delete, hence both the key and
        // its presence in the store are checked first.
        if (!key.IsEmpty() && documents->DocumentExists(documentDef, key, false))
            documents->DeleteDocument(documentDef, key);
    }
    // Comes last because the environment and the key above are read from the document. Other
    // holders of this object keep a storage without a document.
    storage->Empty();
}

// ---- document state ---------------------------------------------------------------------

SingularStorage::DocumentPtr SingularStorage::GetDocument()
{
    KELMARSTORAGE_LOCK();
    return m_pDocument;
}

SingularStorage::DocumentPtrC SingularStorage::GetDocument() const
{
    KELMARSTORAGE_LOCK();
    return m_pDocument;
}

String SingularStorage::GetKey() const
{
    KELMARSTORAGE_LOCK();
    // Needs a document, so it must not be called after Empty, whereas GetCreationDate returns a
    // default date in that state.
    return m_pDocument->GetKey().GetText();
}

Chronel::DateTime SingularStorage::GetCreationDate() const
{
    KELMARSTORAGE_LOCK();
    return m_pDocument.IsNull() ? Chronel::DateTime() : m_pDocument->GetCreationDate();
}

SingularStorage::DefinitionSetPtrC SingularStorage::GetDefinitionSet() const
{
    // Takes no lock: the pointer is set in the constructor and no method here changes it.
    return m_pDefinitionSet;
}

DocumentDefPtrC SingularStorage::GetDocumentDef() const
{
    // Depends only on the definition set, so it also works after Empty.
    return GetPropertyDocumentDef(m_pDefinitionSet);
}

SingularStorage::EnvironmentPtr SingularStorage::GetServices()
{
    KELMARSTORAGE_LOCK();
    // Null results when the document is gone or has no session. Callers have to test for it, as
    // DeleteStorage does.
    if (m_pDocument.IsNull())
        return {};
    const Holdwell::AutoPtr<KelmarDoc::Session> session = m_pDocument->GetSession();
    return session.IsNull() ? EnvironmentPtr() : session->GetServices();
}

SingularStorage::EnvironmentPtrC SingularStorage::GetServices() const
{
    return EnvironmentPtrC(const_cast<SingularStorage*>(this)->GetServices());
}

void SingularStorage::Save(Markwell::XMLEncoding encoding)
{
    KELMARSTORAGE_LOCK();
    // Requires a document, while Reload and Revert quietly do nothing without one.
    m_pDocument->Save(encoding);
}

void SingularStorage::Reload()
{
    KELMARSTORAGE_LOCK();
    if (!m_pDocument.IsNull())
        m_pDocument->Reload();
}

void SingularStorage::Revert()
{
    KELMARSTORAGE_LOCK();
    // A document without changes is left as it is, which spares the reread that Reload would do.
    if (!m_pDocument.IsNull() && m_pDocument->IsDirty())
        m_pDocument->Reload();
}

// Drops this object's reference to the document and deletes nothing in the store. SetProperty
// raises an assertion afterwards.
void SingularStorage::Empty()
{
    KELMARSTORAGE_LOCK();
    m_pDocument.Reset();
}

// ---- user and name ------------------------------------------------------------------------

String SingularStorage::GetUserID()
{
    KELMARSTORAGE_LOCK();
    FieldPtr field;
    if (!m_pDocument->GetRootBlock()->FindChildField(LightString(kUserIDTag), field, true))
        return {};
    return field->GetValue();
}

// Takes no lock itself: SetUserID, SetName and SetBaseValue hold it when they call. The field must
// be obtainable in the root block, otherwise the assertion is raised and nothing is written.
void SingularStorage::SetRootField_(const char16_t* tag, const String& value)
{
    FieldPtr field;
    m_pDocument->GetRootBlock()->FindChildField(LightString(tag), field, true);
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    field->SetValue(value);
}

void SingularStorage::SetUserID(const UserID& userID)
{
    KELMARSTORAGE_LOCK();
    SetRootField_(kUserIDTag, userID.Get());
}

void SingularStorage::LinkToUser(const UserID& userID)
{
    SetUserID(userID);
}

void SingularStorage::LinkToCurrentUser()
{
    KELMARSTORAGE_LOCK();
    // The user is reached through the document's session, so this needs a document that belongs to
    // one; the environment is used without a null test.
    const EnvironmentPtr environment = GetServices();
    SetUserID(environment->GetService<KelmarUser::IClientAgent>()->GetClientUserID());
}

void SingularStorage::SetName(const String& path)
{
    KELMARSTORAGE_LOCK();
    SetRootField_(kPathTag, path);
}

// Writes a root field chosen by its tag. With the tags User_ID or Path it would change what
// SetUserID and SetName set, and with that what Find matches.
void SingularStorage::SetBaseValue(const String& tag, const String& value)
{
    KELMARSTORAGE_LOCK();
    SetRootField_(tag.c_str(), value);
}

// ---- blocks ---------------------------------------------------------------------------------

SingularStorage::BlockPtr SingularStorage::GetRootBlock()
{
    KELMARSTORAGE_LOCK();
    return m_pDocument->GetRootBlock();
}

SingularStorage::BlockPtrC SingularStorage::GetRootBlock() const
{
    KELMARSTORAGE_LOCK();
    return m_pDocument->GetRootBlock();
}

// Returns the child of that name, creating it only when it is missing, so repeated calls give the
// same block. A null parent stands for the root block.
SingularStorage::BlockPtr SingularStorage::CreateBlock(const String& name, const BlockPtr& parent)
{
    KELMARSTORAGE_LOCK();
    const BlockPtr pParent = parent.IsNull() ? GetRootBlock() : parent;
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> pParentBlockDef = pParent->GetBlockDef();
    // The new block takes the sole child definition of its parent. With none or several there
    // would be no way to choose, so this is an assertion. It is checked even if the child already
    // exists.
    if (pParentBlockDef->GetChildBlockDefCount() != 1)
        Faulter::ThrowAssertException("pParentBlockDef->GetChildBlockDefsCount()==1", kFile, __LINE__);
    auto childDefs = pParentBlockDef->GetChildBlockDefs();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> pBlockDef(
        childDefs.AtEnd() ? Holdwell::CoPtr<KelmarDef::IBlockDef>() : childDefs.c_At());
    if (pBlockDef.IsNull())
        Faulter::ThrowAssertException("!pBlockDef.IsEmpty()", kFile, __LINE__);

    BlockPtr block;
    // Returning the existing block keeps names unique among the children created here, which
    // matters because searches stop at the first match.
    if (FindChildBlockByName(name, block, pParent))
        return block;
    const KelmarDef::BlockKey key = m_pDocument->GenerateKey(pBlockDef);
    block = pParent->CreateChildBlock(pBlockDef);
    FieldPtr pField;
    block->FindChildField(LightString(pBlockDef->GetKeyTagID()), pField, true);
    if (pField.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    // The field receives the shortened form of the key, not the full text.
    pField->SetValue(KeyFieldText(key));
    // Cleared so that the null test after the next search speaks about the name field and not
    // about the key field found before.
    pField.Reset();
    block->FindChildField(LightString(kNameTag), pField, true);
    if (pField.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    // Without its name the block could not be found again by FindChildBlockByName.
    pField->SetValue(name);
    return block;
}

// Walks down from the root and creates what is missing on the way. " Forms / Main//List" gives
// Forms, then Main inside it, then List inside that: outer blanks are cut and empty components
// skipped. A path without components returns the root block.
SingularStorage::BlockPtr SingularStorage::CreateBlock(const String& path)
{
    KELMARSTORAGE_LOCK();
    BlockPtr block = GetRootBlock();
    const char16_t* p = path.c_str();
    const char16_t* const end = p + path.Length();
    while (p < end) {
        while (p < end && Textura::IsSpace(*p))
            ++p;
        // The name starts after the leading white space; blanks inside a name are kept.
        const char16_t* const start = p;
        while (p < end && *p != u'/')
            ++p;
        const char16_t* last = p;
        if (p < end)
            ++p; // the separator
        // Only plain blanks are cut at the end. The test against start stops the loop when the
        // component is empty.
        while (last > start && last[-1] == u' ')
            --last;
        // Each block becomes the parent of the next one, which is what turns the path into
        // nesting.
        if (last > start)
            block = CreateBlock(String(start, static_cast<int>(last - start)), block);
    }
    return block;
}

SingularStorage::BlockPtr SingularStorage::CreateBlock(const String& path, const String& name)
{
    KELMARSTORAGE_LOCK();
    // The lock spans both steps, so the parent cannot be removed through this object between them.
    return CreateBlock(name, CreateBlock(path));
}

void SingularStorage::DeleteBlock(const String& path)
{
    KELMARSTORAGE_LOCK();
    BlockPtr block;
    // The root block has no parent and is therefore kept: an empty path deletes nothing. An
    // unknown path is no error.
    if (FindBlockByPath(path, block, BlockPtr()) && !block->GetParentBlock().IsNull())
        block->GetParentBlock()->RemoveChildNode(KelmarDoc::DocNodePtr(block));
}

void SingularStorage::DeleteBlock(const String& name, const BlockPtr& parent)
{
    KELMARSTORAGE_LOCK();
    // Only direct children of the parent are searched, not deeper levels.
    const BlockPtr pParent = parent.IsNull() ? GetRootBlock() : parent;
    BlockPtr block;
    if (FindChildBlockByName(name, block, pParent))
        pParent->RemoveChildNode(KelmarDoc::DocNodePtr(block));
}

bool SingularStorage::FindBlockByPath(const String& path, BlockPtr& block, const BlockPtr& start)
{
    BlockPtrC found;
    const bool result = static_cast<const SingularStorage*>(this)->FindBlockByPath(path, found, start);
    // After a failed search found is null, so the caller's block is cleared as well.
    block = Unconst(found);
    return result;
}

// Follows the path one component at a time and creates nothing. Unlike CreateBlock it does not
// trim components, so blanks count in the comparison. An empty path yields the start block, or the
// root when start is null.
bool SingularStorage::FindBlockByPath(const String& path, BlockPtrC& block, const BlockPtrC& start) const
{
    KELMARSTORAGE_LOCK();
    BlockPtrC current = start.IsNull() ? GetRootBlock() : start;
    String rest = path;
    for (;;) {
        // All components have been matched, so the current block is the answer.
        if (rest.IsEmpty()) {
            block = current;
            return true;
        }
        int slash = 0;
        while (slash < rest.Length() && rest.c_str()[slash] != u'/')
            ++slash;
        const String head = rest.Left(slash);
        // The end index is inclusive: in "Forms/Main" the slash is at 5, the head is "Forms" and
        // the tail runs from 6 to 9, "Main".
        const String tail = slash < rest.Length() ? rest.Substring(slash + 1, rest.Length() - 1) : String();
        // "/A/B" therefore ignores the start block and is searched from the root, and "A//B" finds
        // the B directly below the root, provided A exists.
        if (head.IsEmpty() && !tail.IsEmpty()) {
            // A component after an empty one is looked for from the root again.
            current = GetRootBlock();
            rest = tail;
            continue;
        }
        BlockPtrC child;
        if (!FindChildBlockByName(head, child, current)) {
            // The first missing component ends the search. The output is cleared so that no
            // earlier block is mistaken for a result.
            block.Reset();
            return false;
        }
        current = child;
        rest = tail;
    }
}

bool SingularStorage::FindChildBlockByName(const String& name, BlockPtr& block, const BlockPtr& parent)
{
    BlockPtrC found;
    const bool result = static_cast<const SingularStorage*>(this)->FindChildBlockByName(name, found, parent);
    block = Unconst(found);
    return result;
}

bool SingularStorage::FindChildBlockByName(const String& name, BlockPtrC& block,
                                           const BlockPtrC& parent) const
{
    KELMARSTORAGE_LOCK();
    const BlockPtrC pParent = parent.IsNull() ? GetRootBlock() : parent;
    // Children are tried in document order and the first match wins. A child without a name field
    // has an empty name and so matches only an empty one.
    for (int i = 0; i < pParent->GetChildBlockCount(); ++i) {
        const BlockPtrC child = pParent->GetChildBlock(i);
        if (SameText(GetBlockName(child), name)) {
            block = child;
            return true;
        }
    }
    block.Reset();
    return false;
}

// The block must not be null. A missing name field and an empty name give the same result.
String SingularStorage::GetBlockName(const BlockPtrC& block)
{
    FieldPtrC field;
    return block->FindChildField(LightString(kNameTag), field, false) ? field->GetValue() : String();
}

void SingularStorage::GetChildBlocks(const String& path, BlockArray& blocks) const
{
    KELMARSTORAGE_LOCK();
    BlockPtrC block;
    // An unknown path empties the array, so the caller does not go on with blocks from an earlier
    // call.
    if (FindBlockByPath(path, block, BlockPtrC()))
        GetChildBlocks(block, blocks);
    else
        blocks.RemoveAll();
}

void SingularStorage::GetChildBlocks(const BlockPtrC& block, BlockArray& blocks) const
{
    KELMARSTORAGE_LOCK();
    (block.IsNull() ? GetRootBlock() : block)->GetChildBlocks(blocks);
}

// ---- settings -------------------------------------------------------------------------------

SingularStorage::FieldPtrC SingularStorage::GetPropertyGroupField(const String& name,
                                                                  const BlockPtrC& block) const
{
    KELMARSTORAGE_LOCK();
    const BlockPtrC pBlock = block.IsNull() ? GetRootBlock() : block;
    for (int i = 0; i < pBlock->GetChildFieldCount(); ++i) {
        const FieldPtrC field = pBlock->GetChildField(i);
        FieldPtrC propName;
        // Fields without a PropName below them, such as the user ID and path in the root block,
        // are passed over.
        if (field->FindChildField(LightString(kPropNameTag), propName, false) &&
            SameText(propName->GetValue(), name))
            return field;
    }
    return {};
}

SingularStorage::FieldPtr SingularStorage::GetPropertyGroupField(const String& name, const BlockPtr& block)
{
    return Unconst(static_cast<const SingularStorage*>(this)->GetPropertyGroupField(name, BlockPtrC(block)));
}

// A missing part comes out as empty text. GetProperties uses that to recognise fields that are not
// settings.
void SingularStorage::GetPropertyFieldData(const FieldPtrC& field, String& name, String& value) const
{
    FieldPtrC sub;
    name = field->FindChildField(LightString(kPropNameTag), sub, false) ? sub->GetValue() : String();
    value = field->FindChildField(LightString(kPropValueTag), sub, false) ? sub->GetValue() : String();
}

// Returns empty text both for a missing setting and for one stored empty; ContainsProperty tells
// them apart.
String SingularStorage::GetProperty(const String& name, const BlockPtrC& block) const
{
    KELMARSTORAGE_LOCK();
    const FieldPtrC group = GetPropertyGroupField(name, block);
    FieldPtrC value;
    if (group.IsNull() || !group->FindChildField(LightString(kPropValueTag), value, false))
        return {};
    return value->GetValue();
}

void SingularStorage::SetProperty(const String& name, const String& value, const BlockPtr& block)
{
    KELMARSTORAGE_LOCK();
    // Checked before GetRootBlock, which would use the document without a test.
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kFile, __LINE__);
    const BlockPtr pBlock = block.IsNull() ? GetRootBlock() : block;
    // An existing setting is overwritten in place, so writing a name twice leaves one field and
    // not two.
    FieldPtr pPropertyField = GetPropertyGroupField(name, pBlock);
    if (pPropertyField.IsNull())
        pPropertyField = pBlock->CreateChildField(LightString(kPropertyTag), String());
    if (pPropertyField.IsNull())
        Faulter::ThrowAssertException("!pPropertyField.IsEmpty()", kFile, __LINE__);
    // Name and value are written in the same way for new and existing settings; for an existing
    // one the name is just set again. The pairs hold pointers, so the texts are not copied.
    for (const auto& [tag, text] : {std::pair<const char16_t*, const String*>(kPropNameTag, &name),
                                    std::pair<const char16_t*, const String*>(kPropValueTag, &value)}) {
        // Declared inside the loop, so the null test looks at this pass and not at the field found
        // in the one before.
        FieldPtr pField;
        pPropertyField->FindChildField(LightString(tag), pField, true);
        if (pField.IsNull())
            Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
        pField->SetValue(*text);
    }
}

// A setting that does not exist is passed over silently. The emptied block stays, even if this was
// its last setting.
void SingularStorage::DeleteProperty(const String& name, const BlockPtr& block)
{
    KELMARSTORAGE_LOCK();
    const BlockPtr pBlock = block.IsNull() ? GetRootBlock() : block;
    const FieldPtr group = GetPropertyGroupField(name, pBlock);
    if (!group.IsNull())
        pBlock->RemoveChildNode(KelmarDoc::DocNodePtr(group));
}

void SingularStorage::DeleteProperty(const String& path, const String& name)
{
    KELMARSTORAGE_LOCK();
    BlockPtr block;
    // If the path leads nowhere there is nothing to delete, and no block is created for it.
    if (FindBlockByPath(path, block, BlockPtr()))
        DeleteProperty(name, block);
}

bool SingularStorage::ContainsProperty(const String& path, const String& name) const
{
    KELMARSTORAGE_LOCK();
    BlockPtrC block;
    // True also for a setting stored with empty text, for which the string GetProperty returns the
    // default.
    return FindBlockByPath(path, block, BlockPtrC()) && !GetPropertyGroupField(name, block).IsNull();
}

String SingularStorage::GetRootProperty(const String& name, const String& defaultValue) const
{
    String value;
    GetProperty(String(), name, value, defaultValue);
    return value;
}

void SingularStorage::SetRootProperty(const String& name, const String& value)
{
    SetProperty(String(), name, value);
}

void SingularStorage::GetProperties(const BlockPtrC& block, PropertyMap& properties) const
{
    KELMARSTORAGE_LOCK();
    // The map holds only this block's settings afterwards; whatever the caller had in it is
    // dropped.
    properties.RemoveAll();
    const BlockPtrC pBlock = block.IsNull() ? GetRootBlock() : block;
    for (int i = 0; i < pBlock->GetChildFieldCount(); ++i) {
        String name;
        String value;
        GetPropertyFieldData(pBlock->GetChildField(i), name, value);
        // Leaves out fields without a setting name, such as the block's own name and key.
        if (!name.IsEmpty())
            properties.Set(name, value);
    }
}

void SingularStorage::GetProperties(const String& path, PropertyMap& properties) const
{
    KELMARSTORAGE_LOCK();
    BlockPtrC block;
    if (FindBlockByPath(path, block, BlockPtrC()))
        GetProperties(block, properties);
    else
        properties.RemoveAll();
}

// ---- typed settings -------------------------------------------------------------------------

void SingularStorage::SetText_(const String& path, const String& name, const String& text)
{
    BlockPtr pBlock;
    // Searching first means that CreateBlock, with its own rules for splitting a path, runs only
    // when the path is not found as written.
    if (!FindBlockByPath(path, pBlock, BlockPtr()))
        pBlock = CreateBlock(path);
    if (pBlock.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    SetProperty(name, text, pBlock);
}

void SingularStorage::GetProperty(const String& path, const String& name, float& value,
                                  float defaultValue) const
{
    KELMARSTORAGE_LOCK();
    // ReadSetting picks the reader by the type of value; the other numeric overloads and the bool
    // one work the same way.
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, double& value,
                                  double defaultValue) const
{
    KELMARSTORAGE_LOCK();
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, bool& value,
                                  bool defaultValue) const
{
    KELMARSTORAGE_LOCK();
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, int& value, int defaultValue) const
{
    KELMARSTORAGE_LOCK();
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, short& value,
                                  short defaultValue) const
{
    KELMARSTORAGE_LOCK();
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, long& value,
                                  long defaultValue) const
{
    KELMARSTORAGE_LOCK();
    ReadSetting(*this, path, name, value, defaultValue);
}

void SingularStorage::GetProperty(const String& path, const String& name, Chronel::DateTime& value,
                                  const Chronel::DateTime& defaultValue) const
{
    KELMARSTORAGE_LOCK();
    String text;
    // The format has to be the one ToText writes with. For a missing setting the text is empty,
    // and the default goes along as the fallback.
    if (StoredText(*this, path, name, text))
        value.FromString(LightString(text), defaultValue, kDateTimeFormat);
    else
        value = defaultValue;
}

void SingularStorage::GetProperty(const String& path, const String& name, String& value,
                                  const String& defaultValue) const
{
    KELMARSTORAGE_LOCK();
    // Empty text counts as not set, so a string stored empty reads back as the default. The stored
    // text goes straight into value, so value and defaultValue must be different objects.
    if (!StoredText(*this, path, name, value) || value.IsEmpty())
        value = defaultValue;
}

// The ToText overloads fix the stored form of each type. They must stay readable by the matching
// ReadValue, and Storage::CompareValues depends on them to recognise equal values.
String SingularStorage::ToText(float value)
{
    return String().FromFloat(value, 6);
}

String SingularStorage::ToText(double value)
{
    return String().FromFloat(value, 6);
}

String SingularStorage::ToText(bool value)
{
    return String().FromBool(value);
}

String SingularStorage::ToText(int value)
{
    return String().FromInt(value, 10, true);
}

String SingularStorage::ToText(short value)
{
    return String().FromInt(value, 10, true);
}

String SingularStorage::ToText(long value)
{
    return String().FromInt(value, 10, true);
}

String SingularStorage::ToText(const Chronel::DateTime& value)
{
    // Uses the user's locale as the read does, so the stored text follows the locale settings in
    // force at the time of writing.
    return value.ToStringW(kDateTimeFormat);
}

void SingularStorage::SetProperty(const String& path, const String& name, float value)
{
    // Locked here because SetText_ does not lock itself and the search, the creation of the block
    // and the write must not be interleaved with other calls.
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, double value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, bool value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, int value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, short value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, long value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, const Chronel::DateTime& value)
{
    KELMARSTORAGE_LOCK();
    SetText_(path, name, ToText(value));
}

void SingularStorage::SetProperty(const String& path, const String& name, const String& value)
{
    KELMARSTORAGE_LOCK();
    // Text is stored unchanged, with no conversion step.
    SetText_(path, name, value);
}

} // namespace KelmarStorage
