// Small conveniences for driving the object model from tests.
#pragma once

#include "platform/dataaccess.h"
#include "platform/safearray.h"

#include <kelmar/testing/OwnedVariant.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dataaccess_test {

// A counted interface pointer.
template <class I>
class Ptr
{
public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr()
    {
        if (m_p)
            m_p->Release();
    }
    // Gives the slot to a creating call, which stores a reference that this object then owns. What
    // the slot held before is not released, so use it on an empty Ptr.
    I** Out() { return &m_p; }
    I* operator->() const { return m_p; }
    // Lends the pointer without adding a reference; it is good only while something else keeps the
    // object alive.
    I* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    I* m_p = nullptr;
};

// Owns one BSTR and frees it at the end of its life. SysFreeString accepts null, so a default-made
// one needs no check. Copying is deleted because two owners would free the same string.
class Bstr
{
public:
    explicit Bstr(std::u16string_view text)
        : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {}
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    ~Bstr() { SysFreeString(m_b); }
    // Lends the string for a call. A temporary such as Bstr(text) lives until the full call
    // expression ends, so the callee can read it but must not free it.
    operator BSTR() const { return m_b; }
    BSTR* Out() { return &m_b; }
    std::u16string Text() const { return m_b ? std::u16string(m_b, SysStringLen(m_b)) : std::u16string(); }

private:
    BSTR m_b = nullptr;
};

using Var = KelmarTest::OwnedVariant;

// Reads a byte array one element at a time. A value of another type gives an empty vector too, so
// check the type where that difference matters.
inline std::vector<unsigned char> Bytes(const VARIANT& v)
{
    std::vector<unsigned char> out;
    if (v.vt != (VT_ARRAY | VT_UI1))
        return out;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(v.parray, 1, &low);
    SafeArrayGetUBound(v.parray, 1, &high);
    // The upper bound is inclusive; an empty array has high below low and the loop does not run.
    for (LONG i = low; i <= high; ++i) {
        unsigned char b = 0;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(b);
    }
    return out;
}

inline std::u16string Text(const VARIANT& v)
{
    return v.vt == VT_BSTR && v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal))
                                        : std::u16string();
}

inline HRESULT OpenConnection(std::u16string_view text, Ptr<ADOConnection>& connection)
{
    // Only the creation is checked here. The result of Open goes back to the caller, so a test can
    // also expect it to fail.
    EXPECT_EQ(CreateADOConnection(connection.Out()), S_OK);
    return connection->Open(Bstr(text));
}

// A command on `connection` with the statement `sql`, and its parameter collection.
struct CommandOn
{
    CommandOn(ADOConnection* connection, std::u16string_view sql)
    {
        CreateADOCommand(command.Out());
        command->putref_ActiveConnection(connection);
        command->put_CommandText(Bstr(sql));
        command->get_Parameters(parameters.Out());
    }

    // Members are destroyed in reverse order, so the parameter collection is released before its
    // command.
    Ptr<ADOCommand> command;
    Ptr<ADOParameters> parameters;
};

// Runs a statement without rows; the values bind to its markers in order.
inline HRESULT Exec(ADOConnection* connection, std::u16string_view sql,
                    std::vector<std::pair<DataTypeEnum, Var*>> values = {})
{
    const CommandOn on(connection, sql);
    const Ptr<ADOCommand>& command = on.command;
    const Ptr<ADOParameters>& parameters = on.parameters;
    // Parameters are appended unnamed and in list order, since the markers are matched by
    // position. The list holds pointers, so each Var has to outlive the call.
    for (auto& [type, value] : values) {
        Ptr<ADOParameter> parameter;
        command->CreateParameter(nullptr, type, adParamInput, 0, value->v, parameter.Out());
        parameters->Append(parameter.Get());
    }
    return command->Execute(nullptr, adExecuteNoRecords, nullptr);
}

// Opens a static client-side record set (or a forward-only one) over `sql`.
inline HRESULT Query(ADOConnection* connection, std::u16string_view sql, Ptr<ADORecordset>& recordset,
                     CursorTypeEnum cursor = adOpenStatic, LockTypeEnum lock = adLockReadOnly)
{
    CreateADORecordset(recordset.Out());
    // The location has to be set before Open, as it takes effect on opening. Cursor types other
    // than adOpenStatic get the server side.
    recordset->put_CursorLocation(cursor == adOpenStatic ? adUseClient : adUseServer);
    Var source = Var::Text(sql);
    Var active = Var::Unknown(connection);
    return recordset->Open(source.v, active.v, cursor, lock, adCmdText);
}

// Sets a field of the current row.
inline HRESULT Put(ADORecordset* recordset, std::u16string_view field, const Var& value)
{
    Ptr<ADOFields> fields;
    recordset->get_Fields(fields.Out());
    Ptr<ADOField> item;
    Var name = Var::Text(field);
    if (HRESULT hr = fields->get_Item(name.v, item.Out()); FAILED(hr))
        return hr;
    return item->put_Value(value.v);
}

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper: the
// calling test goes on, so `out` may then not hold the field's value.
inline void Value(ADORecordset* recordset, std::u16string_view field, Var& out)
{
    Ptr<ADOFields> fields;
    ASSERT_EQ(recordset->get_Fields(fields.Out()), S_OK);
    Ptr<ADOField> item;
    Var name = Var::Text(field);
    ASSERT_EQ(fields->get_Item(name.v, item.Out()), S_OK) << std::string(field.begin(), field.end());
    // Frees what an earlier read left, so one Var can serve several reads.
    VariantClear(&out.v);
    ASSERT_EQ(item->get_Value(&out.v), S_OK);
}

// The descriptions of the connection's error list.
inline std::vector<std::u16string> Descriptions(ADOConnection* connection)
{
    Ptr<ADOErrors> errors;
    connection->get_Errors(errors.Out());
    LONG count = 0;
    errors->get_Count(&count);
    std::vector<std::u16string> out;
    for (LONG i = 0; i < count; ++i) {
        Ptr<ADOError> error;
        Var index = Var::I4(i);
        errors->get_Item(index.v, error.Out());
        // A new Bstr for each error, since Out() would let a second string overwrite the first
        // without freeing it.
        Bstr text;
        error->get_Description(text.Out());
        out.push_back(text.Text());
    }
    return out;
}

// Text for failure messages: each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair
// gives two.
inline std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace dataaccess_test
