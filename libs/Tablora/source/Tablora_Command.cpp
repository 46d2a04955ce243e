#include "Tablora_Command.h"

#include "Tablora_Connection.h"
#include "Tablora_EnumNames.h"
#include "Tablora_FieldValues.h"
#include "Tablora_Keys.h"
#include "Tablora_Recordset.h"
#include "Tablora_WriteLock.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <Vexbind_ValueBridge.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <platform/safearray.h>
#include <platform/thread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Tablora {

namespace {

constexpr const char kFile[] = "Tablora_Command.cpp";

// How long a statement that met a locked record waits before it tries again: the
// first wait is short and each next one twice the last, up to the longest. Locks of
// other sessions mostly last one short write (a logon's or logoff's row); a fixed
// long wait made every client that met one wait that long, far past the lock's end.
constexpr auto kFirstLockedRetryInterval = std::chrono::milliseconds(1);
constexpr auto kLongestLockedRetryInterval = std::chrono::milliseconds(100);
// The parameter values of a statement entry are cut to this many characters.
constexpr int kLoggedValueLength = 50;

// The provider's text for a record locked by another session begins so.
bool IsLockedMessage(const String& message)
{
    return Private::HasAtIgnoringCase(message, 0, u"Could not update; currently locked");
}

// Parameters that carry a secret are never logged with their value.
bool IsSecretName(const String& name)
{
    const String upper = name.UpperCase();
    return upper == String(u"PASSWD") || upper == String(u"PASSWORD") || upper == String(u"PWD");
}

} // namespace

DBCommand::DBCommand(const Holdwell::CoPtrC<IConnection>& connection)
{
    ADOCommand* made = nullptr;
    vosk::CheckComError(CreateADOCommand(&made));
    m_ado = Holdwell::CoPtr<ADOCommand>(made);
    m_params = DBParametersPtr(new DBParameters(this));
    vosk::CheckComError(m_ado->put_CommandTimeout(kDefaultTimeout));
    SetConnection_(connection);
}

DBCommand::~DBCommand() = default;

Holdwell::CoPtr<DBCommand> DBCommand::Create(const Holdwell::CoPtrC<IConnection>& connection)
{
    return Holdwell::CoPtr<DBCommand>(new Holdwell::UnknownImplT<DBCommand>(connection));
}

Holdwell::CoPtr<ICommand> CreateCommand(const Holdwell::CoPtrC<IConnection>& connection)
{
    return Holdwell::CoPtr<ICommand>(DBCommand::Create(connection));
}

HRESULT DBCommand::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ICommand>(iid, this, object) ||
        Holdwell::AnswerInterface<DBCommand>(iid, this, object) ||
        Holdwell::AnswerInterface<IParameters>(iid, m_params.Get(), object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void DBCommand::SetConnection_(const Holdwell::CoPtrC<IConnection>& connection)
{
    // A connection of another class is an invalid cast.
    const Holdwell::CoPtrC<DBConnection> db(connection);
    vosk::CheckComError(m_ado->putref_ActiveConnection(db->ADOConnection_().Get()));
    m_connection = connection;
    m_db = const_cast<DBConnection*>(db.Get());
    m_driverType = m_db->DriverTypeAt_();
}

DBConnection* DBCommand::GetDBConnection_() const
{
    return m_db;
}

// ---- texts ------------------------------------------------------------------------

String DBCommand::GetCommandText() const
{
    vosk::ComString text;
    vosk::CheckComError(m_ado->get_CommandText(text.GetAddress()));
    return text.ToStringW();
}

String DBCommand::GetTemplateCommandText() const
{
    return m_templateCommandText.IsEmpty() ? GetCommandText() : m_templateCommandText;
}

void DBCommand::SetCommandText(const String& text)
{
    vosk::CheckComError(m_ado->put_CommandText(vosk::ComString(text)));
    m_templateCommandText.Empty();
}

void DBCommand::SetTemplateCommandText(const String& text)
{
    SetCommandText(m_connection->PrepareCommandText(text));
    m_templateCommandText = text;
}

void DBCommand::SetCommandTimeout(int seconds)
{
    vosk::CheckComError(m_ado->put_CommandTimeout(seconds));
    m_timeout = seconds;
}

// ---- parameters -------------------------------------------------------------------

void DBCommand::CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    m_params->CreateParams(properties);
}

void DBCommand::CreateParams(const Askwell::QueryParamArray& params)
{
    for (int i = 0; i < params.Count(); ++i)
        m_params->CreateParam_(params[i]->GetName(), params[i]->GetValue());
}

void DBCommand::CreateParams(Askwell::QueryParamIterator params)
{
    for (; !params.AtEnd(); params.Next()) {
        const Holdwell::CoPtr<Askwell::IQueryParam> param = params.c_At();
        m_params->CreateParam_(param->GetName(), param->GetValue());
    }
}

Holdwell::CoPtr<ADOParameter> DBCommand::CreateParameter(const LightString& name, DataTypeEnum type, int size,
                                                         const IParameters::Value& value) const
{
    Vexbind::ComVariant variant;
    Vexbind::ConvertToVariant<ZEPT::VariantValue>::Convert(variant, value);
    return CreateParameter(name, type, size, variant);
}

Holdwell::CoPtr<ADOParameter> DBCommand::CreateParameter(const LightString& name, DataTypeEnum type, int size,
                                                         VARIANT& value) const
{
    // The parameter is the data-access layer's own, as the command's CreateParameter
    // would make it, without a second copy of the value.
    ADOParameter* made = nullptr;
    vosk::CheckComError(
        CreateADOParameterFrom(m_ado.Get(), ParameterName_(name), type, adParamInput, size, &value, &made));
    return Holdwell::CoPtr<ADOParameter>(made);
}

BSTR DBCommand::ParameterName_(const LightString& name) const
{
    constexpr std::size_t kKeptNames = 16;
    const int length = name.Length();
    for (const vosk::ComString& kept : m_parameterNames) {
        if (kept.Length() == length &&
            (length == 0 || std::memcmp(kept.Get(), name.c_str(), length * sizeof(char16_t)) == 0))
            return kept.Get();
    }
    if (m_parameterNames.size() == kKeptNames)
        m_parameterNames.erase(m_parameterNames.begin());
    m_parameterNames.emplace_back(name);
    return m_parameterNames.back().Get();
}

namespace {

// A parameter's value as the log shows it (see CollectParameterValues).
String LoggedValue(const String& name, const VARIANT& held, int maxLength)
{
    String text;
    if (IsSecretName(name)) {
        text = u"***";
    } else if (held.vt == VT_EMPTY || held.vt == VT_NULL) {
        text = u"NULL";
    } else {
        IParameters::Value value;
        Vexbind::ConvertFromVariant<ZEPT::VariantValue>::Convert(value, held);
        if (!value.IsNull())
            ZEPT::Convert(text, value);
    }
    if (maxLength >= 0 && text.Length() > maxLength)
        text = text.Left(maxLength) + u"...";
    return text;
}

} // namespace

void DBCommand::CollectParameterValues(vosk::ArrayT<String>& values, int maxLength) const
{
    values.Empty();
    if (m_params->IsEmpty())
        return;
    const int count = m_params->GetCount();
    for (int i = 0; i < count; ++i) {
        const Holdwell::CoPtr<ADOParameter> param = m_params->GetParam(i);
        Vexbind::ComVariant held;
        vosk::CheckComError(param->get_Value(&held));
        values.Add(LoggedValue(m_params->GetParamName(param), held, maxLength));
    }
}

// ---- values bound by position -----------------------------------------------------

BoundValues::~BoundValues()
{
    for (VARIANT& value : m_values)
        VariantClear(&value);
}

void BoundValues::Resize(int count)
{
    const std::size_t size = static_cast<std::size_t>(count);
    for (std::size_t i = size; i < m_values.size(); ++i)
        VariantClear(&m_values[i]);
    VARIANT none{}; // VT_EMPTY, as VariantInit leaves it
    none.vt = VT_NULL;
    m_values.resize(size, none);
    m_types.resize(size, adEmpty);
    m_names.resize(size);
}

void BoundValues::Text_(std::size_t at, DataTypeEnum type, const char16_t* text, int length)
{
    m_types[at] = type;
    VARIANT& held = m_values[at];
    if (held.vt == VT_BSTR && held.bstrVal) {
        if (static_cast<int>(SysStringLen(held.bstrVal)) == length) {
            if (length > 0)
                std::memcpy(held.bstrVal, text, static_cast<std::size_t>(length) * sizeof(char16_t));
            return;
        }
        if (SysReAllocStringLen(&held.bstrVal, text, static_cast<UINT>(length)))
            return;
    }
    VariantClear(&held);
    held.bstrVal = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!held.bstrVal)
        vosk::CheckComError(E_OUTOFMEMORY);
    held.vt = VT_BSTR;
}

void BoundValues::Take_(std::size_t at, DataTypeEnum type, VARIANT& value)
{
    m_types[at] = type;
    // The types below VT_BSTR (nothing, null, numbers, dates) hold nothing to free: a
    // place that holds a number of the last run is written over without a call.
    if (m_values[at].vt >= VT_BSTR)
        VariantClear(&m_values[at]);
    m_values[at] = value;
    VariantInit(&value);
}

void BoundValues::Bytes_(std::size_t at, const void* data, int count)
{
    m_types[at] = adVarBinary;
    VARIANT& held = m_values[at];
    SAFEARRAY* bytes = held.vt == (VT_ARRAY | VT_UI1) ? held.parray : nullptr;
    if (bytes && (bytes->cDims != 1 || bytes->cbElements != 1 || bytes->rgsabound[0].lLbound != 0))
        bytes = nullptr;
    if (bytes && bytes->rgsabound[0].cElements != static_cast<ULONG>(count)) {
        SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
        if (FAILED(SafeArrayRedim(bytes, &bound)))
            bytes = nullptr;
    }
    if (!bytes) {
        VariantClear(&held);
        bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
        if (!bytes)
            vosk::CheckComError(E_OUTOFMEMORY);
        held.vt = VT_ARRAY | VT_UI1;
        held.parray = bytes;
    }
    if (count > 0)
        std::memcpy(bytes->pvData, data, static_cast<std::size_t>(count));
}

// ---- running ----------------------------------------------------------------------

DBCommand::Run_ DBCommand::BeginRun_(const Bound_* bound) const
{
    Run_ run;
    const DBConnection* db = GetDBConnection_();
    run.logging = db->GetLoggingEnabled();
    if (run.logging) {
        run.start.GetCurrentDateTime();
        if (db->GetLogParamValues() && !bound) {
            CollectParameterValues(run.values, kLoggedValueLength);
        } else if (db->GetLogParamValues()) {
            for (int i = bound->first; i < bound->first + bound->count; ++i)
                run.values.Add(LoggedValue(m_bound.GetName(i), m_bound.GetValue(i), kLoggedValueLength));
        }
    }
    return run;
}

void DBCommand::EndRun_(const Run_& run) const
{
    const DBConnection* db = GetDBConnection_();
    if (run.logging) {
        const Chronel::TimeSpan spent(run.start, Chronel::DateTime::Now());
        db->SetLastExecutionTime_(spent);
        db->DoLogStatement(GetCommandText(), run.values, run.start, spent);
    }
    const OnExecuteSQLHandler handler = db->GetOnExecuteSQL();
    if (!handler.IsEmpty())
        handler(m_connection.Get(), GetCommandText());
}

void DBCommand::LogOpen_(const char* who, CursorTypeEnum cursorType, LockTypeEnum lockType,
                         CursorLocationEnum cursorLocation) const
{
    const DBConnection* db = GetDBConnection_();
    if (!db->GetLoggingEnabled())
        return;
    StringA text(GetCommandText());
    text.ReplaceSpaces(' ', true);
    db->WriteToLogFile(StringA::_Format("%s(SQL=%s, CursorType=%s, LockType=%s, CursorLocation=%s)", who,
                                        text.SQuote(), EnumToStringA(cursorType), EnumToStringA(lockType),
                                        EnumToStringA(cursorLocation)));
}

void DBCommand::Execute_()
{
    Run__(nullptr);
}

HRESULT DBCommand::RunOnce_(const Bound_* bound)
{
    if (bound)
        return ExecuteADOCommandWith(m_ado.Get(), bound->count, m_bound.Values_() + bound->first,
                                     m_bound.Types_() + bound->first);
    VARIANT affected;
    VariantInit(&affected);
    const HRESULT hr = m_ado->Execute(&affected, LONG{adCmdText} | LONG{adExecuteNoRecords}, nullptr);
    m_affected = SUCCEEDED(hr) && affected.vt == VT_I4 ? static_cast<int>(affected.lVal) : 0;
    return hr;
}

void DBCommand::Run__(const Bound_* bound)
{
    DBConnection* db = GetDBConnection_();
    const Private::WriteLock lock(db->Sync_());
    const Run_ run = BeginRun_(bound);
    // Runs whether the statement succeeded or failed.
    const auto finish = [&] { EndRun_(run); };
    try {
        const HRESULT hr = RunOnce_(bound);
        if (FAILED(hr))
            ExecuteWhileLocked_(hr, bound);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// A record locked by another session is waited for, but never longer than the
// command's time-out, and not at all once the connection's waits are cancelled: the
// write request held meanwhile stops every other thread of the connection. The clock
// is asked from the first failure on.
void DBCommand::ExecuteWhileLocked_(HRESULT hr, const Bound_* bound)
{
    DBConnection* db = GetDBConnection_();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(GetCommandTimeout());
    std::chrono::steady_clock::duration interval = kFirstLockedRetryInterval;
    for (;;) {
        String message = db->ProviderMessage_();
        if (message.IsEmpty())
            message = vosk::GetMessageFromComError(hr);
        if (!IsLockedMessage(message) || db->LockWaitsCancelled_() ||
            std::chrono::steady_clock::now() + interval > deadline)
            Faulter::ThrowExceptionWithCode_(hr, message.c_str(), message.Length());
        // Where the lock was a writer's of this process, the next try waits its turn
        // behind the process's writers instead, as long as the longest pause: a wait
        // that can be cancelled between tries and ends at the time-out as the pauses do.
        const auto Milliseconds = [](std::chrono::steady_clock::duration d) {
            return static_cast<LONG>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
        };
        const auto turn = std::min<std::chrono::steady_clock::duration>(
            kLongestLockedRetryInterval, deadline - std::chrono::steady_clock::now());
        if (FAILED(
                AwaitADOWriterTurn(db->ADOConnection_().Get(), Milliseconds(interval), Milliseconds(turn))))
            std::this_thread::sleep_for(interval);
        interval = std::min<std::chrono::steady_clock::duration>(2 * interval, kLongestLockedRetryInterval);
        hr = RunOnce_(bound);
        if (SUCCEEDED(hr))
            return;
    }
}

void DBCommand::OpenRecordset_(int maxRecords, CursorTypeEnum cursorType, LockTypeEnum lockType,
                               CursorLocationEnum cursorLocation, Holdwell::CoPtr<IRecordset>& recordset)
{
    DBConnection* db = GetDBConnection_();
    LogOpen_("DBCommand::OpenRecordset_", cursorType, lockType, cursorLocation);
    if (maxRecords < 0)
        Faulter::ThrowAssertException("nMaxRecords >= 0", kFile, __LINE__);
    const Holdwell::CoPtr<DBRecordset> opened = DBRecordset::Create(IsThreadSafe());
    if (maxRecords != 0)
        opened->SetMaxRecords(maxRecords);
    if (cursorLocation != adUseNone)
        opened->SetCursorLocation(cursorLocation);
    OpenADORecordset_(*opened->ADORecordset_(), cursorType, lockType);
    // The read request keeps the writers of other threads waiting. It is taken once
    // the statement's write request is gone: a request of a thread that holds one
    // already would not stand in the queue, and so would hold nobody back.
    Holdwell::RefPtr<Loomer::ReadRequest> request;
    if (db->Sync_())
        request = Holdwell::RefPtr<Loomer::ReadRequest>(
            new Loomer::ReadRequest(db->Sync_(), Private::CallingThreadId()));
    opened->SetConnection_(m_connection);
    opened->SetReadLock_(std::move(request));
    recordset = Holdwell::CoPtr<IRecordset>(opened);
}

void DBCommand::OpenADORecordset_(ADORecordset& target, CursorTypeEnum cursorType, LockTypeEnum lockType)
{
    DBConnection* db = GetDBConnection_();
    // The statement runs alone, as every statement on the connection does: the
    // data-access connection serves one statement at a time.
    const Private::WriteLock lock(db->Sync_());
    const Run_ run = BeginRun_();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = m_ado.Get();
    const HRESULT hr =
        target.Open(source, Vexbind::ComVariant_Error(static_cast<unsigned long>(DISP_E_PARAMNOTFOUND)),
                    cursorType, lockType, adCmdText);
    EndRun_(run);
    db->CheckResult_(hr);
}

bool DBCommand::ReadFirstRow_(DBRow& row, bool bound)
{
    DBConnection* db = GetDBConnection_();
    LogOpen_("DBCommand::ReadFirstRow_", adOpenForwardOnly, adLockReadOnly, adUseServer);
    const Private::WriteLock lock(db->Sync_());
    const Bound_ all = AllBound_();
    const Run_ run = BeginRun_(bound ? &all : nullptr);
    VARIANT_BOOL found = VARIANT_FALSE;
    const HRESULT hr =
        bound
            ? ExecuteADOCommandFirstRowWith(m_ado.Get(), m_bound.Count(), m_bound.Values_(), m_bound.Types_(),
                                            row.GetCount(), row.Values_(), row.Types_(), &found)
            : ExecuteADOCommandFirstRow(m_ado.Get(), row.GetCount(), row.Values_(), row.Types_(), &found);
    EndRun_(run);
    db->CheckResult_(hr);
    return found != VARIANT_FALSE;
}

bool DBCommand::ReadFirstRow(DBRow& row)
{
    return ReadFirstRowSafely_(row, false);
}

bool DBCommand::ReadFirstRowBound(DBRow& row)
{
    return ReadFirstRowSafely_(row, true);
}

bool DBCommand::ReadFirstRowSafely_(DBRow& row, bool bound)
{
    Faulter::ExceptionInfoPtr error;
    bool found = false;
    RunSafely_([&] { found = ReadFirstRow_(row, bound); }, error);
    if (!error.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
    return found;
}

Holdwell::CoPtr<IRecordset> DBCommand::SafeOpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                                         LockTypeEnum lockType,
                                                         CursorLocationEnum cursorLocation,
                                                         Faulter::ExceptionInfoPtr& error)
{
    Holdwell::CoPtr<IRecordset> recordset;
    RunSafely_([&] { OpenRecordset_(maxRecords, cursorType, lockType, cursorLocation, recordset); }, error);
    if (!error.IsNull())
        recordset = nullptr;
    return recordset;
}

Holdwell::CoPtr<IRecordset> DBCommand::OpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                                     LockTypeEnum lockType, CursorLocationEnum cursorLocation)
{
    Faulter::ExceptionInfoPtr error;
    Holdwell::CoPtr<IRecordset> recordset =
        SafeOpenRecordset(maxRecords, cursorType, lockType, cursorLocation, error);
    if (!error.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
    return recordset;
}

void DBCommand::SafeExecute(Faulter::ExceptionInfoPtr& error)
{
    RunSafely_([this] { Execute_(); }, error);
}

// The failure is handed to the guard as it was raised, which gives the error the
// guard would have.
void DBCommand::TakeFailure_(Faulter::ExceptionInfoPtr& error)
{
    Faulter::SafeExecuteCall([] { throw; }, error);
}

bool DBCommand::RetryAfterFailure_(Faulter::ExceptionInfoPtr& error)
{
    if (error.IsNull())
        return false;
    DBConnection* db = GetDBConnection_();
    if (db->GetLoggingEnabled())
        db->WriteErrorLogFile(String(Textura::GetMessage(error)));
    bool retry = false;
    const OnErrorHandler handler = db->GetOnError();
    if (!m_errorHandlerOff && !handler.IsEmpty())
        handler(m_connection.Get(), error, retry);
    if (!retry)
        return false;
    if (!db->IsOpen())
        Faulter::ThrowAssertException("pConnection->IsOpen()", kFile, __LINE__);
    // The handler may have reopened the connection under the command.
    SetConnection_(m_connection);
    return true;
}

void DBCommand::ExecuteSafely_(bool bound)
{
    Faulter::ExceptionInfoPtr error;
    if (bound)
        RunSafely_(
            [this] {
                const Bound_ all = AllBound_();
                Run__(&all);
            },
            error);
    else
        SafeExecute(error);
    if (!error.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
}

void DBCommand::Execute()
{
    ExecuteSafely_(false);
}

int DBCommand::ExecuteAffected()
{
    m_affected = 0;
    ExecuteSafely_(false);
    return m_affected;
}

void DBCommand::ExecuteBound()
{
    ExecuteSafely_(true);
}

void DBCommand::ExecuteBoundRows(int rows)
{
    if (rows <= 0)
        return;
    if (m_bound.Count() % rows != 0)
        Faulter::ThrowAssertException("m_bound.Count() % rows == 0", kFile, __LINE__);
    int next = 0;
    Faulter::ExceptionInfoPtr error;
    RunSafely_([&] { RunRows__(rows, next); }, error);
    if (!error.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
}

void DBCommand::RunRows__(int rows, int& next)
{
    DBConnection* db = GetDBConnection_();
    const int columns = m_bound.Count() / rows;
    const auto row = [&](int index) { return Bound_{index * columns, columns}; };
    // Runs that the log or the handler watch go one by one, each seen as it ran.
    if (db->GetLoggingEnabled() || !db->GetOnExecuteSQL().IsEmpty()) {
        for (; next < rows; ++next) {
            const Bound_ bound = row(next);
            Run__(&bound);
        }
        return;
    }
    const Private::WriteLock lock(db->Sync_());
    while (next < rows) {
        const Bound_ from = row(next);
        LONG done = 0;
        const HRESULT hr =
            ExecuteADOCommandRowsWith(m_ado.Get(), rows - next, columns, m_bound.Values_() + from.first,
                                      m_bound.Types_() + from.first, &done);
        next += static_cast<int>(done);
        if (SUCCEEDED(hr))
            return;
        // The row that failed, waited for alone; the rows after it go on together.
        const Bound_ failed = row(next);
        ExecuteWhileLocked_(hr, &failed);
        ++next;
    }
}

void DBCommand::ExecuteRows(const QueryParamRows& rows)
{
    if (rows.IsNull()) {
        Execute();
        return;
    }
    // Each row is read where the table holds it, not copied out first.
    vosk::Array2T<Holdwell::CoPtr<Askwell::IQueryParam>>::RowPtr params;
    for (int row = 0; row < rows->GetRowCount(); ++row) {
        if (!m_params->IsEmpty())
            m_params->Empty();
        rows->GetRow(row, params);
        CreateParams(*params);
        Execute();
    }
}

} // namespace Tablora
