// Query parameters: the named, typed values of "?" markers, the names of the value
// kinds that the query XML writes, and the conversions between parameter lists and
// property sets.
//
// Kind names ("Type" of a "Param" element), by ZEPT category: -1 "Undefined",
// 0 "Null", 1 "String", 2 "Integer", 3 "Float", 4 "Bool", 5 "DateTime", 6 "ArrayT",
// 7 "Interface", 8 "RefObject"; a byte array (category -1 with the binary flag) is
// "ByteArray", and category 9 (any other payload) is "Undefined" as well.
#pragma once

#include "Askwell_Object.h"

#include <Askwell_QueryInterfaces.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>

namespace Askwell {

class QueryParam : public Holdwell::UnknownImplBase, public IQueryParam
{
public:
    ASKWELL_UNKNOWN_IMPL

    QueryParam() = default;
    QueryParam(const QueryParam& other);
    QueryParam& operator=(const QueryParam& other);
    // The value is CreateValue(typeName, text).
    QueryParam(const Textura::StringT<char16_t>& name, const Textura::StringT<char>& typeName,
               const Textura::StringT<char16_t>& text);
    QueryParam(const Textura::StringT<char16_t>& name, const QueryValue& value);
    ~QueryParam() override = default;

    static Holdwell::CoPtr<QueryParam> Create(const Textura::StringT<char16_t>& name,
                                              const QueryValue& value);

    // ---- IQueryParam ----
    int CompareName(const IQueryParam& other) const override;
    int CompareName(const Holdwell::CoPtrC<IQueryParam>& other) const override;
    int CompareName(const Textura::StringT<char16_t>& name) const override;
    Holdwell::CoPtr<IQueryParam> CreateCopy() const override;
    Textura::StringT<char16_t> GetName() const override { return m_Name; }
    int GetNameHashValue() const override { return m_Name.GetHashValue(); }
    QueryValue GetValue() const override { return m_Value; }
    void SetValue(const QueryValue& value) override { m_Value = value; }
    void WriteToXML(Markwell::XMLWriteStream& stream) const override;

    int CompareName_(const QueryParam& other) const;
    // "ByteArray" for a byte array, else the name of the value's kind ("Null" when empty).
    Textura::StringT<char> GetValueTypeName() const;

    // The name of kind -1 to 8 (9 reads as "Undefined"); others are an assertion.
    static Textura::LightStringT<char> GetValueKindName(int kind);
    // A new value of the named kind read from `text`: "Null" (no value), "String",
    // "Integer" and "Float" (0 where the text does not begin with a number), "Bool"
    // (false where it reads no truth value), "DateTime" (the empty date-time where the
    // text is no date-time of the user's locale) and "ByteArray" (the UTF-16 units of
    // the text, low byte first). Names are case-sensitive; any other raises
    // "Function QueryParam::CreateValue could not interpret datatype <name>".
    static Holdwell::RefPtr<ZEPT::IValue> CreateValue(const Textura::LightStringT<char>& typeName,
                                                      const Textura::StringT<char16_t>& text);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Textura::StringT<char16_t> m_Name;
    QueryValue m_Value;
};

// The interface I of the object that `value` holds; null when it holds none or the
// object does not answer I.
template <class I>
Holdwell::CoPtr<I> ValueInterface(const QueryValue& value)
{
    Holdwell::CoPtr<IUnknown> object;
    ZEPT::ConvertOrEmpty(object, value);
    void* answer = nullptr;
    if (!object || FAILED(object->QueryInterface(uuidT<I>::uuid(), &answer)) || !answer)
        return Holdwell::CoPtr<I>();
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

// The value as the query XML writes it: the empty text for the null value, a byte
// array as byte count / 2 UTF-16 units (low byte first), others their text.
Textura::StringT<char16_t> ValueText(const QueryValue& value);

void WriteQueryParamsToXML(const QueryParamArray& params, Markwell::XMLWriteStream& stream);

// A property per parameter (a later one of the same name replaces the value); null
// when the iterator yields nothing.
Holdwell::CoPtr<ZEPT::IProperties> QueryParams2Properties(QueryParamIterator it);
// The same, but an empty set when the iterator yields nothing.
Holdwell::CoPtr<ZEPT::IProperties> WrapAsProperties(QueryParamIterator it);
// Empties the inserter's target, then inserts a parameter per property in the set's
// order; a null set leaves the target empty.
void Properties2QueryParams(QueryParamInserter inserter, Holdwell::CoPtrC<ZEPT::IProperties> properties);
// The same; a null set raises the null-data error.
void CopyFromProperties(QueryParamInserter inserter, Holdwell::CoPtrC<ZEPT::IProperties> properties);

} // namespace Askwell
