/*
 * Carries a stored document through its life in a session: joining and leaving the document pool,
 * saving, validating, reloading, look-ups and changes of key. Most of the work is handed to
 * services reached through the session, and several methods fall back to the base class or an
 * empty result when there is no session. Where a document's lock and the pool's lock are both
 * held, the document's is taken first. The flag m_bMayAddToDocumentPool ties reloading to key
 * changes: while it is off, a new key leaves the pool alone. Validation and the descriptor check
 * share one message builder, which turns "block key/field path" entries into readable text.
 */
#include <kelmardoc_persistentdocument.h>

#include "kelmardoc_persistentresources.h"

#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_listsource_helpers.h>
#include <kelmardoc_session.h>

#include <Askwell_Query.h>

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <KelmarUser_Functions.h>
#include <Textura_Compare.h>
#include <Textura_Resources.h>
#include <zunt_Functor.h>

#include <platform/resources.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_persistentdocument";

// Each row holds the id, the German text and the English text. The two headers are formatted with
// the document key as their single argument, so both languages must keep exactly one %s; the
// truncation line is appended unformatted.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_INCOMPLETE_DOCUMENT,
     u"Unvollständiges Dokument. [%s]\r\nSie müssen die folgenden Pflichtfelder ausfüllen:",
     u"Incomplete document. [%s]\r\nYou must fill the following required fields:"},
    {Private::IDS_LIST_TRUNCATED, u"[Liste gekürzt]", u"[list truncated]"},
    {Private::IDS_WRONG_DESCRIPTORS,
     u"Das Dokument mit dem Schlüssel %s konnte nicht gespeichert werden, weil es falsche Deskriptoren "
     u"enthält.",
     u"Couldn't save document with key %s because it contains wrong descriptor(s)."},
};
// The table is constexpr and therefore complete before this object's constructor runs during
// static initialization.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

Document::String LoadString(unsigned id, const char* idName)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idName, kFile, 0);
}

constexpr int kMaxListedFields = 10;

// Gives the position of the first match, or -1 when the character does not occur; SplitEntry and
// the tag search test for a negative result.
int IndexOf(const Document::String& text, char16_t c)
{
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// Drops the character at the position itself as well: for "ab/cd" and 2 the length is 5 - 2 - 1 =
// 2, which leaves "cd". The position must lie within the text.
Document::String After(const Document::String& text, int at)
{
    return text.Right(text.Length() - at - 1);
}

bool Same(const Document::String& a, const Document::String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Everything before the first "/" and everything after it; the whole entry both
// times when it holds none.
void SplitEntry(const Document::String& entry, Document::String& blockKey, Document::String& path)
{
    // Only the first slash separates, so "K1/A/B" gives the block key "K1" and the path "A/B".
    const int slash = IndexOf(entry, u'/');
    if (slash < 0) {
        blockKey = entry;
        path = entry;
        return;
    }
    blockKey = entry.Left(slash);
    path = After(entry, slash);
}

// Dereferences the session without a test, so callers must have one.
Holdwell::CoPtr<IKeyGenerator> KeyGenerator(const Holdwell::AutoPtrC<Session>& session)
{
    return session->GetService<IKeyGenerator>();
}

} // namespace

namespace Private {

// Walks the entries in the order given and groups only neighbours: entries for blocks A, A, B, A
// produce three "Block: " lines when both blocks are found, because only the block of the previous
// entry is remembered.
Document::String BuildFieldListMessage(const Document& document,
                                       const vosk::ArrayT<Document::String>& entries,
                                       const Document::String& header)
{
    Document::String message;
    // An empty header also drops the blank line that would separate it from the list.
    if (!header.IsEmpty()) {
        message += header;
        message += u"\r\n\r\n";
    }
    BlockPtrC block;
    Document::String currentKey;
    bool haveCurrent = false;
    // Limits the entries, not the lines: block headings come on top of the ten fields.
    const int listed = entries.Count() < kMaxListedFields ? entries.Count() : kMaxListedFields;
    for (int i = 0; i < listed; ++i) {
        const Document::String& entry = entries[i];
        Document::String blockKey;
        Document::String path;
        SplitEntry(entry, blockKey, path);
        // A block that is not found gets a line of its own for every entry.
        if (!haveCurrent || block.IsNull() || !Same(currentKey, blockKey)) {
            // Cleared before the search so that a key that is not found cannot leave the previous
            // block in place, which would then be used for the title and the field look-up below.
            block.Reset();
            document.FindBlockByKey(Document::BlockKey(blockKey), block);
            currentKey = blockKey;
            haveCurrent = true;
            message += u"Block: ";
            // An unknown block is named by its bare key; a found one shows its nesting level and
            // quoted title, with the key in parentheses.
            if (block.IsNull()) {
                message += blockKey;
            } else {
                message += block->GetNestedLevelAsString(false, true);
                message += u" ";
                message += block->GetTitle(60).SQuote();
                message += u" (";
                message += blockKey;
                message += u")";
            }
            message += u"\r\n";
        }
        Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
        if (!block.IsNull()) {
            const int dot = IndexOf(path, u'.');
            // The definition is looked up by what follows the first dot: the path "A.B" is
            // searched as "B", while "B" without a dot is searched unchanged.
            const Document::String tag = dot < 0 ? path : After(path, dot);
            const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
            // A failed search resets the pointer, so the test below relies on null alone to tell a
            // resolved field from an unresolved one.
            if (!segment.IsNull() && !segment->FindFieldDefByPath(tag, fieldDef, false))
                fieldDef.Reset();
        }
        // Without a definition the whole entry is printed, block key included; with one, the path
        // and its display label.
        if (fieldDef.IsNull()) {
            message += u" - ";
            message += entry;
        } else {
            const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = fieldDef->GetDefinitionSet();
            message += u" - ";
            message += path;
            message += u" - ";
            // The label is asked for in the language of the field's own definition set, or with 0
            // when the field belongs to none.
            message += fieldDef->GetDisplayLabel(set.IsNull() ? 0 : set->GetLanguage());
        }
        message += u"\r\n";
    }
    // Exactly ten entries end without this note; with eleven, the eleventh is left out and the
    // note stands in its place.
    if (entries.Count() > kMaxListedFields) {
        message += u"\r\n";
        message += LoadString(IDS_LIST_TRUNCATED, "IDS_LIST_TRUNCATED");
        message += u"\r\n";
    }
    return message;
}

[[noreturn]] void ThrowFieldListError(const Document& document, const vosk::ArrayT<Document::String>& entries,
                                      unsigned headerID, const char* headerName)
{
    const Document::String format = LoadString(headerID, headerName);
    // The key fills the header's placeholder here, before the field list is appended, so percent
    // signs in titles or labels are never read as format directives.
    const Document::String header = Document::String::_Format(format.c_str(), document.GetKey().GetText());
    const Document::String message = BuildFieldListMessage(document, entries, header);
    // The first entry travels in the error beside the text, unsplit. Reading entries[0] is why an
    // empty array must not be passed.
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(
        new EmptyRequiredFieldsErrorInfo(Textura::StringT<char>(message), entries[0])));
}

} // namespace Private

PersistentDocument::PersistentDocument(bool threadSafe) : Document(threadSafe)
{
    // The last outside reference takes the document out of its pool.
    CallBeforeRelease_();
    // Save only executes this event; the binding is what leads from there to Save_Execute.
    m_SaveEvent.OnExecute.Bind<PersistentDocument, &PersistentDocument::Save_Execute>(this);
}

PersistentDocument::~PersistentDocument() = default;

// Wraps this object in the smart pointer that the document service's calls take, as in
// Save_Execute, Validate and UpdateKey.
PersistentDocumentPtr PersistentDocument::Self()
{
    PersistentDocumentPtr self;
    self.Attach(this, true);
    return self;
}

PersistentDocumentPtrC PersistentDocument::Self() const
{
    PersistentDocumentPtrC self;
    self.Attach(this, true);
    return self;
}

// ---- pool membership --------------------------------------------------------------------

// A document in no pool has nothing to leave and takes no lock. The release takes no
// document lock either, only the pool's: a document's last outside reference may go
// while its pool's lock or a data-log file's lock is held, and those come after the
// documents' locks. The pool hands out references only under its lock, so the
// counts are tested again under it.
void PersistentDocument::DoBeforeRelease_()
{
    // The pool's own references are subtracted, and the count still includes the reference about
    // to go. With one pool reference and a total of 2 the difference is 1, so the last outside
    // holder is leaving; with a total of 3 someone else still holds the document and it stays
    // pooled.
    if (GetPoolCount() == 0 || GetRefCount_() - GetPoolCount() != 1)
        return;
    CheckRemoveFromPool();
}

// Takes the document out of the pool under the pool's lock, after testing the counts a second
// time. Without a session or document service there is no pool lock to take, and the document
// leaves directly.
void PersistentDocument::DoRemoveFromPool()
{
    const Holdwell::AutoPtr<Session> session = GetSession();
    const DocumentServicePtr service =
        session.IsNull() ? DocumentServicePtr() : session->GetDocumentService();
    if (service.IsNull()) {
        RemoveFromPool();
        return;
    }
    // Held to the end of the method, so the test and the removal form one step for other threads
    // that use the pool.
    const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
    // Another thread may have found the document, or taken it out of the pool,
    // since the release's first test.
    if (IsPooled() && GetRefCount_() - GetPoolCount() == 1)
        RemoveFromPool();
}

// Without a session the result is a null pointer, which callers have to expect.
Holdwell::AutoPtr<Actwell::ScriptProcessor> PersistentDocument::GetScriptProcessor()
{
    const Holdwell::AutoPtr<Session> session = GetSession();
    return session.IsNull() ? Holdwell::AutoPtr<Actwell::ScriptProcessor>() : session->GetScriptProcessor();
}

// ---- saving, validation, reloading ------------------------------------------------------

void PersistentDocument::Save(Markwell::XMLEncoding encoding)
{
    // A save reads the document and its root block here and there.
    Private::FetchAhead(this);
    if (const Block* root = RootBlock_())
        Private::FetchAhead(root);
    // The encoding rides on the event because Save_Execute receives nothing but the lock event; it
    // has to be set before Execute runs.
    m_SaveEvent.m_Encoding = encoding;
    m_SaveEvent.Execute(true);
}

// The handler behind Save: it passes the document and the encoding left on the event to the
// document service. A session is required here, since its pointer is used untested.
void PersistentDocument::Save_Execute(const ZEPT::LockEvent* lock)
{
    const auto* pSaveLock = dynamic_cast<const SaveLockEvent*>(lock);
    // One comparison rejects both a lock event of another type, for which the cast gives null, and
    // a SaveLockEvent belonging to another document. Past this point the pointer can be
    // dereferenced.
    if (pSaveLock != &m_SaveEvent)
        Faulter::ThrowAssertException("pSaveLock != NULL", kFile, __LINE__);
    GetSession()->GetDocumentService()->SaveDocument(Self(), pSaveLock->m_Encoding);
}

// Goes through the document service, whereas SafeValidate runs Validate_ directly.
void PersistentDocument::Validate()
{
    GetSession()->GetDocumentService()->ValidateDocument(Self());
}

// With m_bCheckBeforeSave off nothing at all is tested, not even for a root block. Otherwise the
// root block's own validation comes first, and an exception from it means the empty required
// fields are never collected.
void PersistentDocument::Validate_()
{
    if (!m_bCheckBeforeSave)
        return;
    if (!HasRootBlock())
        Faulter::ThrowException("Invalid document. Document does not have root block.");
    const BlockPtr root = GetRootBlock();
    root->Validate();
    vosk::ArrayT<String> entries;
    root->CollectEmptyRequiredFields(entries);
    if (!entries.IsEmpty())
        Private::ThrowFieldListError(*this, entries, Private::IDS_INCOMPLETE_DOCUMENT,
                                     "IDS_INCOMPLETE_DOCUMENT");
}

// Runs the checks of Validate_ even when the document has them switched off, and reports through
// the error argument. The flag is turned on for the call and then given back its former value, so
// a document that skips checks goes on skipping them.
void PersistentDocument::SafeValidate(Faulter::ExceptionInfoPtr& error)
{
    // A functor is needed because SafeExecute_ takes an object to call; it keeps a plain pointer
    // to the document and lives only on this method's stack.
    struct Call final : zunt::IFunctor
    {
        PersistentDocument* document;
        void Invoke(void*) const override { document->Validate_(); }
    } call;
    call.document = this;
    const bool check = m_bCheckBeforeSave;
    m_bCheckBeforeSave = true;
    // Cleared beforehand so that an error left from an earlier call cannot be taken for the result
    // of this one.
    error.Reset();
    Faulter::SafeExecute_(&call, nullptr, error);
    m_bCheckBeforeSave = check;
}

void PersistentDocument::CollectIndexUncheckedFields(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                                     vosk::InserterT_<const String&> paths) const
{
    // Emptied before the root block is tested, so a document without one yields no paths rather
    // than the caller's old ones.
    paths.Empty();
    if (HasRootBlock())
        GetRootBlock()->CollectIndexUncheckedFields(index, paths);
}

// Passes silently when no path is collected, and so also for a document without a root block.
// Otherwise it raises the same kind of error as Validate_, under the header for wrong descriptors.
void PersistentDocument::CheckFieldsAgainstIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index) const
{
    vosk::ArrayT<String> entries;
    CollectIndexUncheckedFields(index,
                                vosk::InserterT_<const String&>(vosk::ArrayInserterT<String>(&entries)));
    if (!entries.IsEmpty())
        Private::ThrowFieldListError(*this, entries, Private::IDS_WRONG_DESCRIPTORS, "IDS_WRONG_DESCRIPTORS");
}

// Without a session, or before logon, the answer is read-only. Otherwise it is the reverse of the
// session's save permission for this key, the document's new state and the client user.
bool PersistentDocument::GetEffectiveReadOnlyFromDatabase() const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull() || !session->IsLoggedOn())
        return true;
    return !session->CanSaveDocument(GetKey(), IsNew(), session->GetClientUserID());
}

// Under the document's lock from the start: the update bracket takes the
// broadcasters' locks, which come after the document's everywhere else.
bool PersistentDocument::Reload()
{
    // Declared before the scope object and so destroyed after it: EndUpdate still runs under this
    // lock, on an exception too.
    const WriteLock lock(this, kFile, __LINE__);
    // A new document is left as it is, and the result tells the caller that no reload took place.
    if (IsNew())
        return false;
    // Copied before SetClearState, because the load below still needs the key after the content
    // has been cleared.
    const DocKey key = GetKey();
    // Nothing may enter the pool while the content is exchanged; the update bracket
    // announces the reload as one change. Both end whatever happens.
    struct Scope
    {
        // Remembers the flag's earlier value instead of assuming true, so a document that was
        // already barred from the pool remains barred afterwards.
        explicit Scope(PersistentDocument& document)
            : m_Document(document), m_bMayAdd(document.m_bMayAddToDocumentPool)
        {
            // While this is false, UpdateKey takes its first branch and only the base class
            // changes the key, without touching the pool.
            m_Document.m_bMayAddToDocumentPool = false;
            m_Document.BeginUpdate();
        }
        ~Scope()
        {
            m_Document.EndUpdate();
            m_Document.m_bMayAddToDocumentPool = m_bMayAdd;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        PersistentDocument& m_Document;
        const bool m_bMayAdd;
    } scope(*this);
    const Holdwell::RefDataPtr<StringArray> messages(new StringArray);
    SetClearState();
    // The change is announced only when the load succeeds, and still inside the update bracket.
    if (LoadByKey(GetDocumentDef(), key, messages))
        Changed(true);
    return true;
}

// ---- blocks and keys ---------------------------------------------------------------------

BlockPtr PersistentDocument::CreateBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place)
{
    // The base class builds the block; what follows only stamps it. While automatic stamping is
    // locked, the block goes back exactly as the base class made it.
    const BlockPtr block = Document::CreateBlock(blockDef, place);
    if (IsAutoSetBlockCreatorLocked())
        return block;
    // Read once, so that a new block's creation and change dates are equal.
    const Chronel::DateTime now = GetCurrentDateTime();
    block->SetCreationDate(now);
    block->SetChangeDate(now);
    const Holdwell::AutoPtr<Session> session = GetSession();
    // Without a session the block keeps its two dates but gets no creator, changer or owner from
    // here.
    if (session.IsNull())
        return block;
    const KelmarUser::UserID user = session->GetClientUserID();
    block->SetCreatorID(user);
    block->SetChangerID(user);
    const KelmarUser::UserServicePtrC users(session->GetService<KelmarUser::IUserService>());
    // Creator and changer are the client user, but the owner is whoever GetRepresentedUser gives
    // for that user, so the ids may differ.
    block->SetOwnerID(KelmarUser::GetRepresentedUser(users, user), false);
    return block;
}

// A handler set on the session takes precedence, and its key is returned as it stands, even if
// empty; the key generator is then not asked. Without a session the key is empty, so callers must
// be ready for that.
Document::BlockKey PersistentDocument::GenerateKey(const BlockDefPtrC& blockDef) const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return BlockKey();
    if (!session->m_OnGenerateKey.IsEmpty()) {
        BlockKey key;
        session->m_OnGenerateKey(blockDef, key);
        return key;
    }
    return KeyGenerator(session)->GenerateKey(blockDef->GetSegmentID());
}

// Gives back the keys listed as created by this document, whether or not the document is new. The
// session must exist, as KeyGenerator uses it untested.
void PersistentDocument::ReturnCreatedDocumentKeys() const
{
    const Holdwell::CoPtr<IKeyGenerator> generator = KeyGenerator(GetSession());
    for (auto it = GetCreatedBlockKeys(); !it.AtEnd(); it.Next())
        generator->ReturnKey(BlockKey(it.c_At()));
}

// Does nothing unless the document is new; then the key of every block goes back, not only the
// root block's.
void PersistentDocument::ReturnNewDocumentKey() const
{
    if (!IsNew())
        return;
    const Holdwell::CoPtr<IKeyGenerator> generator = KeyGenerator(GetSession());
    for (int i = 0; i < GetBlockCount(); ++i)
        generator->ReturnKey(GetBlock(i)->GetKey());
}

// ---- look-ups and selections --------------------------------------------------------------

bool PersistentDocument::GetLookupArray(const FieldPtrC& field, unsigned long language,
                                        StringArray& displayTexts, StringArray& keys) const
{
    // The list source's filter, its field references resolved against the field's block.
    const Holdwell::CoPtrC<Askwell::SQLQuery> filter = ListSource_FilterParser(field).Run(String());
    // The other overload does the query, given the field's plain value and definition together
    // with the resolved filter.
    return GetLookupArray(field->GetPlainValue(), field->GetFieldDef(), language, displayTexts, keys,
                          Holdwell::CoPtrC<Askwell::IQuery>(filter));
}

bool PersistentDocument::GetLookupArray(const String& fieldName,
                                        const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                                        unsigned long language, StringArray& displayTexts, StringArray& keys,
                                        const Holdwell::CoPtrC<Askwell::IQuery>& query) const
{
    return GetSession()->GetQueryService()->GetLookupArray(fieldName, fieldDef, language, displayTexts, keys,
                                                           query);
}

// Unlike the array look-up, this passes no filter from the list source.
bool PersistentDocument::GetLookupValue(const FieldPtrC& field, unsigned long language, String& value) const
{
    return GetLookupValue(field->GetPlainValue(), field->GetFieldDef(), language, value);
}

bool PersistentDocument::GetLookupValue(const String& fieldName,
                                        const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                                        unsigned long language, String& value) const
{
    return GetSession()->GetQueryService()->GetLookupValue(fieldName, fieldDef, language, value);
}

namespace {

// The statement's ":field:" references become parameters of the block's values; a
// reference to a field the block lacks selects nothing, and the query service is not
// asked then.
Holdwell::CoPtrC<Askwell::IQuery> PrepareBlockStatement(const QueryService& service, const BlockPtrC& block,
                                                        const Document::String& sql)
{
    Holdwell::CoPtr<Askwell::SQLQuery> query;
    // A null result means "select nothing" to both callers, which then leave their outputs empty.
    // A parse that reports success but yields no query is an assertion failure instead.
    if (!service.ParseStatement(block, sql, query, false))
        return Holdwell::CoPtrC<Askwell::IQuery>();
    if (query.IsNull())
        Faulter::ThrowAssertException("!pQuery.IsEmpty()", kFile, __LINE__);
    return Holdwell::CoPtrC<Askwell::IQuery>(query);
}

} // namespace

void PersistentDocument::SelectColumnValues(const BlockPtrC& block, const String& sql,
                                            StringArray& values) const
{
    // Cleared before the arguments are tested, so each early return leaves an empty result and not
    // the values of a previous call.
    values.RemoveAll();
    if (block.IsNull() || sql.IsEmpty())
        return;
    const QueryServicePtr service = GetSession()->GetQueryService();
    const Holdwell::CoPtrC<Askwell::IQuery> query = PrepareBlockStatement(*service, block, sql);
    if (!query.IsNull())
        service->SelectColumnValues(query, values);
}

void PersistentDocument::SelectSQL(const BlockPtrC& block, const String& sql, vosk::Array2T<String>& rows,
                                   StringArray& columns) const
{
    // Rows and columns are both emptied first, for the same reason as in SelectColumnValues.
    rows.Clear();
    columns.RemoveAll();
    if (block.IsNull() || sql.IsEmpty())
        return;
    const QueryServicePtr service = GetSession()->GetQueryService();
    const Holdwell::CoPtrC<Askwell::IQuery> query = PrepareBlockStatement(*service, block, sql);
    if (!query.IsNull())
        service->SelectSQL(query, rows, columns);
}

// ---- key changes and scripts --------------------------------------------------------------

// The document's lock before the pool's, the order of every other path that holds
// both (a save, a release that leaves the pool).
void PersistentDocument::UpdateKey()
{
    // A document that may not enter the pool needs neither lock: the base class changes its key
    // and the pool is not consulted.
    if (!m_bMayAddToDocumentPool) {
        Document::UpdateKey();
        return;
    }
    const WriteLock documentLock(this, kFile, __LINE__);
    const DocKey oldKey = GetKey();
    // The key is derived from the document's content and compared with the one it goes by now;
    // when they agree, its place in the pool is already right.
    const DocKey newKey = GetKeyFromDocument();
    if (oldKey == newKey)
        return;
    const Holdwell::AutoPtr<Session> session = GetSession();
    const DocumentServicePtr service =
        session.IsNull() ? DocumentServicePtr() : session->GetDocumentService();
    if (service.IsNull()) {
        Document::UpdateKey();
        return;
    }
    const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
    // Leaving comes before Document::UpdateKey because the pool entry is found by the old key. A
    // document whose old key is empty has no such entry and skips the step.
    if (!oldKey.IsEmpty()) {
        // Only this document leaves: another one pooled under the old key stays.
        PersistentDocumentPtr pooled;
        if (service->FindDocumentInPool(oldKey, pooled) && pooled.Get() == this) {
            pooled.Reset();
            service->RemoveDocumentFromPool(oldKey);
            service->RemoveDocumentFromPoolReferencedObjects(oldKey);
        }
        UnRegisterScriptAssoc();
    }
    Document::UpdateKey();
    if (newKey.IsEmpty())
        return;
    PersistentDocumentPtr other;
    // Finding this very document is no conflict; only a different one under the new key raises the
    // error. For a change from key A to key B, A has been given up by now and B must be free or
    // already this document's.
    if (service->FindDocumentInPool(newKey, other) && other.Get() != this)
        Faulter::ThrowException(u"A document with key %s is already open.", newKey.GetText().SQuote());
    other.Reset();
    service->AddDocumentToPool(Self());
}

// Covers the root block's associations as well as the document's own; UpdateKey calls it whenever
// a non-empty key is given up.
void PersistentDocument::UnRegisterScriptAssoc()
{
    if (HasRootBlock())
        GetRootBlock()->UnRegisterScriptAssoc();
    // The qualified name selects the base class's version; without it the method would call itself
    // without end.
    Actwell::ScriptAssocSource::UnRegisterScriptAssoc();
}

// Both tests come before the base class copies anything, so a null source or one that is not a
// persistent document leaves this document unchanged.
void PersistentDocument::DoUnsafeCopy(Document* source)
{
    if (source == nullptr)
        Faulter::ThrowAssertException("pSourceDocument != NULL", kFile, __LINE__);
    if (source->AsPersistentDocument() == nullptr)
        Faulter::ThrowException("Attempt to copy document of inappropriate type.");
    Document::DoUnsafeCopy(source);
}

// Holds off the stamping in CreateBlock; pair it with UnLockAutoSetBlockCreator, or later blocks
// go on without dates and user ids.
void PersistentDocument::LockAutoSetBlockCreator()
{
    m_AutoSetBlockCreatorLock.Lock();
}

void PersistentDocument::UnLockAutoSetBlockCreator()
{
    m_AutoSetBlockCreatorLock.UnLock();
}

Document::String PersistentDocument::GetDisplayLabel_(const BlockPtrC& block, unsigned long language,
                                                      int maxLength, DocumentProxyCache* cache) const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return Document::GetDisplayLabel_(block, language, maxLength, cache);
    // A null block stands for the root block here, while the base class, used when there is no
    // session, receives the block as it was passed.
    return session->GetDisplayLabel(block.IsNull() ? GetRootBlock() : block, language, maxLength, cache);
}

} // namespace KelmarDoc
