// The interfaces of the query model: named, typed query parameters, filters (SQL
// conditions with their parameters), queries and the dialect's generator of command
// texts. Declared here, beside the templates, because the database layer implements
// and consumes them without linking the query library; the types they take by
// reference are declared ahead, so this header needs no other library's headers.
#pragma once

#include "vosk_Arrays.h"
#include "vosk_Inserters.h"
#include "vosk_Iterators.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace ZEPT {
class IValue;
template <class T>
class Value;
class PropertyMap;
} // namespace ZEPT

namespace Markwell {
class XMLWriteStream;
} // namespace Markwell

namespace Askwell {

using QueryValue = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;

struct IQueryParam;
using QueryParamArray = vosk::ArrayT<Holdwell::CoPtr<IQueryParam>>;
using QueryParamArrayIterator = vosk::ArrayIteratorT<Holdwell::CoPtr<IQueryParam>>;
using QueryParamIterator = vosk::IteratorT_<Holdwell::CoPtr<IQueryParam>>;
using QueryParamInserter = vosk::InserterT_<const Holdwell::CoPtr<IQueryParam>&>;

// A named, typed value bound to a "?" marker. Names compare code unit for code unit.
struct IQueryParam : public IUnknown
{
    virtual int CompareName(const IQueryParam& other) const = 0;
    virtual int CompareName(const Holdwell::CoPtrC<IQueryParam>& other) const = 0;
    virtual int CompareName(const Textura::StringT<char16_t>& name) const = 0;
    virtual Holdwell::CoPtr<IQueryParam> CreateCopy() const = 0;
    virtual Textura::StringT<char16_t> GetName() const = 0;
    virtual int GetNameHashValue() const = 0;
    virtual QueryValue GetValue() const = 0;
    virtual void SetValue(const QueryValue& value) = 0;
    // One "Param" element: "Name", "Type", "Value".
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IQueryParam() = default;
};

// An SQL condition (the text after WHERE) with the values of its markers in order.
struct IFilter : public IUnknown
{
    virtual Holdwell::CoPtr<IFilter> And(const Holdwell::CoPtrC<IFilter>& other) const = 0;
    virtual void AppendParamsTo(QueryParamArray& params) const = 0;
    // Whether the condition names the column outside literals and table braces,
    // ignoring case.
    virtual bool ContainsColumn(const Textura::LightStringT<char16_t>& column) const = 0;
    virtual void CopyParamsIt(QueryParamIterator it) = 0;
    virtual Holdwell::CoPtr<IFilter> CreateCopy() const = 0;
    virtual void Empty() = 0;
    virtual QueryParamIterator GetParams() const = 0;
    virtual void GetParams(QueryParamInserter inserter) const = 0;
    virtual void GetParams(QueryParamArray& params) const = 0;
    virtual Textura::StringT<char16_t> GetSQL() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsParametrized() const = 0;
    virtual void SetSQL(const Textura::StringT<char16_t>& sql) = 0;
    virtual void WriteParamsToXML(Markwell::XMLWriteStream& stream) const = 0;
    // One "Filter" element with its "SQL" attribute and its "Param" elements.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IFilter() = default;
};

struct IQuery;

// The dialect's final text of a query (table names out of their braces).
struct ICommandTextGenerator : public IUnknown
{
    virtual Textura::StringT<char16_t> GetCommandText(const Holdwell::CoPtrC<IQuery>& query) const = 0;

protected:
    ~ICommandTextGenerator() = default;
};

// What a store is asked to select: a raw command text with braced table names and
// "?" markers, and the values of the markers.
struct IQuery : public IUnknown
{
    virtual void CopyParams(const Holdwell::CoPtrC<IQuery>& other) = 0;
    virtual Textura::StringT<char16_t>
    GetCommandText(const Holdwell::CoPtrC<ICommandTextGenerator>& generator) const = 0;
    virtual QueryParamIterator GetParams() const = 0;
    virtual void GetParams(QueryParamInserter inserter) const = 0;
    virtual void GetParams(QueryParamArray& params) const = 0;
    virtual Textura::StringT<char16_t> GetRawCommandText() const = 0;
    virtual bool GetReverse(Holdwell::CoPtrC<ICommandTextGenerator> generator) const = 0;
    virtual Textura::StringT<char16_t> GetTypeName() const = 0;
    virtual void WriteContentToXML(Markwell::XMLWriteStream& stream) const = 0;
    virtual void WriteParamsToXML(Markwell::XMLWriteStream& stream) const = 0;
    // One "Query" element: "Type", then an attribute per entry of `attributes`, then
    // the content.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const = 0;

protected:
    ~IQuery() = default;
};

} // namespace Askwell

PLATFORM_DEFINE_UUID(Askwell::IQueryParam, 0x16982AD9, 0x4AE3, 0x4D3F, 0x99, 0x5D, 0xB3, 0xBD, 0x59, 0x32,
                     0x47, 0xA5);
PLATFORM_DEFINE_UUID(Askwell::IFilter, 0xFB3972E2, 0x2EBF, 0x46F8, 0x80, 0x8E, 0x4E, 0x3D, 0xEC, 0x36, 0x89,
                     0xBC);
PLATFORM_DEFINE_UUID(Askwell::ICommandTextGenerator, 0x7717CB8E, 0x9C66, 0x4E23, 0xB3, 0xF2, 0xE5, 0x8C, 0x2E,
                     0x0A, 0x4A, 0x9F);
PLATFORM_DEFINE_UUID(Askwell::IQuery, 0xE76D970C, 0x074F, 0x464E, 0x95, 0x94, 0x77, 0x46, 0x35, 0xC0, 0x97,
                     0x93);
