// The services through which a session reaches its store. Every back end (SQL store,
// file store, network client, server) implements them; the session hands them out
// from its getters as counted pointers. Each has Holdwell::RefObjectBase as virtual
// base and no reference count of its own: the implementing class supplies it. The
// operations are listed in slot order, which every implementation keeps.
//
// Beside them: the key generator, which the session's environment offers by
// interface id instead of a getter, and the user interface through which a
// connection service asks for a logon.
#pragma once

#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_documentsession.h>
#include <kelmardoc_enums.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <platform/com.h>

namespace Askwell {
struct IFilter;
struct IQuery;
class SQLQuery;
} // namespace Askwell
namespace KelmarDef {
class FieldDef;
struct IDocumentDef;
} // namespace KelmarDef

namespace KelmarDoc {

class Block;
class PersistentDocument;
class Session;

// The logon state of a session.
class ConnectionService : public virtual Holdwell::RefObjectBase
{
public:
    // Raises the back end's error when the session is not logged on.
    virtual void CheckIsLoggedOn() const = 0;
    // Setting the current value again does nothing.
    virtual void EnableLogging(bool enable) = 0;
    // The definition the session was configured or logged on with.
    virtual ConnectionDef GetConnDef() const = 0;
    virtual bool GetLoggingEnabled() const = 0;
    virtual bool IsLoggedOn() const = 0;
    virtual void Logoff() = 0;
    virtual void Logon(const ConnectionDef& connectionDef) = 0;
    // Replaces the stored definition without logging on.
    virtual void SetConnDef(const ConnectionDef& connectionDef) = 0;

protected:
    ~ConnectionService() = default;
};

// Facts about the relational schema behind the store.
class DatabaseService : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    virtual bool AllColumnsExist(const String& table, const StringArray& columns) const = 0;
    virtual bool ColumnExists(const String& table, const String& column) const = 0;
    // Negative, zero or positive as the column's type orders the values; for a text
    // column with `prefix`, zero whenever value2 begins value1.
    virtual int CompareColValues(const String& table, const String& column, String value1, String value2,
                                 bool prefix) const = 0;
    virtual int GetColumnSize(const String& table, const String& column) const = 0;
    virtual bool TableExists(const String& table) const = 0;

    // Keeps the columns the table has, in their order, and answers their number; a
    // missing table keeps none. An error of the checks leaves `columns` partly
    // filtered.
    int ExcludeNonexistentColumns(const String& table, StringArray& columns) const;

protected:
    ~DatabaseService() = default;
};

// One stored snapshot of a document.
class HistoryBlob : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    // The XML encoding (Markwell::XMLEncoding) with which the content is read.
    virtual int GetBlobEncoding() const = 0;
    virtual int GetBlobLength() const = 0;
    virtual Chronel::DateTime GetChangeDate() const = 0;
    virtual KelmarUser::UserID GetChangerID() const = 0;
    virtual Chronel::DateTime GetCreationDate() const = 0;
    virtual KelmarUser::UserID GetCreatorID() const = 0;
    virtual KelmarDef::DocKey GetDocKey() const = 0;
    virtual DocumentStatusEnum GetDocumentStatus() const = 0;
    virtual String GetDocumentTitle() const = 0;
    virtual Vexbind::COMID GetID() const = 0;
    // When the snapshot was taken.
    virtual Chronel::DateTime GetDate() const = 0;
    virtual KelmarUser::UserID GetOwnerID() const = 0;
    // Who caused the snapshot.
    virtual KelmarUser::UserID GetUserID() const = 0;
    virtual String GetUserName() const = 0;
    virtual bool IsEmpty() const = 0;

protected:
    ~HistoryBlob() = default;
};

// The date and identifier of one snapshot.
class HistoryInfo : public virtual Holdwell::RefObjectBase
{
public:
    virtual Chronel::DateTime GetDate() const = 0;
    virtual Vexbind::COMID GetID() const = 0;

protected:
    ~HistoryInfo() = default;
};

// Stored earlier versions (snapshots) of documents.
class HistoryService : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;

    // Every document of the type.
    virtual void ClearHistory(const String& documentDefID) const = 0;
    virtual void ClearHistory(const KelmarDef::DocKey& key) const = 0;
    virtual void ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& documentDefID) const = 0;
    virtual void ClearHistoryBeforeDate(const KelmarDef::DocKey& key,
                                        const Chronel::DateTime& date) const = 0;
    virtual int GetDocumentHistoryCount(const KelmarDef::DocKey& key) const = 0;
    virtual Holdwell::AutoPtr<PersistentDocument>
    GetDocumentFromHistoryBlob(Holdwell::AutoPtr<HistoryBlob> snapshot) = 0;
    virtual Holdwell::AutoPtr<PersistentDocument>
    GetDocumentFromHistoryBlob(Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef,
                               const Vexbind::COMID& snapshotID) = 0;
    // In the order of the snapshot dates; true when there was one (false also for an
    // empty key).
    virtual bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<HistoryBlob>&>& out,
                            const KelmarDef::DocKey& key, bool newestFirst) = 0;
    virtual bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<HistoryInfo>&>& out,
                            const KelmarDef::DocKey& key, bool newestFirst) = 0;
    // The snapshot with exactly that date.
    virtual bool GetHistoryBlob(const KelmarDef::DocKey& key, const Chronel::DateTime& date,
                                Holdwell::AutoPtr<HistoryBlob>& out) = 0;

protected:
    ~HistoryService() = default;
};

// Read-only queries beside the document model.
class QueryService : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;
    using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

    // The value list of a field whose list source for the language is a table: per
    // row the display columns joined with ";" and the key; the keys of the rows
    // marked as default. False when the field has no such list source.
    virtual bool GetFieldValues(FieldDefPtrC fieldDef, unsigned long language, StringArray& labels,
                                StringArray& defaultKeys, StringArray& keys,
                                Holdwell::CoPtrC<Askwell::IQuery> filter) const = 0;
    // The display-column values of the list-source row of `key`.
    virtual bool GetLookupArray(const String& key, FieldDefPtrC fieldDef, unsigned long language,
                                StringArray& values, StringArray& columnNames,
                                Holdwell::CoPtrC<Askwell::IQuery> filter) const = 0;
    // GetLookupArray without a filter, the values joined with ";".
    virtual bool GetLookupValue(const String& key, FieldDefPtrC fieldDef, unsigned long language,
                                String& out) const = 0;
    // An error names a table or column that does not exist.
    virtual void SelectColumnValues(const String& table, const String& column,
                                    Holdwell::CoPtrC<Askwell::IFilter> filter, StringArray& out,
                                    bool distinct) = 0;
    // The first column of every row.
    virtual void SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query,
                                    StringArray& out) const = 0;
    virtual void SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>& rows,
                           StringArray& columnNames) const = 0;
    // The first column of the first row; the default without a row or for null.
    virtual void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, String& out,
                             const String& defaultValue) const = 0;
    virtual void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>& query, int& out,
                             int defaultValue) const = 0;

    // ---- statements that refer to fields of a block
    // Every ":reference:" of the statement (spaces around the name trimmed; every
    // colon opens or closes one) becomes "?" and a string parameter "PARAM_<n>",
    // n counted from 0: "DOCKEY" is the key of the block's document, "BLOCKKEY" the
    // block's key (both in upper case only), any other name a field path of the
    // block's segment with that field's value. False, `query` empty, when the block
    // holds no field of such a path; with `createMissingFields` the field is made
    // empty instead. Raises "Unclosed field value in statement: %s" and, for a path
    // the segment does not define, "Cannot find FieldDef specified by FieldPath %s
    // in Segment %s". Uses nothing of the service itself.
    bool ParseStatement(Holdwell::AutoPtrC<Block> block, const String& statement,
                        Holdwell::CoPtr<Askwell::SQLQuery>& query, bool createMissingFields) const;

protected:
    ~QueryService() = default;
};

// The session's cache of security information.
class SecurityService : public virtual Holdwell::RefObjectBase
{
public:
    // The group that contains every user, and the administrators' group.
    static const Textura::StringT<char16_t> Everyone;
    static const Textura::StringT<char16_t> ADMIN_GROUP_NAME;

    virtual void DiscardCache() const = 0;
    virtual Holdwell::AutoPtr<Session> GetSession() = 0;
    virtual Holdwell::AutoPtrC<Session> GetSession() const = 0;
    virtual void InvalidateCachedSecurityInfo(const KelmarDef::DocKey& key) const = 0;

protected:
    ~SecurityService() = default;
};

using ConnectionServicePtr = Holdwell::AutoPtr<ConnectionService>;
using DatabaseServicePtr = Holdwell::AutoPtr<DatabaseService>;
using HistoryServicePtr = Holdwell::AutoPtr<HistoryService>;
using QueryServicePtr = Holdwell::AutoPtr<QueryService>;
using SecurityServicePtr = Holdwell::AutoPtr<SecurityService>;

// What a connection service asks of the user interface while logging on. After a
// confirmed prompt the user name and password are those of the connection service's
// stored connection definition: the prompt leaves them there.
struct ILoginUI : public IUnknown
{
    // Shows a logon error and returns when the user has closed it.
    virtual void ShowLoginError(const Textura::StringT<char16_t>& message) = 0;
    // Shows a logon error and asks whether to try again (true: retry).
    virtual bool ShowLoginErrorRetry(const Textura::StringT<char16_t>& message) = 0;
    // Lets the user enter a user name and password; `afterFailure` tells that an
    // earlier attempt was refused. False: the user gave up.
    virtual bool ShowLogin(bool afterFailure) = 0;

protected:
    ~ILoginUI() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ILoginUI, 0xB9631B5A, 0x5752, 0x48D5, 0x98, 0x81, 0xEE, 0x3A, 0xDA, 0x6C,
                     0x98, 0x0E);
