/*
 * Sets the lock state of all documents in a key range to free or locked with one UPDATE, and logs
 * the documents that are refused or need no change. The base class supplies what such a processor
 * needs: range conditions, table and label lookup, write rights, open documents and log lines.
 * ProcessKeyRange collects the open documents, narrows the filter to writable rows, runs the
 * reporting selections and then the update in one transaction. The selections must come first,
 * since the update changes the states they test. The selections and the update share
 * m_OpenDocuments and the same range conditions.
 */
#include "history/kelmardb_documentlockstateprocessor_statement.h"
#include "session/kelmardb_resources.h"

#include <kelmardb_batchprocessors.h>
#include <kelmardb_clientrowrights.h>

#include <kelmardoc_clock.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_session.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryInterfaces.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_EnumTypeDef.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>

#include <string>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;
using Private::LoadStringW;

constexpr const char* kFile = "source\\kelmardb_documentlockstateprocessor";

// A null filter and an empty one both mean "no condition", so AppendRangeConditions_ never writes
// an empty pair of parentheses.
bool HasCondition(const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    return !filter.IsNull() && !filter->IsEmpty();
}

String Decimal(int value)
{
    return String(std::to_string(value).c_str());
}

// Which documents a selection takes with respect to the open documents.
enum OpenDocumentsMode
{
    // The open documents play no part, as for rows that are already in the target state.
    odAllDocuments,
    odConsiderOnlyOpenedDocuments,
    odSkipOpenedDocuments,
};

class DocumentLockStateProcessor : public KeyRangeProcessorBase
{
public:
    // kFile goes to the base class so that assertions raised in the shared code name this source.
    DocumentLockStateProcessor(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                               KelmarDoc::EnumLockState state, bool logChangedDocuments)
        : KeyRangeProcessorBase(std::move(environment), logChangedDocuments, kFile), m_LockState(state),
          m_TimeStamp(KelmarDoc::GetCurrentDateTime())
    {}

    void ProcessKeyRange(const KelmarDoc::KeyRange& range,
                         const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    String Name_(KelmarDoc::EnumLockState state) const
    {
        // The second text is what the assertion reports when the enum type is not defined.
        return GetEnumLabel_(u"LockState", "bFindEnumTypeDocumentState", state);
    }
    // The documents of the range in the state of `condition`, each reported with
    // `message` when `report` is set; returns the number of rows.
    int Select_(const String& message, const KelmarDoc::KeyRange& range,
                const Holdwell::CoPtrC<Askwell::IFilter>& filter, OpenDocumentsMode mode,
                const String& condition, const String& sessionCondition, bool report);
    // `ownLocksOnly`: the locks another user holds stay.
    void Update_(const KelmarDoc::KeyRange& range, const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                 KelmarDoc::EnumLockState other, const String& owner, bool ownLocksOnly);

    KelmarDoc::EnumLockState m_LockState;
    // Taken once at construction, so the rows of every range this processor handles get the same
    // CHDATE, and a lock's LOCKDATE equals it.
    Chronel::DateTime m_TimeStamp;
};

} // namespace
} // namespace KelmarDB

// Gives the class an ID of its own, by which QueryInterface_ can answer for the class itself. The
// macro stands outside the namespaces, which are closed above and opened again below for it.
PLATFORM_DEFINE_UUID(KelmarDB::DocumentLockStateProcessor, 0x9E2B6C41, 0x5F07, 0x4D83, 0xB1, 0x6A, 0x0C, 0x38,
                     0xE7, 0x5D, 0x21, 0xF4);

namespace KelmarDB {

// ---- the shared part -------------------------------------------------------------------------

KeyRangeProcessorBase::KeyRangeProcessorBase(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                             bool logChanged, const char* file)
    : m_pEnv(std::move(environment)), m_bLogChangedDocuments(logChanged), m_pFile(file)
{
    // The other methods use m_pEnv without a test, so a missing environment is reported here.
    Check_(!m_pEnv.IsNull(), "!m_pEnv.IsEmpty()", __LINE__);
}

KeyRangeProcessorBase::~KeyRangeProcessorBase() = default;

void KeyRangeProcessorBase::Check_(bool condition, const char* text, int line) const
{
    // The reported file is the one the derived class passed in, while the line comes from the
    // place of the call.
    if (!condition)
        Faulter::ThrowAssertException(text, m_pFile, line);
}

void KeyRangeProcessorBase::DoWriteToLog(const String& line) const
{
    // Without a listener the line is dropped; the counters are kept by the callers and do not
    // depend on it.
    if (!m_WriteToLog.IsEmpty())
        m_WriteToLog(this, line);
}

KeyRangeProcessorBase::String KeyRangeProcessorBase::DocumentLine(const DocKey& key, const String& message)
{
    String quoted;
    const String text = key.GetText();
    // Quotes inside the key are doubled, as in an SQL literal, so the closing quote stays
    // recognisable. The key A'1 gives 'A''1', then two tabs and the message.
    for (int i = 0; i < text.Length(); ++i) {
        quoted += text[i];
        if (text[i] == u'\'')
            quoted += u'\'';
    }
    return u"'" + quoted + u"'\t\t" + message;
}

void KeyRangeProcessorBase::CheckRange_(const KelmarDoc::KeyRange& keyRange) const
{
    Check_(!keyRange.IsEmpty(), "!keyRange.IsEmpty()", __LINE__);
}

KeyRangeProcessorBase::String KeyRangeProcessorBase::Message_(unsigned text, const char* textName, bool error,
                                                              const String& from, const String& to)
{
    const String prefix = error
                              ? LoadStringW(Private::IDS_ERROR_PREFIX_LOGMSG, "IDS_ERROR_PREFIX_LOGMSG")
                              : LoadStringW(Private::IDS_WARNING_PREFIX_LOGMSG, "IDS_WARNING_PREFIX_LOGMSG");
    String message;
    // The loaded text must take three strings in this order: the prefix, the old state and the new
    // state.
    message.Format(LoadStringW(text, textName).c_str(), prefix.c_str(), from.c_str(), to.c_str());
    return message;
}

void KeyRangeProcessorBase::CollectOpenDocuments_(const KelmarDoc::KeyRange& range)
{
    // Without a listener nobody reports open documents, so no document is refused for being open.
    if (m_BeforeRange.IsEmpty())
        return;
    // The documents of the previous range are removed first, as the listener only adds to the set.
    m_OpenDocuments.RemoveAll();
    vosk::HashTableInserterT<DocKey, vosk::HashTableTraits_Default<DocKey>> inserter(&m_OpenDocuments);
    m_BeforeRange(this, range, inserter);
}

Holdwell::CoPtr<Tablora::IConnection> KeyRangeProcessorBase::GetConnection_() const
{
    return m_pEnv->GetService<Tablora::IConnectionProvider>()->GetConnection();
}

KeyRangeProcessorBase::String KeyRangeProcessorBase::GetClientUserID_() const
{
    return m_pEnv->GetService<KelmarUser::IClientAgent>()->GetClientUserID().Get();
}

KeyRangeProcessorBase::String KeyRangeProcessorBase::GetTable_(const KelmarDoc::KeyRange& range) const
{
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> pDef = m_pEnv->FindService<KelmarDef::IDefinitionSet>();
    Check_(!pDef.IsNull(), "!pDef.IsEmpty()", __LINE__);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> pDocumentDef;
    // The document type follows from the type of the lower key, so a range is expected to lie
    // within one type.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(pDef)->FindDocumentDef(range.GetMinKey().GetType(),
                                                                       pDocumentDef);
    Check_(!pDocumentDef.IsNull(), "!pDocumentDef.IsEmpty()", __LINE__);
    return pDocumentDef->GetSqlDest();
}

KeyRangeProcessorBase::String KeyRangeProcessorBase::GetEnumLabel_(const char16_t* type,
                                                                   const char* missingType, int value) const
{
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> pDef = m_pEnv->FindService<KelmarDef::IDefinitionSet>();
    Check_(!pDef.IsNull(), "!pDef.IsEmpty()", __LINE__);
    KelmarDef::EnumTypeDefPtrC enumType;
    // The type name is looked up in the definitions of the logged-on environment; `missingType`
    // becomes the assertion text if it is absent.
    Check_(pDef->FindEnumTypeDef(type, enumType), missingType, __LINE__);
    return enumType->GetDisplayLabel(pDef->GetLanguage(), value);
}

RangeStatement KeyRangeProcessorBase::SelectionStart_(const KelmarDoc::KeyRange& range,
                                                      const Holdwell::CoPtrC<Askwell::IFilter>& filter) const
{
    // The range is tested before GetTable_ reads its lower key.
    CheckRange_(range);
    // The statement ends in a complete condition, so callers can append further ones that begin
    // with AND.
    RangeStatement statement(u"SELECT DOCKEY FROM {" + GetTable_(range) + u"} WHERE ");
    AppendRangeConditions_(statement, range, filter);
    return statement;
}

Holdwell::CoPtrC<Askwell::IFilter>
KeyRangeProcessorBase::WritableOnly_(const KelmarDoc::KeyRange& range,
                                     const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    // A null filter means that the rights put no limit on the rows of this table. The caller's
    // filter is then used as it is.
    const Holdwell::CoPtrC<Askwell::IFilter> writable =
        ClientRowsFilter(m_pEnv.Get(), GetTable_(range), KelmarDoc::arWrite);
    // IsBound_ in ProcessKeyRange depends on this, so it may be asked only after this method has
    // run for the range.
    m_bBound = !writable.IsNull();
    if (!m_bBound)
        return filter;
    // Selects the documents that the caller's filter takes but the rights do not, so each can be
    // reported. Without this step they would vanish from the result without a word.
    RangeStatement refused = SelectionStart_(range, filter);
    refused.Append(u" AND NOT (");
    refused.AppendFilter(*writable);
    refused.Append(u")");
    const KelmarUser::UserID user(GetClientUserID_());
    const String prefix = LoadStringW(Private::IDS_ERROR_PREFIX_LOGMSG, "IDS_ERROR_PREFIX_LOGMSG") + u": ";
    m_nProblematic += refused.ForEachKey(GetConnection_(), [&](const DocKey& key) {
        // The document requests' own check gives the text of the refusal.
        KelmarSecurity::AccessInfo access;
        // Called for the reason it leaves in `access`; the decision to refuse has already been
        // made by the filter.
        KelmarSecurity::CanSaveDocument(m_pEnv.Get(), key, false, user, &access);
        DoWriteToLog(DocumentLine(key, prefix + access.GetReason()));
        ++m_nProcessed;
    });
    // From here on the refused rows are outside the filter, so the later selections do not count
    // them again and the update does not touch them.
    return Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(writable, filter));
}

void KeyRangeProcessorBase::AppendRangeConditions_(RangeStatement& statement,
                                                   const KelmarDoc::KeyRange& range,
                                                   const Holdwell::CoPtrC<Askwell::IFilter>& filter) const
{
    const Holdwell::CoPtrC<Askwell::IFilter> pKeyRangeFilter = range.CreateRangeFilter(false);
    // Without a range condition the statement would no longer be limited to the range, and Update_
    // uses this same text.
    Check_(!pKeyRangeFilter->IsEmpty(), "!pKeyRangeFilter->IsEmpty()", __LINE__);
    statement.AppendFilter(*pKeyRangeFilter);
    if (HasCondition(filter)) {
        // The parentheses keep an OR inside the filter from widening the selection: "range AND a
        // OR b" would also take rows outside the range that satisfy b.
        statement.Append(u" AND (");
        statement.AppendFilter(*filter);
        statement.Append(u")");
    }
}

// ---- the lock-state processor ----------------------------------------------------------------

namespace {

// Locking as user U1: free rows become locked, rows already locked by U1 are logged as
// unnecessary, rows locked by U2 are refused. Freeing: locked rows become free, free ones are
// logged as unnecessary, and if the rights bind U1, the locks of U2 are refused. In both
// directions, open documents that would have to change are refused.
void DocumentLockStateProcessor::ProcessKeyRange(const KelmarDoc::KeyRange& keyRange,
                                                 const Holdwell::CoPtrC<Askwell::IFilter>& extraFilter)
{
    CheckRange_(keyRange);
    // Only two states can be a target. The choice of `other` below rests on that, as it treats
    // whatever is not free as locked.
    if (m_LockState != KelmarDoc::lsFree)
        FAULTER_ASSERT(m_LockState == KelmarDoc::lsNoReadWrite, kFile, __LINE__);
    const KelmarDoc::EnumLockState target = m_LockState;
    const KelmarDoc::EnumLockState other =
        target == KelmarDoc::lsFree ? KelmarDoc::lsNoReadWrite : KelmarDoc::lsFree;
    const bool locking = target == KelmarDoc::lsNoReadWrite;
    // LOCKSESSIONID holds the ID of the user who has the lock, not that of a session. The blank
    // stands for "nobody".
    const String owner = locking ? GetClientUserID_() : String(u" ");
    // The listener runs before the transaction is opened, so the time it takes does not lengthen
    // the transaction.
    CollectOpenDocuments_(keyRange);

    Tablora::Transaction transaction(GetConnection_(), true);
    // This call also sets what IsBound_ returns, so it must come before ownLocksOnly is worked
    // out.
    const Holdwell::CoPtrC<Askwell::IFilter> filter = WritableOnly_(keyRange, extraFilter);
    const String inTarget = u" AND LOCKSTATE=" + Decimal(target);
    const String inOther = u" AND LOCKSTATE=" + Decimal(other);
    const String targetName = Name_(target);
    const String otherName = Name_(other);
    // A client the document rights bind frees its own locks only: another user's
    // lock is that user's, as a lock of one document is.
    const bool ownLocksOnly = !locking && IsBound_();
    // Keeps the locks of others out of passes 2 and 3. They are reported by a selection of their
    // own, so an open document locked by another user is counted once, not twice.
    const String own = ownLocksOnly ? String(u" AND LOCKSESSIONID=?") : String();

    // Pass 1: already in the target state. A lock that another user holds is not
    // the current user's to take over: it is refused, not skipped.
    const String unnecessary = Message_(Private::IDS_UNNECESSARY_STATE_CHANGE, "IDS_UNNECESSARY_STATE_CHANGE",
                                        false, targetName, targetName);
    if (locking) {
        // The return values add up to the number of documents left as they were. The pass for the
        // documents to be changed is not added.
        m_nProblematic +=
            Select_(unnecessary, keyRange, filter, odAllDocuments, inTarget, u" AND LOCKSESSIONID=?", true);
        m_nProblematic += Select_(Message_(Private::IDS_FAIL_TO_CHANGE_STATE, "IDS_FAIL_TO_CHANGE_STATE",
                                           true, targetName, targetName),
                                  keyRange, filter, odAllDocuments, inTarget, u" AND LOCKSESSIONID<>?", true);
    } else {
        m_nProblematic += Select_(unnecessary, keyRange, filter, odAllDocuments, inTarget, String(), true);
    }
    const String refusedChange =
        Message_(Private::IDS_FAIL_TO_CHANGE_STATE, "IDS_FAIL_TO_CHANGE_STATE", true, otherName, targetName);
    if (ownLocksOnly)
        m_nProblematic +=
            Select_(refusedChange, keyRange, filter, odAllDocuments, inOther, u" AND LOCKSESSIONID<>?", true);
    // Pass 2: open, and therefore refused.
    m_nProblematic +=
        Select_(refusedChange, keyRange, filter, odConsiderOnlyOpenedDocuments, inOther, own, true);
    // Pass 3: to be changed.
    Select_(otherName + u"->" + targetName, keyRange, filter, odSkipOpenedDocuments, inOther, own,
            m_bLogChangedDocuments);

    // Runs after all selections: once the states are changed, the rows just locked or freed would
    // show up as already in the target state.
    Update_(keyRange, filter, other, owner, ownLocksOnly);
    // The cached lock data is discarded only after the commit, so whatever reads it again finds
    // the new states.
    transaction.Commit();

    // The lock records cached in memory are read again from the store.
    m_pEnv->GetService<KelmarDoc::ISession>()->GetDocumentService()->DiscardLockData();
}

int DocumentLockStateProcessor::Select_(const String& message, const KelmarDoc::KeyRange& range,
                                        const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                        OpenDocumentsMode mode, const String& condition,
                                        const String& sessionCondition, bool report)
{
    RangeStatement statement = SelectionStart_(range, filter);
    statement.Append(condition);
    // The user is bound only when there is a condition with a question mark to take it.
    if (!sessionCondition.IsEmpty())
        statement.Append(sessionCondition, u"LOCKSESSIONID", Askwell::QueryValue(GetClientUserID_()));
    if (mode != odAllDocuments) {
        // With no open documents, the selection of open ones is empty without a query, and the
        // selection that skips them needs no further condition.
        if (m_OpenDocuments.IsEmpty()) {
            if (mode == odConsiderOnlyOpenedDocuments)
                return 0;
        } else {
            statement.AppendKeyGroup(mode == odConsiderOnlyOpenedDocuments ? u" AND" : u" AND NOT",
                                     m_OpenDocuments, u"DocKey", 0);
        }
    }
    return statement.ForEachKey(GetConnection_(), [&](const DocKey& key) {
        if (report)
            DoWriteToLog(DocumentLine(key, message));
        // Counts each row, reported or not, so the total does not depend on
        // m_bLogChangedDocuments.
        ++m_nProcessed;
    });
}

void DocumentLockStateProcessor::Update_(const KelmarDoc::KeyRange& range,
                                         const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                         KelmarDoc::EnumLockState other, const String& owner,
                                         bool ownLocksOnly)
{
    // The name comes from the document type, and the optional columns below are looked up in the
    // same table, since one type's table may have them and another's not.
    const String table = GetTable_(range);
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetConnection_();
    const Holdwell::CoPtr<Tablora::ITableDefs> defs = connection->GetTableDefs();
    const bool changer = defs->ColumnExists(table, u"CHANGERID");
    const bool locking = m_LockState == KelmarDoc::lsNoReadWrite;
    // Each piece of text is followed by the value for its question mark, so text and values stay
    // in step when optional columns are left out. A new piece has to keep this pairing.
    RangeStatement statement(u"UPDATE  {" + table + u"} SET LOCKSTATE=?, LOCKSESSIONID=?");
    statement.Bind(u"LOCKSTATE", Askwell::QueryValue(static_cast<int>(m_LockState)));
    statement.Bind(u"LOCKSESSIONID", Askwell::QueryValue(owner));
    // LOCKDATE is one of the master table's optional columns, as CHANGERID is.
    if (defs->ColumnExists(table, u"LOCKDATE"))
        statement.Append(u", LOCKDATE=?", u"LOCKDATE",
                         Askwell::QueryValue(locking ? m_TimeStamp : Chronel::DateTime()));
    // CHDATE is written without a column test, so the table must have it. Freeing a document
    // counts as a change as well as locking it.
    statement.Append(u", CHDATE=?", u"CHDATE", Askwell::QueryValue(m_TimeStamp));
    if (changer)
        statement.Append(u", CHANGERID=?", u"CHANGERID", Askwell::QueryValue(GetClientUserID_()));
    statement.Append(u" WHERE ");
    // The same conditions as in the selections, so the update stays within the range and the
    // filter that were reported on.
    AppendRangeConditions_(statement, range, filter);
    if (locking) {
        // Only free documents are locked: another user's lock stays that user's.
        statement.Append(u" AND LOCKSTATE=?", u"LOCKDATE1", Askwell::QueryValue(static_cast<int>(other)));
    } else {
        // A freed row whose LOCKSESSIONID is not the blank gets the blank as well.
        statement.Append(u" AND (LOCKSTATE=?", u"LOCKDATE1", Askwell::QueryValue(static_cast<int>(other)));
        // The bind names LOCKDATE1 to LOCKDATE3 carry lock states, not dates.
        statement.Append(u" OR (LOCKSTATE=?", u"LOCKDATE2",
                         Askwell::QueryValue(static_cast<int>(m_LockState)));
        // The outer parenthesis opened above ends here, so the conditions that follow apply to
        // both alternatives.
        statement.Append(u" AND LOCKSESSIONID<>?))", u"LOCKSESSIONID1", Askwell::QueryValue(owner));
        if (ownLocksOnly) {
            // Trace for user U1: a row locked by U2 passes the first group, since it is locked,
            // but fails here, as it is neither free nor owned by U1. A row locked by U1 passes
            // both. A free row that still names an owner passes both too and gets the blank.
            statement.Append(u" AND (LOCKSTATE=?", u"LOCKDATE3",
                             Askwell::QueryValue(static_cast<int>(KelmarDoc::lsFree)));
            statement.Append(u" OR LOCKSESSIONID=?)", u"LOCKSESSIONID2",
                             Askwell::QueryValue(GetClientUserID_()));
        }
    }
    // Leaves out the documents that pass 2 refused, in the same way as pass 3 does, so no open
    // document changes its state behind its user.
    if (!m_OpenDocuments.IsEmpty())
        statement.AppendKeyGroup(u" AND NOT", m_OpenDocuments, u"SkipDocKey", 1);
    // Runs on the connection of the transaction opened in ProcessKeyRange, so nothing is final
    // until the commit there.
    statement.Execute(connection);
}

HRESULT DocumentLockStateProcessor::QueryInterface_(REFIID iid, void** object)
{
    // The out pointer is cleared when neither interface matches, so a caller never keeps an old
    // value after E_NOINTERFACE.
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, this, object) ||
        Holdwell::AnswerInterface<DocumentLockStateProcessor>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace

Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
CreateDocumentLockStateProcessor(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                 KelmarDoc::EnumLockState state, bool logChangedDocuments)
{
    // The cast fixes the base through which the IUnknown pointer is reached; the last line then
    // turns it into the interface that callers use.
    const Holdwell::CoPtr<IUnknown> processor(
        static_cast<KelmarDoc::IKeyRangeProcessor*>(new Holdwell::UnknownImplT<DocumentLockStateProcessor>(
            std::move(environment), state, logChangedDocuments)));
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(processor);
}

} // namespace KelmarDB
