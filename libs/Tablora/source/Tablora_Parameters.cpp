#include "Tablora_Parameters.h"

#include "Tablora_Command.h"
#include "Tablora_Errors.h"
#include "Tablora_Keys.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>
#include <Vexbind_ValueBridge.h>
#include <ZEPT_CreateValue.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <cstring>
#include <typeinfo>

namespace Tablora {

namespace {

using Private::IndexKey;
using Private::LoadStringA;
using Private::NameKey;

[[noreturn]] void RaiseDB(const StringA& message)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(message)));
}

StringA QuotedName(const LightString& name)
{
    return StringA(String(name).SQuote());
}

// A VARIANT holding nothing to free, of type `vt` with `set` writing its value.
template <class Set>
VARIANT PlainVariant(VARTYPE vt, Set&& set)
{
    VARIANT plain{}; // VT_EMPTY, as VariantInit leaves it
    plain.vt = vt;
    set(plain);
    return plain;
}

VARIANT IntegerVariant(int number)
{
    return PlainVariant(VT_I4, [&](VARIANT& v) { v.lVal = number; });
}

VARIANT DoubleVariant(double number)
{
    return PlainVariant(VT_R8, [&](VARIANT& v) { v.dblVal = number; });
}

// What `value` holds when it is exactly a ZEPT::Value<T>, read in place; otherwise
// the payload converted to T into `converted`. The common kinds so skip the
// conversion machinery.
template <class T>
const T& PayloadOf(const IParameters::Value& value, T& converted)
{
    const ZEPT::IValue* held = value.GetValue().Get();
    if (held && typeid(*held) == typeid(ZEPT::Value<T>))
        return static_cast<const ZEPT::Value<T>*>(held)->GetValue();
    ZEPT::Convert(converted, value);
    return converted;
}

} // namespace

DBParameters::DBParameters(DBCommand* command) : m_outer(command->GetUnknown_()), m_command(command)
{
    ADOParameters* params = nullptr;
    vosk::CheckComError(command->ADOCommand_()->get_Parameters(&params));
    m_params = Holdwell::CoPtr<ADOParameters>(params);
}

template <class Key>
void DBParameters::RaiseNotFound_(unsigned id, const char* idText, const Key& key) const
{
    RaiseDB(StringA::_Format(LoadStringA(id, idText).c_str(), key));
}

void Delete_DBParameters(const DBParameters* params)
{
    delete params;
}

DriverType DBParameters::DriverType_() const
{
    return m_command->GetConnection_()->GetDriverType();
}

// ---- finding ----------------------------------------------------------------------

Holdwell::CoPtr<ADOParameters> DBParameters::GetParams() const
{
    return m_params;
}

Holdwell::CoPtr<ADOParameter> DBParameters::GetParamByIndex_(int index) const
{
    ADOParameter* param = nullptr;
    vosk::CheckComError(m_params->get_Item(IndexKey(index), &param));
    return Holdwell::CoPtr<ADOParameter>(param);
}

Holdwell::CoPtr<ADOParameter> DBParameters::GetParamByName_(const LightString& name) const
{
    const vosk::ComString key(name);
    ADOParameter* param = nullptr;
    vosk::CheckComError(m_params->get_Item(NameKey(key.Get()), &param));
    return Holdwell::CoPtr<ADOParameter>(param);
}

// The look-ups and deletions report their own message whatever the provider said;
// they ask the collection directly, which is what the workers do as well.
Holdwell::CoPtr<ADOParameter> DBParameters::GetParam(int index) const
{
    ADOParameter* param = nullptr;
    if (FAILED(m_params->get_Item(IndexKey(index), &param)))
        RaiseNotFound_(Private::IDS_PARAMETER_INDEX_NOT_FOUND, "IDS_PARAMETER_INDEX_NOT_FOUND", index);
    return Holdwell::CoPtr<ADOParameter>(param);
}

Holdwell::CoPtr<ADOParameter> DBParameters::GetParam(const LightString& name) const
{
    Holdwell::CoPtr<ADOParameter> param;
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { param = GetParamByName_(name); }, error);
    if (!error.IsNull())
        RaiseNotFound_(Private::IDS_PARAMETER_NAME_NOT_FOUND, "IDS_PARAMETER_NAME_NOT_FOUND",
                       QuotedName(name));
    return param;
}

String DBParameters::GetParamName(const Holdwell::CoPtr<ADOParameter>& param) const
{
    vosk::ComString name;
    vosk::CheckComError(param->get_Name(name.GetAddress()));
    return name.ToStringW();
}

int DBParameters::GetCount() const
{
    LONG count = 0;
    vosk::CheckComError(m_params->get_Count(&count));
    return count;
}

// ---- creating ---------------------------------------------------------------------

void DBParameters::Append_(const Holdwell::CoPtr<ADOParameter>& param)
{
    vosk::CheckComError(m_params->Append(param.Get()));
    ++m_createdCount;
}

namespace {

// The bytes CreateBlobParam sends for `value` into `bytes`, and their count: a byte
// array's own, a text's (a wide text's UTF-16 units little-endian); 0 for none.
int BlobOf(const IParameters::Value& value, IParameters::Value& bytes)
{
    bytes = value;
    if (value.IsBinary()) {
        ZEPT::ByteArray converted;
        return PayloadOf(value, converted).Count();
    }
    if (const auto* narrow = dynamic_cast<const ZEPT::StringAValue*>(value.GetValue().Get())) {
        const StringA& text = narrow->GetValue();
        bytes = IParameters::Value(ZEPT::CreateByteArrayValue(text.c_str(), text.Length()));
        return text.Length();
    }
    if (value.GetCategory() == ZEPT::vcString) {
        String text;
        ZEPT::Convert(text, value);
        bytes = IParameters::Value(ZEPT::CreateByteArrayValue(text.c_str(), text.Length() * 2));
        return text.Length() * 2;
    }
    return 0;
}

// How a value goes into a parameter (the table of Tablora_Parameters.h), handed to
// `to`, which makes the parameter or holds the value:
//   to.Text(type, size, text, length)   a text, copied
//   to.Take(type, size, VARIANT&)       a VARIANT, taken over (left empty)
//   to.Send(type, size, const Value&)   a value, converted as CreateParameter converts it
//   to.Blob(const Value&)               bytes, as CreateBlobParam sends them
// `driver()` gives the dialect, asked only for the kinds that depend on it.
template <class To, class Driver>
void PassValue(const IParameters::Value& value, const Driver& driver, To& to)
{
    // Asked of the held value itself, not through the variant's forwarding, and once:
    // a byte array is the one kind whose category is vcByteArray, which is what
    // IsBinary answers.
    const ZEPT::IValue* held = value.GetValue().Get();
    const int category = held ? held->GetCategory() : ZEPT::vcNone;
    switch (category) {
    case ZEPT::vcByteArray:
        return to.Blob(value);
    case ZEPT::vcString: {
        String converted;
        const String& text = PayloadOf(value, converted);
        if (text.IsEmpty()) {
            // The parameter exists with its type and holds NULL.
            VARIANT null = PlainVariant(VT_NULL, [](VARIANT&) {});
            return to.Take(adVarWChar, 1, null);
        }
        return to.Text(adVarWChar, text.Length(), text.c_str(), text.Length());
    }
    case ZEPT::vcInteger: {
        int converted = 0;
        VARIANT number = IntegerVariant(PayloadOf(value, converted));
        return to.Take(adInteger, 4, number);
    }
    case ZEPT::vcFloat: {
        double converted = 0;
        VARIANT number = DoubleVariant(PayloadOf(value, converted));
        return to.Take(adDouble, 8, number);
    }
    case ZEPT::vcBool: {
        if (driver() == dtORACLE) {
            bool flag = false;
            ZEPT::Convert(flag, value);
            return to.Send(adInteger, 1, IParameters::Value(flag ? 1 : 0));
        }
        return to.Send(adBoolean, 1, value);
    }
    case ZEPT::vcDateTime: {
        // Sent as the VARIANT the value converts to: VT_DATE, or for an empty moment
        // what the driver takes for none.
        Chronel::DateTime converted;
        const Chronel::DateTime& moment = PayloadOf(value, converted);
        VARIANT date = PlainVariant(VT_DATE, [&](VARIANT& v) { moment.CopyTo(v.date); });
        if (moment.IsEmpty()) {
            switch (driver()) {
            case dtMSACCESS:
            case dtMSSQL: {
                VARIANT none = IntegerVariant(0);
                return to.Take(adDate, 4, none);
            }
            case dtSQLITE:
            case dtPOSTGRESQL: {
                // The zero date-time of automation, 1899-12-30 00:00:00.
                Chronel::DateTime zero;
                zero.Copy(0.0);
                zero.CopyTo(date.date);
                break;
            }
            default:
                break;
            }
        }
        return to.Take(adDate, 1, date);
    }
    default:
        RaiseDB(StringA::_Format(
            LoadStringA(Private::IDS_PARAMETER_TYPE_NOT_SUPPORTED, "IDS_PARAMETER_TYPE_NOT_SUPPORTED")
                .c_str(),
            "DBParameters::CreateParam_", value.GetTypeName()));
    }
}

} // namespace

void DBParameters::CreateParam_(const LightString& name, const Value& value)
{
    // The parameter is made and appended in one step, the ones of the last row filled
    // in place; it takes a number over (left empty) and copies a text.
    struct Append
    {
        DBParameters& self;
        const LightString& name;
        ADOCommand* ado;

        void Text(DataTypeEnum type, int size, const char16_t* text, int length)
        {
            vosk::CheckComError(
                AppendADOParameterText(ado, name.c_str(), name.Length(), type, size, text, length));
            ++self.m_createdCount;
        }
        void Take(DataTypeEnum type, int size, VARIANT& direct)
        {
            vosk::CheckComError(
                AppendADOParameterFrom(ado, name.c_str(), name.Length(), type, size, &direct));
            ++self.m_createdCount;
        }
        void Send(DataTypeEnum type, int size, const Value& sent)
        {
            self.Append_(self.m_command->CreateParameter(name, type, size, sent));
        }
        void Blob(const Value& bytes) { self.CreateBlobParam(name, bytes); }
    } to{*this, name, m_command->ADOCommand_().Get()};
    PassValue(
        value, [this] { return DriverType_(); }, to);
}

void DBParameters::CreateBlobParam(const LightString& name, const Value& value)
{
    Value bytes;
    if (const int count = BlobOf(value, bytes); count > 0) {
        Append_(m_command->CreateParameter(name, adVarBinary, count, bytes));
        return;
    }
    const unsigned char zero = 0;
    const Holdwell::CoPtr<ADOParameter> param =
        m_command->CreateParameter(name, adVarBinary, 1, Value(ZEPT::CreateByteArrayValue(&zero, 1)));
    Append_(param);
    ClearParam(param);
}

void BoundValues::Set(int index, const LightString& name, const IParameters::Value& value, DriverType driver)
{
    const std::size_t at = static_cast<std::size_t>(index);
    String& held = m_names[at];
    if (held.Length() != name.Length() ||
        (name.Length() > 0 && std::memcmp(held.c_str(), name.c_str(), name.Length() * sizeof(char16_t)) != 0))
        held = String(name);
    Put_(at, value, driver);
}

void BoundValues::Set(int index, const String& name, const IParameters::Value& value, DriverType driver)
{
    const std::size_t at = static_cast<std::size_t>(index);
    String& held = m_names[at];
    // The units of the held name are not read: a name that is not the held one itself
    // is shared, whatever it holds (a copy moved in: assigning would copy the units
    // into the held block when that block is its own).
    if (held.c_str() != name.c_str() || held.Length() != name.Length())
        held = String(name);
    Put_(at, value, driver);
}

void BoundValues::Put_(std::size_t at, const IParameters::Value& value, DriverType driver)
{
    struct Hold
    {
        BoundValues& self;
        std::size_t at;

        void Text(DataTypeEnum type, int, const char16_t* text, int length)
        {
            self.Text_(at, type, text, length);
        }
        void Take(DataTypeEnum type, int, VARIANT& direct) { self.Take_(at, type, direct); }
        void Send(DataTypeEnum type, int, const IParameters::Value& sent)
        {
            Vexbind::ComVariant variant;
            Vexbind::ConvertToVariant<ZEPT::VariantValue>::Convert(variant, sent);
            self.Take_(at, type, variant);
        }
        void Blob(const IParameters::Value& value)
        {
            IParameters::Value bytes;
            if (BlobOf(value, bytes) > 0) {
                ZEPT::ByteArray converted;
                const ZEPT::ByteArray& held = PayloadOf(bytes, converted);
                return self.Bytes_(at, held.GetData(), held.Count());
            }
            // One zero byte, cleared: the parameter holds NULL.
            VARIANT null = PlainVariant(VT_NULL, [](VARIANT&) {});
            Take(adVarBinary, 1, null);
        }
    } to{*this, at};
    // The kinds a save binds most, a text that is not empty and an integer held as
    // exactly these values, go in as PassValue passes them, without asking the value
    // its category. They are told by the identity of their type_info: == on two
    // type_info objects compares their names as strings whenever the objects differ,
    // as they do for every other kind. A type with a second type_info object would
    // take PassValue's way, which gives the same.
    if (const ZEPT::IValue* held = value.GetValue().Get()) {
        const std::type_info* type = &typeid(*held);
        if (type == &typeid(ZEPT::Value<String>)) {
            const String& text = static_cast<const ZEPT::Value<String>*>(held)->GetValue();
            if (!text.IsEmpty())
                return Text_(at, adVarWChar, text.c_str(), text.Length());
        } else if (type == &typeid(ZEPT::Value<int>)) {
            VARIANT number = IntegerVariant(static_cast<const ZEPT::Value<int>*>(held)->GetValue());
            return Take_(at, adInteger, number);
        }
    }
    PassValue(
        value, [driver] { return driver; }, to);
}

void DBParameters::CreateBlobParam(const LightString& name, const void* data, int count)
{
    CreateBlobParam(name, Value(ZEPT::CreateByteArrayValue(data, count)));
}

void DBParameters::CreateParams(const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        CreateParam_(pair.first, pair.second);
    }
}

// ---- deleting ---------------------------------------------------------------------

void DBParameters::DeleteParamByIndex_(int index)
{
    vosk::CheckComError(m_params->Delete(IndexKey(index)));
    --m_createdCount;
}

void DBParameters::DeleteParamByName_(const LightString& name)
{
    const vosk::ComString key(name);
    vosk::CheckComError(m_params->Delete(NameKey(key.Get())));
    --m_createdCount;
}

void DBParameters::DeleteParam(int index)
{
    if (FAILED(m_params->Delete(IndexKey(index))))
        RaiseNotFound_(Private::IDS_PARAMETER_INDEX_NOT_DELETED, "IDS_PARAMETER_INDEX_NOT_DELETED", index);
    --m_createdCount;
}

void DBParameters::DeleteParam(const LightString& name)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { DeleteParamByName_(name); }, error);
    if (!error.IsNull())
        RaiseNotFound_(Private::IDS_PARAMETER_NAME_NOT_DELETED, "IDS_PARAMETER_NAME_NOT_DELETED",
                       QuotedName(name));
}

void DBParameters::Empty()
{
    // The last first, as deleting them one by one would; the collection keeps them
    // for the next ones the command makes.
    const int count = GetCount();
    vosk::CheckComError(DeleteADOParameters(m_params.Get()));
    m_createdCount -= count;
}

// ---- reading ----------------------------------------------------------------------

bool DBParameters::ParamIsNull(const Holdwell::CoPtr<ADOParameter>& param) const
{
    Vexbind::ComVariant value;
    vosk::CheckComError(param->get_Value(&value));
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

bool DBParameters::ParamIsNull(const LightString& name) const
{
    return ParamIsNull(GetParam(name));
}

bool DBParameters::ParamIsNull(int index) const
{
    return ParamIsNull(GetParam(index));
}

void DBParameters::CheckParamNotNull(const Holdwell::CoPtr<ADOParameter>& param) const
{
    if (ParamIsNull(param))
        RaiseDB(StringA::_Format(LoadStringA(Private::IDS_PARAMETER_IS_NULL, "IDS_PARAMETER_IS_NULL").c_str(),
                                 QuotedName(GetParamName(param))));
}

void DBParameters::GetValue__(const Holdwell::CoPtr<ADOParameter>& param, Value& value) const
{
    Vexbind::ComVariant held;
    vosk::CheckComError(param->get_Value(&held));
    if (held.vt == VT_EMPTY || held.vt == VT_NULL) {
        value = Value();
        return;
    }
    Vexbind::ConvertFromVariant<ZEPT::VariantValue>::Convert(value, held);
}

void DBParameters::GetValue_(const LightString& name, Value& value) const
{
    GetValue__(GetParam(name), value);
}

void DBParameters::GetValue_(int index, Value& value) const
{
    GetValue__(GetParam(index), value);
}

bool DBParameters::GetBoolValue(const LightString& name) const
{
    Value value;
    GetValue_(name, value);
    bool flag = false;
    ZEPT::Convert(flag, value);
    return flag;
}

bool DBParameters::GetBoolValue(int index) const
{
    Value value;
    GetValue_(index, value);
    bool flag = false;
    ZEPT::Convert(flag, value);
    return flag;
}

// ---- writing ----------------------------------------------------------------------

void DBParameters::Put_(const Holdwell::CoPtr<ADOParameter>& param, const VARIANT& value)
{
    vosk::CheckComError(param->put_Value(value));
}

// The data-access layer's parameters take a number over and write a text into the
// one they hold; a parameter of another implementation gets a copy.
void DBParameters::PutNumber_(const Holdwell::CoPtr<ADOParameter>& param, VARIANT& value)
{
    HRESULT hr = PutADOParameterValueFrom(param.Get(), &value);
    if (hr == ADO_E_INVALIDARGUMENT)
        hr = param->put_Value(value);
    vosk::CheckComError(hr);
}

void DBParameters::PutText_(const Holdwell::CoPtr<ADOParameter>& param, const LightString& text)
{
    const HRESULT hr = PutADOParameterText(param.Get(), text.c_str(), text.Length());
    if (hr == ADO_E_INVALIDARGUMENT)
        Put_(param, Vexbind::ComVariant(text));
    else
        vosk::CheckComError(hr);
}

void DBParameters::ClearParam(const Holdwell::CoPtr<ADOParameter>& param)
{
    Put_(param, Vexbind::ComVariant_Null());
}

void DBParameters::ClearParam(const LightString& name)
{
    ClearParam(GetParam(name));
}

void DBParameters::ClearParam(int index)
{
    ClearParam(GetParam(index));
}

void DBParameters::SetParamSize(const Holdwell::CoPtr<ADOParameter>& param, int size)
{
    vosk::CheckComError(param->put_Size(size));
}

void DBParameters::SetValue_(const Holdwell::CoPtr<ADOParameter>& param, bool value)
{
    // Oracle has no boolean type: its columns hold 1 or 0.
    if (DriverType_() == dtORACLE)
        Put_(param, Vexbind::ComVariant(value ? 1 : 0));
    else
        Put_(param, Vexbind::ComVariant(value));
}

void DBParameters::SetValue_(const Holdwell::CoPtr<ADOParameter>& param, const Chronel::DateTime& value)
{
    Put_(param, Vexbind::ComVariant(value));
}

void DBParameters::SetValue_(const Holdwell::CoPtr<ADOParameter>& param, double value)
{
    VARIANT number = DoubleVariant(value);
    PutNumber_(param, number);
}

void DBParameters::SetValue_(const Holdwell::CoPtr<ADOParameter>& param, int value)
{
    VARIANT number = IntegerVariant(value);
    PutNumber_(param, number);
}

void DBParameters::SetValue_(const Holdwell::CoPtr<ADOParameter>& param, const LightString& value)
{
    SetParamSize(param, value.Length());
    if (value.Length() == 0)
        ClearParam(param);
    else
        PutText_(param, value);
}

void DBParameters::SetBlobValue(const Holdwell::CoPtr<ADOParameter>& param, const char* data, int count)
{
    if (!data || count <= 0) {
        ClearParam(param);
        return;
    }
    vosk::CheckComError(param->put_Attributes(adParamLong));
    vosk::CheckComError(param->put_Type(adVarBinary));
    SetParamSize(param, count);
    Vexbind::ComVariant bytes;
    Vexbind::ConvertToVariant<ZEPT::VariantValue>::Convert(bytes,
                                                           Value(ZEPT::CreateByteArrayValue(data, count)));
    Put_(param, bytes);
}

void DBParameters::SetBlobValue(const LightString& name, const char* data, int count)
{
    SetBlobValue(GetParam(name), data, count);
}

void DBParameters::SetBlobValue(int index, const char* data, int count)
{
    SetBlobValue(GetParam(index), data, count);
}

void DBParameters::SetValue(const LightString& name, bool value)
{
    SetValue_(GetParam(name), value);
}
void DBParameters::SetValue(int index, bool value)
{
    SetValue_(GetParam(index), value);
}
void DBParameters::SetValue(const LightString& name, const Chronel::DateTime& value)
{
    SetValue_(GetParam(name), value);
}
void DBParameters::SetValue(int index, const Chronel::DateTime& value)
{
    SetValue_(GetParam(index), value);
}
void DBParameters::SetValue(const LightString& name, double value)
{
    SetValue_(GetParam(name), value);
}
void DBParameters::SetValue(int index, double value)
{
    SetValue_(GetParam(index), value);
}
void DBParameters::SetValue(const LightString& name, int value)
{
    SetValue_(GetParam(name), value);
}
void DBParameters::SetValue(int index, int value)
{
    SetValue_(GetParam(index), value);
}
// A long is written as a 32-bit integer, as the databases' parameters take it.
void DBParameters::SetValue(const LightString& name, long value)
{
    SetValue_(GetParam(name), static_cast<int>(value));
}
void DBParameters::SetValue(int index, long value)
{
    SetValue_(GetParam(index), static_cast<int>(value));
}
void DBParameters::SetValue(const LightString& name, const String& value)
{
    SetValue_(GetParam(name), LightString(value));
}
void DBParameters::SetValue(int index, const String& value)
{
    SetValue_(GetParam(index), LightString(value));
}
void DBParameters::SetValue(const LightString& name, const LightString& value)
{
    SetValue_(GetParam(name), value);
}
void DBParameters::SetValue(int index, const LightString& value)
{
    SetValue_(GetParam(index), value);
}

} // namespace Tablora
