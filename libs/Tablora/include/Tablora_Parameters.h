// DBParameters: the parameters of one command, for the "?" markers of its statement
// in creation order. It lives inside its command and shares the command's identity
// and count.
//
// The type a value's parameter gets, by the value's kind and the dialect:
//
//   | value                    | dialect         | type        | size   | sent           |
//   |--------------------------|-----------------|-------------|--------|----------------|
//   | text, not empty          | any             | adVarWChar  | length | the text       |
//   | text, empty              | any             | adVarWChar  | 1      | NULL           |
//   | integer                  | any             | adInteger   | 4      | the int        |
//   | double                   | any             | adDouble    | 8      | the double     |
//   | bool                     | Oracle          | adInteger   | 1      | 1 or 0         |
//   | bool                     | others          | adBoolean   | 1      | the bool       |
//   | date-time, zero          | Access, SQL Srv | adDate      | 4      | the int 0      |
//   | date-time, zero          | SQLite, PgSQL   | adDate      | 1      | 1899-12-30     |
//   | date-time, otherwise     | any             | adDate      | 1      | the date-time  |
//   | bytes                    | any             | adVarBinary | count  | the bytes      |
//
// A value of any other kind, or none, is refused before anything is appended.
#pragma once

#include "Tablora_Interfaces.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_DPtr.h>

namespace Tablora {

class DBCommand;

class DBParameters : public IParameters
{
public:
    explicit DBParameters(DBCommand* command);
    virtual ~DBParameters() = default;
    DBParameters(const DBParameters&) = delete;
    DBParameters& operator=(const DBParameters&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_outer.AddRef(); }
    std::uint32_t Release() override { return m_outer.Release(); }

    // ---- IParameters ----

    void ClearParam(const LightString& name) override;
    void ClearParam(int index) override;
    void CreateBlobParam(const LightString& name, const Value& value) override;
    void CreateBlobParam(const LightString& name, const void* data, int count) override;
    void CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties) override;
    void CreateParam_(const LightString& name, const Value& value) override;
    bool GetBoolValue(const LightString& name) const override;
    bool GetBoolValue(int index) const override;
    int GetCount() const override;
    void DeleteParam(int index) override;
    void DeleteParam(const LightString& name) override;
    void Empty() override;
    void GetValue_(const LightString& name, Value& value) const override;
    void GetValue_(int index, Value& value) const override;
    bool IsEmpty() const override { return m_createdCount == 0; }
    bool ParamIsNull(const LightString& name) const override;
    bool ParamIsNull(int index) const override;
    void SetBlobValue(const LightString& name, const char* data, int count) override;
    void SetBlobValue(int index, const char* data, int count) override;
    void SetValue(const LightString& name, bool value) override;
    void SetValue(int index, bool value) override;
    void SetValue(const LightString& name, const Chronel::DateTime& value) override;
    void SetValue(int index, const Chronel::DateTime& value) override;
    void SetValue(const LightString& name, double value) override;
    void SetValue(int index, double value) override;
    void SetValue(const LightString& name, int value) override;
    void SetValue(int index, int value) override;
    void SetValue(const LightString& name, long value) override;
    void SetValue(int index, long value) override;
    void SetValue(const LightString& name, const String& value) override;
    void SetValue(int index, const String& value) override;
    void SetValue(const LightString& name, const LightString& value) override;
    void SetValue(int index, const LightString& value) override;

    // ---- on one parameter ----

    Holdwell::CoPtrC<DBParameters> Self() const { return Holdwell::CoPtrC<DBParameters>(this, true); }
    Holdwell::CoPtr<DBParameters> Self() { return Holdwell::CoPtr<DBParameters>(this, true); }
    // The command's parameter collection.
    Holdwell::CoPtr<ADOParameters> GetParams() const;
    // Raise "Could not get parameter with index %d" / "Could not find parameter with
    // name %s" whatever the provider reported.
    Holdwell::CoPtr<ADOParameter> GetParam(int index) const;
    Holdwell::CoPtr<ADOParameter> GetParam(const LightString& name) const;
    Holdwell::CoPtr<ADOParameter> GetParamByIndex_(int index) const;
    Holdwell::CoPtr<ADOParameter> GetParamByName_(const LightString& name) const;
    String GetParamName(const Holdwell::CoPtr<ADOParameter>& param) const;
    bool ParamIsNull(const Holdwell::CoPtr<ADOParameter>& param) const;
    // Raises "The parameter %s is null".
    void CheckParamNotNull(const Holdwell::CoPtr<ADOParameter>& param) const;
    void ClearParam(const Holdwell::CoPtr<ADOParameter>& param);
    void DeleteParamByIndex_(int index);
    void DeleteParamByName_(const LightString& name);
    void GetValue__(const Holdwell::CoPtr<ADOParameter>& param, Value& value) const;
    void SetBlobValue(const Holdwell::CoPtr<ADOParameter>& param, const char* data, int count);
    void SetParamSize(const Holdwell::CoPtr<ADOParameter>& param, int size);
    void SetValue_(const Holdwell::CoPtr<ADOParameter>& param, bool value);
    void SetValue_(const Holdwell::CoPtr<ADOParameter>& param, const Chronel::DateTime& value);
    void SetValue_(const Holdwell::CoPtr<ADOParameter>& param, double value);
    void SetValue_(const Holdwell::CoPtr<ADOParameter>& param, int value);
    void SetValue_(const Holdwell::CoPtr<ADOParameter>& param, const LightString& value);

private:
    void Append_(const Holdwell::CoPtr<ADOParameter>& param);
    void Put_(const Holdwell::CoPtr<ADOParameter>& param, const VARIANT& value);
    // A number's VARIANT, taken over (left empty).
    void PutNumber_(const Holdwell::CoPtr<ADOParameter>& param, VARIANT& value);
    void PutText_(const Holdwell::CoPtr<ADOParameter>& param, const LightString& text);
    DriverType DriverType_() const;

    // Raises the failure of a look-up or deletion with the message `id` names.
    template <class Key>
    [[noreturn]] void RaiseNotFound_(unsigned id, const char* idText, const Key& key) const;

    Holdwell::AggregatedUnknown m_outer;
    DBCommand* m_command;                    // the owner; not counted
    Holdwell::CoPtr<ADOParameters> m_params; // the command's collection, for its life
    int m_createdCount = 0;
};

// Destroys a DBParameters in the library that made it; null is ignored.
void Delete_DBParameters(const DBParameters* params);

using DBParametersPtr =
    Holdwell::DPtr<DBParameters, Holdwell::DeleteFunc<DBParameters, &Delete_DBParameters>>;

} // namespace Tablora
