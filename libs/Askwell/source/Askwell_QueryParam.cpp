/*
 * Holds a UTF-16 name together with a variant value, makes such values from a type name and a
 * text, and writes them out as XML elements. Type names go in through CreateValue and come out of
 * GetValueTypeName; CreateValue reads Null, String, Integer, Float, Bool, DateTime and ByteArray
 * and raises an error for any other. WriteToXML joins the type name with ValueText. The free
 * functions turn sequences of parameters into property sets and back, and differ mainly in how
 * they treat an empty sequence or a null set.
 */
#include "Askwell_QueryParam.h"

#include "Askwell_XMLConstants.h"

#include <Chronel_DateTime.h>
#include <Faulter_Errors.h>
#include <Textura_NumberText.h>
#include <markwell_xmlwritestream.h>

#include <cstring>
#include <utility>

namespace Askwell {

namespace {

const char kSource[] = "Askwell_QueryParam";

// The kind names, indexed by kind + 1.
const char* const g_ValueTypeNames[] = {
    "Undefined", "Null", "String", "Integer", "Float", "Bool", "DateTime", "ArrayT", "Interface", "RefObject",
};

// The foundation's category of payloads the query model does not know.
constexpr int kOtherPayload = 9;

// Exact and case-sensitive, with the length compared first, so "Int" does not pass for "Integer".
// The test for n == 0 keeps memcmp from being handed the pointer of an empty text.
bool IsName(const Textura::LightStringT<char>& name, const char* expected)
{
    const int n = static_cast<int>(std::strlen(expected));
    return name.Length() == n && (n == 0 || std::memcmp(name.c_str(), expected, n) == 0);
}

// Code unit by code unit: parameter names are identifiers, and this order agrees
// with the hash of the name.
int CompareUnits(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    // Only the common length is compared here; a difference within it decides before the lengths
    // do.
    const int n = a.Length() < b.Length() ? a.Length() : b.Length();
    for (int i = 0; i < n; ++i) {
        if (a.c_str()[i] != b.c_str()[i])
            return a.c_str()[i] < b.c_str()[i] ? -1 : 1;
    }
    // With equal beginnings the shorter name comes first: "ab" against "abc" gives -1.
    return a.Length() < b.Length() ? -1 : a.Length() > b.Length() ? 1 : 0;
}

// The flag matters for an empty sequence alone: it selects a null pointer instead of a set without
// properties. Otherwise each parameter is passed to SetProperty in sequence order.
Holdwell::CoPtr<ZEPT::IProperties> MakeProperties(QueryParamIterator it, bool nullWhenEmpty)
{
    if (nullWhenEmpty && it.AtEnd())
        return Holdwell::CoPtr<ZEPT::IProperties>();
    const ZEPT::IEditPropertiesPtr set = ZEPT::CreateEditProperties();
    for (; !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<IQueryParam> param = it.c_At();
        set->SetProperty(param->GetName(), param->GetValue());
    }
    return Holdwell::CoPtr<ZEPT::IProperties>(set);
}

} // namespace

QueryParam::QueryParam(const QueryParam& other)
    : Holdwell::UnknownImplBase(other), IQueryParam(), m_Name(other.m_Name), m_Value(other.m_Value)
{}

// The Holdwell base is not assigned, so whatever state it keeps stays this object's own.
QueryParam& QueryParam::operator=(const QueryParam& other)
{
    m_Name = other.m_Name;
    m_Value = other.m_Value;
    return *this;
}

// CreateValue throws on an unknown type name, and then no parameter comes into being.
QueryParam::QueryParam(const Textura::StringT<char16_t>& name, const Textura::StringT<char>& typeName,
                       const Textura::StringT<char16_t>& text)
    : m_Name(name),
      m_Value(CreateValue(Textura::LightStringT<char>(typeName.c_str(), typeName.Length()), text))
{}

QueryParam::QueryParam(const Textura::StringT<char16_t>& name, const QueryValue& value)
    : m_Name(name), m_Value(value)
{}

Holdwell::CoPtr<QueryParam> QueryParam::Create(const Textura::StringT<char16_t>& name,
                                               const QueryValue& value)
{
    return Holdwell::CoPtr<QueryParam>(new QueryParam(name, value));
}

// An interface that is not answered gets a null out pointer along with E_NOINTERFACE, as COM
// requires, so the caller is not left with a stale pointer.
HRESULT QueryParam::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IQueryParam>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// The CompareName forms order by name alone and return -1, 0 or 1; two parameters with different
// values but the same name compare as equal.
int QueryParam::CompareName(const IQueryParam& other) const
{
    return CompareUnits(m_Name, other.GetName());
}

int QueryParam::CompareName(const Holdwell::CoPtrC<IQueryParam>& other) const
{
    return CompareUnits(m_Name, other->GetName());
}

int QueryParam::CompareName(const Textura::StringT<char16_t>& name) const
{
    return CompareUnits(m_Name, name);
}

int QueryParam::CompareName_(const QueryParam& other) const
{
    return CompareUnits(m_Name, other.m_Name);
}

Holdwell::CoPtr<IQueryParam> QueryParam::CreateCopy() const
{
    return Holdwell::CoPtr<IQueryParam>(new QueryParam(*this));
}

Textura::StringT<char> QueryParam::GetValueTypeName() const
{
    const ZEPT::IValue* value = m_Value.GetValue().Get();
    if (!value)
        return Textura::StringT<char>(GetValueKindName(ZEPT::vcNone));
    // Asked before the category, because the table of kind names has no entry for byte arrays and
    // the category alone would give another name.
    if (value->IsBinary())
        return Textura::StringT<char>("ByteArray");
    return Textura::StringT<char>(GetValueKindName(value->GetCategory()));
}

// Shifts the kind by one to index the table: 1 gives index 2, "String", and -1 gives "Undefined".
// A kind outside -1 to 9 raises an assertion.
Textura::LightStringT<char> QueryParam::GetValueKindName(int kind)
{
    // Handled apart because 9 + 1 = 10 lies just past the ten names and would fail the range check
    // below.
    if (kind == kOtherPayload)
        return Textura::LightStringT<char>(g_ValueTypeNames[0]);
    const int index = kind + 1;
    if (!(0 <= index))
        Faulter::ThrowAssertException("0 <= index", kSource, __LINE__);
    if (!(index < static_cast<int>(sizeof(g_ValueTypeNames) / sizeof(g_ValueTypeNames[0]))))
        Faulter::ThrowAssertException("index < sizeof(g_ValueTypeNames) / sizeof(g_ValueTypeNames[0])",
                                      kSource, __LINE__);
    return Textura::LightStringT<char>(g_ValueTypeNames[index]);
}

// The type name picks the payload type. Integer, Float and Bool texts that do not read become 0 or
// false instead of an error.
Holdwell::RefPtr<ZEPT::IValue> QueryParam::CreateValue(const Textura::LightStringT<char>& typeName,
                                                       const Textura::StringT<char16_t>& text)
{
    Textura::StringIteratorT<char16_t> reader(text.c_str(), text.Length());
    // The text is ignored here; the null reference itself stands for the null value.
    if (IsName(typeName, "Null"))
        return Holdwell::RefPtr<ZEPT::IValue>();
    if (IsName(typeName, "String"))
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<Textura::StringT<char16_t>>(text));
    if (IsName(typeName, "Integer")) {
        int number = 0;
        // Whatever a failed read may have left in the number is replaced by 0.
        if (!reader._GetInt(number, 0))
            number = 0;
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<int>(number));
    }
    if (IsName(typeName, "Float")) {
        double number = 0;
        if (!reader._GetFloat(number))
            number = 0;
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<double>(number));
    }
    if (IsName(typeName, "Bool")) {
        bool truth = false;
        if (!reader.GetBool(truth))
            truth = false;
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<bool>(truth));
    }
    if (IsName(typeName, "DateTime")) {
        Chronel::DateTime dateTime;
        dateTime.FromString(Textura::LightStringT<char16_t>(text.c_str(), text.Length()), Chronel::DateTime(),
                            1024);
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<Chronel::DateTime>(dateTime));
    }
    if (IsName(typeName, "ByteArray")) {
        ZEPT::ByteArray bytes;
        // Each UTF-16 unit carries two bytes, the low one first: the unit 0x4241 adds 0x41, then
        // 0x42. The array therefore has twice as many bytes as the text has units, and its length
        // is even.
        for (int i = 0; i < text.Length(); ++i) {
            bytes.Add(static_cast<unsigned char>(text.c_str()[i] & 0xFF));
            bytes.Add(static_cast<unsigned char>(text.c_str()[i] >> 8));
        }
        return Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<ZEPT::ByteArray>(bytes));
    }
    // The light text carries a length and need not end in a zero, which %s relies on, so a string
    // is made of it first.
    const Textura::StringT<char> name(typeName.c_str(), typeName.Length());
    Faulter::ThrowException("Function %s could not interpret datatype %s", "QueryParam::CreateValue",
                            name.IsEmpty() ? "" : name.c_str());
}

void QueryParam::WriteToXML(Markwell::XMLWriteStream& stream) const
{
    // Type and text are made before the element begins, so an error in converting the value leaves
    // no half-written element. As named locals they also outlive the light views passed to the
    // stream.
    const Textura::StringT<char16_t> type(GetValueTypeName()); // the kind names are ASCII
    const Textura::StringT<char16_t> text = ValueText(m_Value);
    stream.BeginWriteElement(XMLConstants::XML_ELEM_W_PARAM, false);
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_PARAM_NAME, Textura::LightStringT<char16_t>(m_Name));
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_PARAM_TYPE, Textura::LightStringT<char16_t>(type));
    stream.WriteAttribute(XMLConstants::XML_ATTR_W_PARAM_VALUE, Textura::LightStringT<char16_t>(text));
    stream.EndWriteElement();
}

Textura::StringT<char16_t> ValueText(const QueryValue& value)
{
    Textura::StringT<char16_t> text;
    ZEPT::Convert(text, value);
    return text;
}

// Writes the elements in array order without an enclosing one; the caller opens and closes that
// around the call.
void WriteQueryParamsToXML(const QueryParamArray& params, Markwell::XMLWriteStream& stream)
{
    for (int i = 0; i < params.Count(); ++i)
        params[i]->WriteToXML(stream);
}

// An empty sequence gives a null pointer, which callers need to test for.
Holdwell::CoPtr<ZEPT::IProperties> QueryParams2Properties(QueryParamIterator it)
{
    return MakeProperties(std::move(it), true);
}

// An empty sequence gives an empty set, so the result can be used without a null test.
Holdwell::CoPtr<ZEPT::IProperties> WrapAsProperties(QueryParamIterator it)
{
    return MakeProperties(std::move(it), false);
}

void Properties2QueryParams(QueryParamInserter inserter, Holdwell::CoPtrC<ZEPT::IProperties> properties)
{
    // Emptied before the null test, so a null set leaves no parameters behind instead of the
    // earlier ones.
    inserter.Empty();
    if (!properties)
        return;
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        inserter.Add(Holdwell::CoPtr<IQueryParam>(QueryParam::Create(pair.first, pair.second)));
    }
}

// Unlike Properties2QueryParams, this treats a null set as an error. The check comes before the
// inserter is emptied, so the earlier parameters survive that error.
void CopyFromProperties(QueryParamInserter inserter, Holdwell::CoPtrC<ZEPT::IProperties> properties)
{
    (void)properties.operator->(); // a null set raises the pointer's null-data error
    Properties2QueryParams(std::move(inserter), std::move(properties));
}

} // namespace Askwell
