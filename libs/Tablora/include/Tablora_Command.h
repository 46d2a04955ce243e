// DBCommand: one statement bound to one connection, and the one place where
// statements run. Around every run it takes the connection's write request, waits
// while the database reports the record locked (every 100 ms, at most the command's
// time-out), writes the statement entry of the SQL log, calls the connection's
// OnExecuteSQL handler and, on failure, its OnError handler, which may ask for the
// statement to be run again.
#pragma once

#include "Tablora_Interfaces.h"
#include "Tablora_Parameters.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>
#include <vosk_ComString.h>

#include <functional>
#include <vector>

namespace Tablora {

class DBConnection;
class DBRow;

// The values of a statement's markers held by position, each as the parameter that
// IParameters::CreateParam_ makes of it would hold it (type, size and value, by the
// table of Tablora_Parameters.h), with that parameter's name for the log. A
// statement run again and again binds its values here, writing over the texts of
// the last run where they have the same length, and makes no parameters at all.
class BoundValues
{
public:
    BoundValues() = default;
    ~BoundValues();
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;

    int Count() const { return static_cast<int>(m_values.size()); }
    // `count` places; new ones are null and unnamed.
    void Resize(int count);
    // Marker `index` (from 0) gets `value`, converted for `driver` as CreateParam_
    // converts it, under `name`; a value CreateParam_ refuses is refused the same way.
    void Set(int index, const LightString& name, const IParameters::Value& value, DriverType driver);
    // The same under a name the place then shares: a kept command is mostly bound
    // under the very strings of its last run, which are then known without a look at
    // their units.
    void Set(int index, const String& name, const IParameters::Value& value, DriverType driver);
    const String& GetName(int index) const { return m_names[static_cast<std::size_t>(index)]; }
    const VARIANT& GetValue(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    const VARIANT* Values_() const { return m_values.data(); }
    const DataTypeEnum* Types_() const { return m_types.data(); }

    // What CreateParam_'s conversion writes (see Tablora_Parameters.cpp).
    void Text_(std::size_t at, DataTypeEnum type, const char16_t* text, int length);
    void Take_(std::size_t at, DataTypeEnum type, VARIANT& value);
    // `count` bytes as a byte array of adVarBinary, written into the array the place
    // holds from the last run, which takes their count.
    void Bytes_(std::size_t at, const void* data, int count);

private:
    void Put_(std::size_t at, const IParameters::Value& value, DriverType driver);

    std::vector<VARIANT> m_values;
    std::vector<DataTypeEnum> m_types;
    std::vector<String> m_names;
};

class DBCommand : public Holdwell::UnknownImplBase, public ICommand
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The time-out a command starts with, in seconds.
    static constexpr int kDefaultTimeout = 300;

    static Holdwell::CoPtr<DBCommand> Create(const Holdwell::CoPtrC<IConnection>& connection);

    // ---- ICommand ----

    void CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties) override;
    void CreateParams(const Askwell::QueryParamArray& params) override;
    void CreateParams(Askwell::QueryParamIterator params) override;
    void Execute() override;
    int ExecuteAffected() override;
    String GetCommandText() const override;
    IParameters* GetParams_() const override { return m_params.Get(); }
    Holdwell::CoPtr<IParameters> GetParams() override
    {
        return Holdwell::CoPtr<IParameters>(m_params.Get(), true);
    }
    Holdwell::CoPtrC<IParameters> GetParams() const override
    {
        return Holdwell::CoPtrC<IParameters>(m_params.Get(), true);
    }
    String GetTemplateCommandText() const override;
    Holdwell::CoPtr<IRecordset> OpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                              LockTypeEnum lockType,
                                              CursorLocationEnum cursorLocation) override;
    void SafeExecute(Faulter::ExceptionInfoPtr& error) override;
    Holdwell::CoPtr<IRecordset> SafeOpenRecordset(int maxRecords, CursorTypeEnum cursorType,
                                                  LockTypeEnum lockType, CursorLocationEnum cursorLocation,
                                                  Faulter::ExceptionInfoPtr& error) override;
    void SetCommandText(const String& text) override;
    void SetTemplateCommandText(const String& text) override;

    // ---- not part of the interface ----

    // The values kept for ExecuteBound, by position; the command's parameters are
    // left as they are.
    BoundValues& GetBoundValues_() { return m_bound; }
    // Marker `index`'s kept value, converted for the command's dialect.
    void Bind(int index, const LightString& name, const IParameters::Value& value)
    {
        m_bound.Set(index, name, value, *m_driverType);
    }
    void Bind(int index, const String& name, const IParameters::Value& value)
    {
        m_bound.Set(index, name, value, *m_driverType);
    }
    void Bind(int index, const char16_t* name, const IParameters::Value& value)
    {
        m_bound.Set(index, LightString(name), value, *m_driverType);
    }
    // Runs as Execute does, with the kept values bound to the markers in place of the
    // parameters; the log shows them as it shows parameters.
    void ExecuteBound();
    // Runs as ExecuteBound does once for each of `rows` rows of the kept values, which
    // hold the rows one after the other (Count() / rows values each), in one call to
    // the provider while neither the log nor an OnExecuteSQL handler watches the runs;
    // else row by row, each logged and handed to the handler as ExecuteBound's run is.
    // A failed row is waited for and handed to the OnError handler as ExecuteBound's
    // run is; a retry goes on from that row, and a failure that remains raises with
    // the rows before it run.
    void ExecuteBoundRows(int rows);

    // Runs once for each row of `rows`, with that row's parameters in place of those
    // it holds, or once as it stands when `rows` is empty (no table at all): one entry
    // of a query set (IConnection::ExecuteQuerySets).
    void ExecuteRows(const QueryParamRows& rows);

    // The run without error handling of its own.
    void Execute_();
    // The kept values that a run binds: `count` of them from the one at `first`.
    struct Bound_
    {
        int first = 0;
        int count = 0;
    };
    // After the run failed with `hr`: runs the statement again every 100 ms while the
    // database reports the record locked, for at most the command's time-out; raises
    // the failure that remains. With `bound` the runs bind those kept values.
    void ExecuteWhileLocked_(HRESULT hr, const Bound_* bound = nullptr);
    // The opening of a record set without error handling of its own. The statement
    // runs under the connection's write request, as every statement does; the record
    // set then keeps a read request of the calling thread for its life.
    void OpenRecordset_(int maxRecords, CursorTypeEnum cursorType, LockTypeEnum lockType,
                        CursorLocationEnum cursorLocation, Holdwell::CoPtr<IRecordset>& recordset);
    // Runs the statement and reads its first row into `row` without opening a record
    // set: the read of one row by its key. It is logged, locked, retried and raises as
    // OpenRecordset does; the row is read while the statement's write request is
    // held, so that no read request outlasts the call. False when there was no row.
    bool ReadFirstRow(DBRow& row);
    // The same with the kept values bound to the markers in place of the parameters.
    bool ReadFirstRowBound(DBRow& row);
    // The same without error handling of its own; with `bound` of the kept values.
    bool ReadFirstRow_(DBRow& row, bool bound = false);
    // Opens `target` on this command's statement under the connection's write
    // request, logged as every run is; a failure raises with the provider's text.
    void OpenADORecordset_(ADORecordset& target, CursorTypeEnum cursorType, LockTypeEnum lockType);
    // Runs `run` until it succeeds or the connection's OnError handler no longer asks
    // for another try; each failure is logged first. `error` holds the last failure,
    // or is empty. The run is called directly, without the exception guard's round
    // trip: a statement run row after row pays nothing for the guard until it fails.
    template <class Run>
    void RunSafely_(const Run& run, Faulter::ExceptionInfoPtr& error)
    {
        for (;;) {
            try {
                run();
                error = nullptr;
                return;
            } catch (...) {
                TakeFailure_(error);
            }
            if (!RetryAfterFailure_(error))
                return;
        }
    }
    // Inside the handler of a failed run: the failure as the exception guard gives it.
    static void TakeFailure_(Faulter::ExceptionInfoPtr& error);
    // After a failed run (`error`, empty when the guard let it pass): logs it and asks
    // the OnError handler; true when the run is to be tried again.
    bool RetryAfterFailure_(Faulter::ExceptionInfoPtr& error);

    // What the log of one run keeps between its start and its end.
    struct Run_
    {
        bool logging = false;
        Chronel::DateTime start;
        vosk::ArrayT<String> values;
    };
    // The start time and the parameter values (with `bound` those kept values), while
    // the connection logs.
    Run_ BeginRun_(const Bound_* bound = nullptr) const;
    // Whether the run succeeded or failed: the last execution time and the statement
    // entry while logging, then the OnExecuteSQL handler.
    void EndRun_(const Run_& run) const;
    // "<who>(SQL='<text on one line>', CursorType=..., LockType=..., CursorLocation=...)"
    // while the connection logs.
    void LogOpen_(const char* who, CursorTypeEnum cursorType, LockTypeEnum lockType,
                  CursorLocationEnum cursorLocation) const;
    void SetConnection_(const Holdwell::CoPtrC<IConnection>& connection);
    const Holdwell::CoPtrC<IConnection>& GetConnection_() const { return m_connection; }
    DBConnection* GetDBConnection_() const;
    // The texts of the parameter values for the log: "NULL" for a null value,
    // "***" for a secret's, cut to `maxLength` characters and "..." when longer
    // (no cut for a negative length).
    void CollectParameterValues(vosk::ArrayT<String>& values, int maxLength) const;
    // A new parameter, not yet appended.
    Holdwell::CoPtr<ADOParameter> CreateParameter(const LightString& name, DataTypeEnum type, int size,
                                                  const IParameters::Value& value) const;
    // The same with the value as a VARIANT, which the parameter takes over (`value` is
    // left empty).
    Holdwell::CoPtr<ADOParameter> CreateParameter(const LightString& name, DataTypeEnum type, int size,
                                                  VARIANT& value) const;
    const Holdwell::CoPtr<ADOCommand>& ADOCommand_() const { return m_ado; }
    // While set, a failed run is logged but the OnError handler is not asked.
    void SetErrorHandlerSwitch(bool off) { m_errorHandlerOff = off; }
    bool GetErrorHandlerSwitch() const { return m_errorHandlerOff; }
    // The time-out in seconds: the longest wait for a locked record, and the
    // statement's own limit.
    void SetCommandTimeout(int seconds);
    int GetCommandTimeout() const { return m_timeout; }
    bool IsThreadSafe() const { return true; }

protected:
    explicit DBCommand(const Holdwell::CoPtrC<IConnection>& connection);
    ~DBCommand() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // All the kept values.
    Bound_ AllBound_() const { return Bound_{0, m_bound.Count()}; }
    // Execute_'s run, of the parameters or of the kept values `bound`.
    void Run__(const Bound_* bound);
    // One try of the statement; the provider's result.
    HRESULT RunOnce_(const Bound_* bound);
    // ExecuteBoundRows' runs from row `next` on, which moves past each row that ran.
    void RunRows__(int rows, int& next);
    void ExecuteSafely_(bool bound);
    bool ReadFirstRowSafely_(DBRow& row, bool bound);

    // The name as a BSTR for the provider, from the names of the last parameters made:
    // statements run again and again with fresh parameters allocate no names.
    BSTR ParameterName_(const LightString& name) const;

    Holdwell::CoPtr<ADOCommand> m_ado;
    Holdwell::CoPtrC<IConnection> m_connection;
    DBConnection* m_db = nullptr;             // the class behind m_connection, which keeps it alive
    const DriverType* m_driverType = nullptr; // m_db's dialect where m_db holds it
    DBParametersPtr m_params;
    String m_templateCommandText;
    bool m_errorHandlerOff = false;
    int m_timeout = kDefaultTimeout;
    mutable std::vector<vosk::ComString> m_parameterNames;
    BoundValues m_bound;
    // The rows changed by the last run of the parameters (RunOnce_).
    int m_affected = 0;
};

Holdwell::CoPtr<ICommand> CreateCommand(const Holdwell::CoPtrC<IConnection>& connection);

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::DBCommand, 0xA12B05CF, 0x41E8, 0x463B, 0x8B, 0xCD, 0x8D, 0x84, 0xEF, 0xEB, 0x1C,
                     0xBE);
