/*
 * Keeps a command's text, timeout and ordered parameters and runs it against the session of the
 * attached connection. For a run, the command gathers views of the values in m_bound, either from
 * its parameters or from arrays the caller passes, and hands them to the session with the text and
 * its stamp. When Execute wants rows, the cursor waits in m_pending until the record set opened on
 * the command collects it through Run. Removed parameters go to a spare list and are refilled
 * later. The run buffers are members, so a command serves one run at a time.
 */
#include "objects.h"

#include "platform/chartype.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::dataaccess {

namespace {

// A null BSTR is an empty string by convention and is read as one. The length comes from the BSTR
// itself, so zero units inside the text survive.
std::u16string Text(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// One input parameter: name, type, size, attributes and a value it owns. Beside the ADO methods it
// has ways to be filled again (Reset, Refill) and to receive a value without a copy (TakeValue,
// SetText), which the collection and the exported functions below use.
class ParameterObject : public ObjectT<ADOParameter>
{
public:
    ParameterObject() = default;
    ParameterObject(std::u16string name, DataTypeEnum type, LONG size, Value value)
        : m_name(std::move(name)), m_type(type), m_size(size), m_value(std::move(value))
    {}

    HRESULT get_Name(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
        return S_OK;
    }
    HRESULT get_Value(VARIANT* value) override { return m_value.CopyTo(value); }
    // VariantCopyInd follows a by-reference VARIANT, so the parameter ends up with its own copy
    // and does not depend on the caller's storage after the call.
    HRESULT put_Value(VARIANT value) override { return VariantCopyInd(m_value.Put(), &value); }
    HRESULT get_Type(DataTypeEnum* type) override { return PutOut(type, m_type); }
    HRESULT put_Type(DataTypeEnum type) override
    {
        m_type = type;
        return S_OK;
    }
    HRESULT get_Size(LONG* size) override { return PutOut(size, m_size); }
    HRESULT put_Size(LONG size) override
    {
        if (size < 0)
            return ADO_E_INVALIDARGUMENT;
        m_size = size;
        return S_OK;
    }
    HRESULT get_Attributes(LONG* attributes) override { return PutOut(attributes, m_attributes); }
    HRESULT put_Attributes(LONG attributes) override
    {
        m_attributes = attributes;
        return S_OK;
    }
    HRESULT get_Direction(ParameterDirectionEnum* direction) override
    {
        // Constant, because MakeParameter admits no other direction than adParamInput and
        // adParamUnknown; a parameter created as unknown therefore reads back as input.
        return PutOut(direction, adParamInput);
    }

    // Makes a parameter let go by its collection a new one.
    void Reset(const char16_t* name, std::size_t length, DataTypeEnum type, LONG size, Value value)
    {
        // A null name gives an empty one whatever `length` says.
        m_name.assign(name ? name : u"", name ? length : 0);
        m_type = type;
        m_size = size;
        m_attributes = 0;
        m_value = std::move(value);
    }
    // Makes a parameter let go by its collection a new one without a value yet; the
    // name's storage is kept when the name is the same.
    void Refill(const char16_t* name, std::size_t length, DataTypeEnum type, LONG size)
    {
        // With a null name `length` must be 0, since that many units are read; the two Append
        // functions check this before they get here.
        if (!HoldsName(name, length))
            m_name.assign(name ? name : u"", length);
        m_type = type;
        m_size = size;
        // m_value is left alone and may still hold the text of the last run. The caller must
        // follow with TakeValue or SetText before the parameter is bound.
        m_attributes = 0;
    }
    // Takes `value` over, leaving it VT_EMPTY.
    void TakeValue(VARIANT& value) { std::swap(*m_value.Put(), value); }
    // Holds `text`, written into the text held already: in place when that has its
    // length, else reallocated, which keeps the storage when it has room.
    void SetText(const char16_t* text, std::size_t length)
    {
        const VARIANT& held = m_value.Get();
        if (held.vt == VT_BSTR && held.bstrVal) {
            // Writing "cat" over "dog" takes this path: three units for three, no allocation.
            // Nothing is copied for length 0, where `text` may be null.
            if (SysStringLen(held.bstrVal) == length) {
                if (length)
                    std::memcpy(held.bstrVal, text, length * sizeof(char16_t));
                return;
            }
            // The string is detached first because reallocation may move it; m_value gets the
            // pointer back only once it is valid again.
            VARIANT taken = m_value.Detach();
            if (SysReAllocStringLen(&taken.bstrVal, text ? text : u"", static_cast<UINT>(length))) {
                *m_value.Put() = taken;
                return;
            }
            // A failed reallocation leaves the old string in `taken`, its only owner by now, so it
            // is freed here before the text is built afresh below.
            VariantClear(&taken);
        }
        m_value = Value::Text(std::u16string_view(text, length));
    }
    // Let go by its collection: a short text stays for the next value to be written
    // into; anything else is freed.
    void ClearValue()
    {
        constexpr UINT kKeptText = 256;
        const VARIANT& held = m_value.Get();
        // A text of 256 units stays, one of 257 is freed. With kKeptSpares this limits the text
        // held by idle parameters to 64 * 256 = 16384 units. A null BSTR counts as length 0 and
        // stays too.
        if (held.vt == VT_BSTR && SysStringLen(held.bstrVal) <= kKeptText)
            return;
        m_value = Value();
    }

    const std::u16string& Name() const { return m_name; }
    // Whether the name is exactly these units. Names are a few characters, compared
    // here unit by unit rather than through a library call.
    bool HoldsName(const char16_t* name, std::size_t length) const
    {
        if (m_name.size() != length)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (m_name[i] != name[i])
                return false;
        }
        return true;
    }
    // The result refers to the value held here rather than owning it, so the parameter must stay
    // alive and unchanged until the run is over.
    BoundValue Bound() const { return {m_type, BoundVariant(m_value.Get())}; }

private:
    std::u16string m_name;
    DataTypeEnum m_type = adEmpty;
    LONG m_size = 0;
    LONG m_attributes = 0;
    Value m_value;
};

// The ordered parameters of a command, together with the spares it refills. Order matters more
// than names: a run binds by position, and names serve only to look a parameter up.
class ParametersObject : public ObjectT<ADOParameters>
{
public:
    HRESULT get_Count(LONG* count) override { return PutOut(count, static_cast<LONG>(m_items.size())); }
    HRESULT Append(ADOParameter* parameter) override
    {
        // A parameter implemented by another class is refused, because the collection calls
        // ParameterObject's own methods on its items.
        auto* ours = ExactlyOurs<ParameterObject>(parameter);
        if (!ours)
            return ADO_E_INVALIDARGUMENT;
        // `true` adds a reference, so the caller keeps its own. Names are not compared: two
        // parameters may share one, and a lookup by name then finds the first.
        m_items.emplace_back(ours, true);
        return S_OK;
    }
    HRESULT Delete(VARIANT index) override
    {
        const auto at = Find(index);
        if (at < 0)
            return ADO_E_ITEMNOTFOUND;
        // Moved out rather than copied: a second reference left in m_items would make Keep take
        // the parameter for one still in use.
        Ref<ParameterObject> removed = std::move(m_items[static_cast<std::size_t>(at)]);
        m_items.erase(m_items.begin() + at);
        Keep(std::move(removed));
        return S_OK;
    }
    // Every parameter, the last first, as Delete(last) would go one by one.
    void DeleteAll()
    {
        // Parameters A, B, C enter the spares as C, B, A. TakeSpare takes from the back, so the
        // next run gets A, B, C again, and each finds its old name and a text of probably similar
        // length.
        while (!m_items.empty()) {
            Ref<ParameterObject> removed = std::move(m_items.back());
            m_items.pop_back();
            Keep(std::move(removed));
        }
    }
    // Appends a parameter of that name, type and size whose value the caller sets
    // next: one let go that nobody holds, or a new one.
    ParameterObject& AppendRefilled(const char16_t* name, std::size_t length, DataTypeEnum type, LONG size)
    {
        Ref<ParameterObject> parameter = TakeSpare();
        if (parameter)
            parameter->Refill(name, length, type, size);
        else
            parameter = Ref<ParameterObject>(
                new ParameterObject(std::u16string(name ? name : u"", length), type, size, Value()));
        m_items.push_back(std::move(parameter));
        // The parameter lives on the heap, so the reference survives growth of m_items and holds
        // until the parameter is removed.
        return *m_items.back().Get();
    }
    HRESULT get_Item(VARIANT index, ADOParameter** parameter) override
    {
        if (!parameter)
            return E_POINTER;
        *parameter = nullptr;
        const auto at = Find(index);
        if (at < 0)
            return ADO_E_ITEMNOTFOUND;
        *parameter = m_items[static_cast<std::size_t>(at)].AddRefOut();
        return S_OK;
    }

    // A parameter that nobody else holds any more, emptied, or null: commands that
    // run row after row with fresh parameters reuse the ones of the last row instead
    // of allocating new ones.
    Ref<ParameterObject> TakeSpare()
    {
        if (m_spare.empty())
            return Ref<ParameterObject>();
        // A short text left by ClearValue may still be inside. MakeParameter replaces it through
        // Reset; users of AppendRefilled write over it.
        Ref<ParameterObject> spare = std::move(m_spare.back());
        m_spare.pop_back();
        return spare;
    }

    // The values in order, into a vector the caller keeps from run to run.
    void Values(std::vector<BoundValue>& values) const
    {
        values.clear();
        for (const auto& item : m_items)
            values.push_back(item->Bound());
    }

private:
    // Turns an index into a zero-based position, or -1 when there is no such parameter. Callers
    // must test for -1 before they use it as a subscript.
    long Find(const VARIANT& index) const
    {
        // A string is always a name, never a number: "0" looks for a parameter called 0, not for
        // the first one.
        if (index.vt == VT_BSTR) {
            const std::u16string name = Text(index.bstrVal);
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                const std::u16string& own = m_items[i]->Name();
                // The comparison ignores case, and 2 is the API's value for equal (CSTR_EQUAL).
                // With three parameters, "ID" finds "id" wherever it stands first.
                if (CompareStringOrdinal(own.data(), static_cast<int>(own.size()), name.data(),
                                         static_cast<int>(name.size()), true) == 2)
                    return static_cast<long>(i);
            }
            return -1;
        }
        // A position given as a 32-bit integer, the common case, needs no conversion.
        if (index.vt == VT_I4)
            return index.lVal < 0 || static_cast<std::size_t>(index.lVal) >= m_items.size() ? -1 : index.lVal;
        VARIANT position;
        VariantInit(&position);
        // Other types are converted, so a VT_I2 holding 1 finds the second parameter. An omitted
        // argument does not convert and finds nothing. The VT_I4 result owns no memory, so it
        // needs no VariantClear.
        if (FAILED(VariantChangeType(&position, &index, 0, VT_I4)) || position.lVal < 0 ||
            static_cast<std::size_t>(position.lVal) >= m_items.size())
            return -1;
        return position.lVal;
    }

    // As many as the longest usual statement binds (a master row takes some twenty):
    // the parameters of one run are let go the last first and taken again the first
    // first, so that each place gets back the parameter it had, with the storage of
    // its text, only while all of them were kept.
    static constexpr std::size_t kKeptSpares = 64;

    void Keep(Ref<ParameterObject> removed)
    {
        // Sole ownership is what permits reuse: if a caller still held the parameter, refilling it
        // would change that caller's object under its hands. Such a parameter, or one beyond the
        // limit, is just released when `removed` goes.
        if (!removed->IsSoleReference() || m_spare.size() == kKeptSpares)
            return;
        removed->ClearValue();
        m_spare.push_back(std::move(removed));
    }

    std::vector<Ref<ParameterObject>> m_items;
    std::vector<Ref<ParameterObject>> m_spare; // removed parameters that nobody holds
};

// CreateParameter's work: `value` is copied, or with `takeOver` moved into the
// parameter, leaving the caller's VARIANT VT_EMPTY.
HRESULT MakeParameter(const char16_t* name, std::size_t length, DataTypeEnum type,
                      ParameterDirectionEnum direction, LONG size, VARIANT& value, bool takeOver,
                      ParametersObject* lender, Ref<ParameterObject>& parameter)
{
    if (direction != adParamInput && direction != adParamUnknown)
        return ADO_E_FEATURENOTAVAILABLE;
    Value direct;
    // An omitted value arrives as VT_ERROR with DISP_E_PARAMNOTFOUND and is stored as Null. A
    // by-reference value is copied even with `takeOver`, because the data it points at is not the
    // VARIANT's to give away.
    if (value.vt == (VT_ERROR) && value.scode == DISP_E_PARAMNOTFOUND)
        direct = Value::Null();
    else if (takeOver && !(value.vt & VT_BYREF))
        std::swap(*direct.Put(), value);
    else if (FAILED(VariantCopyInd(direct.Put(), &value)))
        return DISP_E_TYPEMISMATCH;
    // The spare is taken only once the value is ready, so a value that cannot be copied costs the
    // collection nothing. Without a lender a new parameter is made.
    if (Ref<ParameterObject> spare = lender ? lender->TakeSpare() : Ref<ParameterObject>()) {
        spare->Reset(name, length, type, size, std::move(direct));
        parameter = std::move(spare);
        return S_OK;
    }
    parameter = Ref<ParameterObject>(new ParameterObject(
        name ? std::u16string(name, length) : std::u16string(), type, size, std::move(direct)));
    return S_OK;
}

HRESULT MakeParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                      VARIANT& value, bool takeOver, ParametersObject* lender, ADOParameter** parameter)
{
    if (!parameter)
        return E_POINTER;
    *parameter = nullptr;
    Ref<ParameterObject> made;
    const HRESULT hr = MakeParameter(name, name ? SysStringLen(name) : 0, type, direction, size, value,
                                     takeOver, lender, made);
    *parameter = made.Detach();
    return hr;
}

} // namespace

// The command itself. The ADO methods and the exported functions at the end of the file share its
// text, parameters and buffers.
class CommandObject : public ObjectT<ADOCommand>
{
public:
    HRESULT get_CommandTimeout(LONG* seconds) override { return PutOut(seconds, m_timeout); }
    HRESULT put_CommandTimeout(LONG seconds) override
    {
        if (seconds < 0)
            return ADO_E_INVALIDARGUMENT;
        m_timeout = seconds;
        return S_OK;
    }
    HRESULT get_ActiveConnection(ADOConnection** connection) override
    {
        if (!connection)
            return E_POINTER;
        *connection = m_connection.AddRefOut();
        return S_OK;
    }
    HRESULT putref_ActiveConnection(ADOConnection* connection) override
    {
        // Null is allowed and detaches the command; a connection of another class is refused,
        // since runs need ConnectionObject's session and error list.
        if (connection && !AsOurs(connection))
            return ADO_E_INVALIDARGUMENT;
        m_connection = Ref<ADOConnection>(connection, true);
        // The timeout is copied once, while the command has none of its own. Attached to a
        // connection with 60, the command keeps 60 even when it later moves to one with 10.
        if (connection && m_timeout < 0)
            m_timeout = AsOurs(connection)->CommandTimeout();
        return S_OK;
    }
    HRESULT get_CommandText(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = SysAllocStringLen(m_text.data(), static_cast<UINT>(m_text.size()));
        return S_OK;
    }
    HRESULT put_CommandText(BSTR text) override
    {
        m_text = Text(text);
        // Each assignment gets a new stamp, even for an equal text, so a stamp never stands for
        // two different texts of a command.
        m_stamp = NewTextStamp();
        return S_OK;
    }
    HRESULT Execute(VARIANT* recordsAffected, LONG options, ADORecordset** recordset) override
    {
        if (recordset)
            *recordset = nullptr;
        Session* session = RunSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        std::unique_ptr<Cursor> rows;
        LONG affected = 0;
        // Rows are asked for only if the caller can receive them; otherwise the session gets a
        // null cursor pointer.
        const bool wantRows = !(options & adExecuteNoRecords) && recordset;
        m_parameters->Values(m_bound);
        const HRESULT hr =
            session->Execute(m_text, m_stamp, m_bound, Timeout(), wantRows ? &rows : nullptr, &affected);
        if (FAILED(hr))
            return hr;
        if (recordsAffected) {
            // The caller's VARIANT may hold something already, so it is cleared before the count
            // goes in.
            VariantClear(recordsAffected);
            recordsAffected->vt = VT_I4;
            recordsAffected->lVal = affected;
        }
        if (wantRows) {
            ADORecordset* made = nullptr;
            CreateADORecordset(&made);
            Ref<ADORecordset> result(made);
            VARIANT source;
            VariantInit(&source);
            source.vt = VT_UNKNOWN;
            // No reference is added for the VARIANT, which is why `source` must not be cleared
            // afterwards; the command outlives the call anyway.
            source.punkVal = this;
            VARIANT omitted;
            VariantInit(&omitted);
            omitted.vt = VT_ERROR;
            omitted.scode = DISP_E_PARAMNOTFOUND;
            // The rows already run: hand them over instead of running again.
            m_pending = std::move(rows);
            const HRESULT opened =
                result->Open(source, omitted, adOpenForwardOnly, adLockReadOnly, adCmdText);
            // Run normally has emptied this already. If Open failed before it got that far, a
            // leftover cursor would be handed to the next record set as its result.
            m_pending.reset();
            if (FAILED(opened))
                return opened;
            *recordset = result.AddRefOut();
        }
        return S_OK;
    }
    // Execute without rows, the values bound by position in place of the parameters.
    HRESULT ExecuteWith(const VARIANT* values, const DataTypeEnum* types, std::size_t count)
    {
        Session* session = RunSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        // The session is required before binding, so a closed connection leaves m_bound as it was.
        // The caller's VARIANTs must stay unchanged until Execute returns.
        BindWith(values, types, count);
        LONG affected = 0;
        return session->Execute(m_text, m_stamp, m_bound, Timeout(), nullptr, &affected);
    }
    // ExecuteWith for each of the rows of `values` (`columns` values each) in turn;
    // `done` receives the count of rows that ran.
    HRESULT ExecuteRowsWith(const VARIANT* values, const DataTypeEnum* types, std::size_t rows,
                            std::size_t columns, std::size_t& done)
    {
        done = 0;
        Session* session = RunSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        // The values lie row after row, with a type for each value and not just for each column: 3
        // rows of 2 columns need 6 values and 6 types, and the second row is values[2] and
        // values[3].
        BindWith(values, types, rows * columns);
        return session->ExecuteRows(m_text, m_stamp, m_bound, columns, Timeout(), done);
    }
    // The values the next run binds by position in place of the parameters (Run,
    // ReadFirstRow with `bound`).
    void BindWith(const VARIANT* values, const DataTypeEnum* types, std::size_t count)
    {
        // Replaces whatever the last run bound. With `count` 0 nothing is read, so both pointers
        // may then be null.
        m_bound.clear();
        for (std::size_t i = 0; i < count; ++i)
            m_bound.push_back({types[i], BoundVariant(values[i])});
    }
    HRESULT CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                            VARIANT value, ADOParameter** parameter) override
    {
        return MakeParameter(name, type, direction, size, value, false, m_parameters.Get(), parameter);
    }
    HRESULT get_Parameters(ADOParameters** parameters) override
    {
        if (!parameters)
            return E_POINTER;
        *parameters = m_parameters.AddRefOut();
        return S_OK;
    }

    ParametersObject* Parameters_() const { return m_parameters.Get(); }

    // For a record set opened on this command; with `bound` the values of BindWith
    // in place of the parameters.
    HRESULT Run(Ref<ADOConnection>& connection, std::unique_ptr<Cursor>& rows, bool bound = false)
    {
        connection = m_connection;
        ConnectionObject* ours = m_connection ? AsOurs(m_connection.Get()) : nullptr;
        if (!ours)
            return ADO_E_OBJECTCLOSED;
        // Checked before the error list is cleared and before the session is required: these rows
        // belong to an Execute still in progress, whose recorded messages should survive.
        if (m_pending) {
            rows = std::move(m_pending);
            return S_OK;
        }
        ours->Errors()->Clear();
        Session* session = ours->RequireSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        if (!bound)
            m_parameters->Values(m_bound);
        const HRESULT hr = session->Execute(m_text, m_stamp, m_bound, Timeout(), &rows, nullptr);
        // A statement such as an update can succeed without a cursor. A record set cannot open on
        // that, so it becomes an error here.
        if (SUCCEEDED(hr) && !rows)
            return ours->Errors()->Add(ADO_E_OBJECTCLOSED, u"The statement returns no rows");
        return hr;
    }

    // The first row alone (ExecuteADOCommandFirstRow); `values` and `types` are
    // emptied already.
    HRESULT ReadFirstRow(LONG count, VARIANT* values, DataTypeEnum* types, bool& found, bool bound)
    {
        found = false;
        Session* session = RunSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        if (!bound)
            m_parameters->Values(m_bound);
        bool read = false;
        const HRESULT hr =
            session->FirstRow(m_text, m_stamp, m_bound, Timeout(), m_firstRow, m_firstTypes, read);
        if (FAILED(hr))
            return hr;
        // S_FALSE says the statement has no result set at all, which is an error. A result set
        // without rows is a success that leaves `found` false.
        if (hr == S_FALSE)
            return AsOurs(m_connection.Get())
                ->Errors()
                ->Add(ADO_E_OBJECTCLOSED, u"The statement returns no rows");
        if (!read)
            return S_OK;
        found = true;
        // With `count` 5 and a row of 3 columns, three values are filled and the other two stay
        // VT_EMPTY. With `count` 2 the third column is not handed out.
        const std::size_t given = std::min(static_cast<std::size_t>(count), m_firstRow.size());
        for (std::size_t i = 0; i < given; ++i) {
            // Detach passes ownership to the caller. The plain assignment frees nothing, hence the
            // demand that `values` be empty beforehand.
            values[i] = m_firstRow[i].Detach();
            if (types)
                types[i] = m_firstTypes[i];
        }
        return S_OK;
    }

private:
    // A negative value means no timeout was set and no connection gave one; 30 seconds then apply.
    // An explicit 0 is passed on as 0.
    LONG Timeout() const { return m_timeout < 0 ? 30 : m_timeout; }
    // The session a run goes to, the connection's errors cleared; null while the
    // connection is closed.
    Session* RunSession()
    {
        ConnectionObject* connection = m_connection ? AsOurs(m_connection.Get()) : nullptr;
        if (!connection)
            return nullptr;
        // Cleared first, because RequireSession records the closed connection as an error and that
        // entry has to remain.
        connection->Errors()->Clear();
        return connection->RequireSession();
    }

    Ref<ADOConnection> m_connection;
    std::u16string m_text;
    TextStamp m_stamp = kNoStamp; // m_text's, new with every text
    LONG m_timeout = -1;          // the connection's until set
    Ref<ParametersObject> m_parameters{new ParametersObject};
    std::vector<BoundValue> m_bound; // the views of one run, kept for its capacity
    // Set only while Execute opens its record set; Run moves it out.
    std::unique_ptr<Cursor> m_pending;
    Row m_firstRow;                         // kept for its capacity
    std::vector<DataTypeEnum> m_firstTypes; // the same
};

// Null if the interface belongs to another implementation. The exported functions rely on this
// before they touch CommandObject's own members.
CommandObject* AsOurs(ADOCommand* command)
{
    return ExactlyOurs<CommandObject>(command);
}

HRESULT RunCommand(CommandObject* command, Ref<ADOConnection>& connection, std::unique_ptr<Cursor>& rows)
{
    return command->Run(connection, rows);
}

TextStamp NewTextStamp()
{
    // Starting one above kNoStamp keeps a real text apart from "no stamp". Commands on different
    // threads share the counter; relaxed order suffices because only uniqueness matters, not the
    // order of other memory writes.
    static std::atomic<TextStamp> next{kNoStamp + 1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Runs the statement and fetches a single row, after which the cursor is destroyed on return.
// Three outcomes need telling apart: S_FALSE for no result set, S_OK with `found` false for an
// empty one, and S_OK with `found` true.
HRESULT Session::FirstRow(const std::u16string& sql, TextStamp stamp, const std::vector<BoundValue>& values,
                          LONG timeout, Row& row, std::vector<DataTypeEnum>& types, bool& found)
{
    found = false;
    std::unique_ptr<Cursor> rows;
    HRESULT hr = Execute(sql, stamp, values, timeout, &rows, nullptr);
    if (FAILED(hr))
        return hr;
    if (!rows)
        return S_FALSE;
    hr = rows->Fetch(row);
    // A success code other than S_OK means the rows are at an end, so it is turned into S_OK. It
    // must not leak out as S_FALSE, which here means something else.
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_OK;
    found = true;
    types.clear();
    for (const ColumnInfo& column : rows->Columns())
        types.push_back(column.type);
    return S_OK;
}

// Runs the statement once per slice of `columns` values, reusing one buffer. It stops at the first
// failure and does not undo the rows before it; a caller who wants all or nothing needs a
// transaction around it.
HRESULT Session::ExecuteRows(const std::u16string& sql, TextStamp stamp,
                             const std::vector<BoundValue>& values, std::size_t columns, LONG timeout,
                             std::size_t& done)
{
    done = 0;
    if (columns == 0 || values.size() % columns != 0)
        return E_INVALIDARG;
    std::vector<BoundValue> row;
    row.reserve(columns);
    // `done` goes up only after a row has succeeded: if the third of four rows fails, it stays at
    // 2.
    for (std::size_t first = 0; first < values.size(); first += columns, ++done) {
        row.assign(values.begin() + static_cast<std::ptrdiff_t>(first),
                   values.begin() + static_cast<std::ptrdiff_t>(first + columns));
        LONG affected = 0;
        if (const HRESULT hr = Execute(sql, stamp, row, timeout, nullptr, &affected); FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace platform::dataaccess

using namespace platform::dataaccess;

HRESULT CreateADOCommand(ADOCommand** command)
{
    if (!command)
        return E_POINTER;
    *command = new CommandObject;
    return S_OK;
}

namespace {

// ExecuteADOCommandFirstRow's work; with `bound` the command binds the values given
// to BindWith.
HRESULT FirstRow(CommandObject* ours, LONG count, VARIANT* values, DataTypeEnum* types, VARIANT_BOOL* found,
                 bool bound)
{
    // Clearing comes before the run, so the caller finds empty values after a failure or an empty
    // result too, and ReadFirstRow may overwrite them.
    for (LONG i = 0; i < count; ++i) {
        VariantClear(&values[i]);
        if (types)
            types[i] = adEmpty;
    }
    bool read = false;
    const HRESULT hr = ours->ReadFirstRow(count, values, types, read, bound);
    if (read)
        *found = VARIANT_TRUE;
    return hr;
}

} // namespace

HRESULT ExecuteADOCommandFirstRow(ADOCommand* command, LONG count, VARIANT* values, DataTypeEnum* types,
                                  VARIANT_BOOL* found)
{
    if (!found || (count > 0 && !values))
        return E_POINTER;
    *found = VARIANT_FALSE;
    // These checks come before `values` is cleared, so a rejected call leaves the caller's values
    // as they were.
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    if (!ours || count < 0)
        return ADO_E_INVALIDARGUMENT;
    return FirstRow(ours, count, values, types, found, false);
}

HRESULT ExecuteADOCommandFirstRowWith(ADOCommand* command, LONG boundCount, const VARIANT* bound,
                                      const DataTypeEnum* boundTypes, LONG count, VARIANT* values,
                                      DataTypeEnum* types, VARIANT_BOOL* found)
{
    if (!found || (count > 0 && !values) || (boundCount > 0 && (!bound || !boundTypes)))
        return E_POINTER;
    *found = VARIANT_FALSE;
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    if (!ours || count < 0 || boundCount < 0)
        return ADO_E_INVALIDARGUMENT;
    // Only views are taken here, and FirstRow clears `values` before the statement runs. The bound
    // VARIANTs must therefore not be among the output ones.
    ours->BindWith(bound, boundTypes, static_cast<std::size_t>(boundCount));
    return FirstRow(ours, count, values, types, found, true);
}

HRESULT ExecuteADOCommandWith(ADOCommand* command, LONG count, const VARIANT* values,
                              const DataTypeEnum* types)
{
    if (count > 0 && (!values || !types))
        return E_POINTER;
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    if (!ours || count < 0)
        return ADO_E_INVALIDARGUMENT;
    return ours->ExecuteWith(values, types, static_cast<std::size_t>(count));
}

HRESULT ExecuteADOCommandRowsWith(ADOCommand* command, LONG rows, LONG columns, const VARIANT* values,
                                  const DataTypeEnum* types, LONG* done)
{
    if (!done)
        return E_POINTER;
    *done = 0;
    if (rows > 0 && (!values || !types))
        return E_POINTER;
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    if (!ours || rows < 0 || columns <= 0)
        return ADO_E_INVALIDARGUMENT;
    // No rows is a success even on a closed connection, since the session is never asked for.
    if (rows == 0)
        return S_OK;
    std::size_t ran = 0;
    const HRESULT hr = ours->ExecuteRowsWith(values, types, static_cast<std::size_t>(rows),
                                             static_cast<std::size_t>(columns), ran);
    *done = static_cast<LONG>(ran);
    return hr;
}

HRESULT CreateADOParameterFrom(ADOCommand* command, BSTR name, DataTypeEnum type,
                               ParameterDirectionEnum direction, LONG size, VARIANT* value,
                               ADOParameter** parameter)
{
    if (!value)
        return E_POINTER;
    // The command only lends a spare parameter; the result is not appended to it. With a null
    // command a new parameter is allocated.
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    return MakeParameter(name, type, direction, size, *value, true, ours ? ours->Parameters_() : nullptr,
                         parameter);
}

HRESULT AppendADOParameterFrom(ADOCommand* command, const char16_t* name, int length, DataTypeEnum type,
                               LONG size, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    if (!ours || length < 0 || (length && !name))
        return ADO_E_INVALIDARGUMENT;
    // What MakeParameter takes, read before anything is appended.
    VARIANT taken{}; // VT_EMPTY, as VariantInit leaves it
    if (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND)
        taken.vt = VT_NULL;
    else if (!(value->vt & VT_BYREF))
        std::swap(taken, *value);
    else if (FAILED(VariantCopyInd(&taken, value)))
        return DISP_E_TYPEMISMATCH;
    // TakeValue leaves `taken` empty, so nothing remains to be freed here.
    ours->Parameters_()->AppendRefilled(name, static_cast<std::size_t>(length), type, size).TakeValue(taken);
    return S_OK;
}

HRESULT AppendADOParameterText(ADOCommand* command, const char16_t* name, int length, DataTypeEnum type,
                               LONG size, const char16_t* text, int textLength)
{
    CommandObject* ours = command ? AsOurs(command) : nullptr;
    // A zero `textLength` with a null `text` is accepted and stores an empty string, not Null.
    if (!ours || length < 0 || (length && !name) || textLength < 0 || (textLength && !text))
        return ADO_E_INVALIDARGUMENT;
    ours->Parameters_()
        ->AppendRefilled(name, static_cast<std::size_t>(length), type, size)
        .SetText(text, static_cast<std::size_t>(textLength));
    return S_OK;
}

HRESULT PutADOParameterValueFrom(ADOParameter* parameter, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    auto* ours = ExactlyOurs<ParameterObject>(parameter);
    if (!ours)
        return ADO_E_INVALIDARGUMENT;
    // A by-reference value points at storage the caller keeps, so it is copied and `*value` stays
    // as it was. Other values are moved, which leaves `*value` empty.
    if (value->vt & VT_BYREF)
        return ours->put_Value(*value);
    ours->TakeValue(*value);
    return S_OK;
}

HRESULT PutADOParameterText(ADOParameter* parameter, const char16_t* text, int length)
{
    auto* ours = ExactlyOurs<ParameterObject>(parameter);
    if (!ours || length < 0 || (length && !text))
        return ADO_E_INVALIDARGUMENT;
    ours->SetText(text, static_cast<std::size_t>(length));
    return S_OK;
}

HRESULT DeleteADOParameters(ADOParameters* parameters)
{
    auto* ours = ExactlyOurs<ParametersObject>(parameters);
    if (!ours)
        return ADO_E_INVALIDARGUMENT;
    ours->DeleteAll();
    return S_OK;
}

HRESULT CreateADOParameter(ADOParameter** parameter)
{
    if (!parameter)
        return E_POINTER;
    *parameter = new ParameterObject;
    return S_OK;
}
