#include "persist.h"

#include "types.h"

#include "platform/codepage.h"
#include "platform/xmlchars.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <unistd.h>

namespace platform::dataaccess {

namespace {

// How a column type is declared in the schema: the XML-Data type, ADO's own finer
// type where the XML-Data one is shared, the byte length of fixed-size types and
// the precision of numbers and time stamps.
struct XmlType
{
    const char16_t* type;
    const char16_t* dbtype; // null: none
    LONG length;            // 0: the column's own size (texts, bytes)
    int precision;          // 0: none
    int scale;              // -1: none
    bool fixed;
};

XmlType XmlTypeOf(DataTypeEnum type)
{
    switch (type) {
    case adSmallInt:
        return {u"i2", nullptr, 2, 5, -1, true};
    case adInteger:
        return {u"int", nullptr, 4, 10, -1, true};
    case adBigInt:
        return {u"i8", nullptr, 8, 19, -1, true};
    case adTinyInt:
        return {u"i1", nullptr, 1, 3, -1, true};
    case adUnsignedTinyInt:
        return {u"ui1", nullptr, 1, 3, -1, true};
    case adSingle:
        return {u"r4", nullptr, 4, 7, -1, true};
    case adDouble:
        return {u"float", nullptr, 8, 15, -1, true};
    case adCurrency:
        return {u"i8", u"currency", 8, 19, -1, true};
    case adBoolean:
        return {u"boolean", nullptr, 2, 0, -1, true};
    case adDate:
        return {u"dateTime", u"variantdate", 16, 0, -1, true};
    case adDBTimeStamp:
        return {u"dateTime", u"timestamp", 16, 23, 3, true};
    case adDBDate:
        return {u"date", nullptr, 6, 0, -1, true};
    case adDBTime:
        return {u"time", nullptr, 6, 0, -1, true};
    case adDecimal:
        return {u"number", u"decimal", 19, 28, -1, true};
    case adNumeric:
        return {u"number", u"numeric", 19, 28, -1, true};
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return {u"bin.hex", nullptr, 0, 0, -1, false};
    case adChar:
    case adVarChar:
    case adLongVarChar:
        return {u"string", u"str", 0, 0, -1, false};
    default:
        return {u"string", nullptr, 0, 0, -1, false};
    }
}

std::u16string Number(long long n)
{
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// A name that stands for itself as an attribute of "z:row": ASCII letters, digits,
// '_', '-' and '.', not beginning with a digit, '-', '.' or the reserved "xml".
// Any other name (blanks, a prefix, other scripts) is aliased, its own name kept in
// rs:name, so that the row stays well-formed and the name reads back exactly.
bool StandsForItself(std::u16string_view name)
{
    const auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    };
    if (name.empty() || !letter(name[0]))
        return false;
    if (name.size() >= 3 && (name[0] | 0x20) == u'x' && (name[1] | 0x20) == u'm' && (name[2] | 0x20) == u'l')
        return false;
    return std::all_of(name.begin(), name.end(), [&](char16_t c) {
        return letter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    });
}

// The attribute names of the columns in "z:row", distinct from one another.
std::vector<std::u16string> AttributeNames(const std::vector<ColumnInfo>& columns)
{
    std::vector<std::u16string> names;
    const auto taken = [&](const std::u16string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::u16string name = columns[i].name;
        if (!StandsForItself(name) || taken(name)) {
            name = u"c" + Number(static_cast<long long>(i));
            while (taken(name) || std::any_of(columns.begin(), columns.end(),
                                              [&](const ColumnInfo& c) { return c.name == name; }))
                name += u'_';
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::u16string DoubleText(double value)
{
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

// A date in the XML-Data forms: "yyyy-mm-ddThh:mm:ss" with milliseconds where
// there are any; the date or the time alone for those column types.
std::u16string DateText(DATE date, DataTypeEnum type)
{
    std::u16string text = DateToText(date); // "YYYY-MM-DD HH:MM:SS.SSS"
    if (text.size() == 23 && text.compare(19, 4, u".000") == 0)
        text.resize(19);
    if (type == adDBDate)
        return text.substr(0, 10);
    if (type == adDBTime)
        return text.substr(11);
    if (text.size() > 10)
        text[10] = u'T';
    return text;
}

// The text of a non-null value as it stands in "z:row".
std::u16string ValueText(const VARIANT& v, DataTypeEnum type)
{
    switch (v.vt) {
    case VT_BSTR:
        return TextOf(v);
    case VT_I1:
        return Number(v.cVal);
    case VT_UI1:
        return Number(v.bVal);
    case VT_I2:
        return Number(v.iVal);
    case VT_UI2:
        return Number(v.uiVal);
    case VT_I4:
        return Number(v.lVal);
    case VT_UI4:
        return Number(v.ulVal);
    case VT_I8:
        return Number(v.llVal);
    case VT_R4:
        return DoubleText(v.fltVal);
    case VT_R8:
        return DoubleText(v.dblVal);
    case VT_BOOL:
        return v.boolVal ? u"1" : u"0";
    case VT_DATE:
        return DateText(v.date, type);
    case VT_ARRAY | VT_UI1: {
        static const char16_t digits[] = u"0123456789abcdef";
        std::u16string text;
        for (unsigned char b : BytesOf(v)) {
            text += digits[b >> 4];
            text += digits[b & 0xF];
        }
        return text;
    }
    default: {
        // Currency, decimals: the invariant (English) number text.
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeTypeEx(&text, &v, 1033, 0, VT_BSTR)))
            return std::u16string();
        std::u16string out = TextOf(text);
        VariantClear(&text);
        return out;
    }
    }
}

bool IsBinary(DataTypeEnum type)
{
    return type == adBinary || type == adVarBinary || type == adLongVarBinary;
}

bool IsLong(const ColumnInfo& column)
{
    return column.type == adLongVarBinary || column.type == adLongVarChar || column.type == adLongVarWChar ||
           column.definedSize <= 0;
}

// Writes the saved record set as UTF-8: a declaration, then each start tag on a line
// of its own (CR LF, two spaces a level in), attributes on the tag's line, an empty
// element closed with "/>". Values are escaped as the system's XML files escape them:
// the markup characters, and tab and the line ends as references so that a reader
// keeps them; a character XML forbids (or an unpaired surrogate) becomes U+FFFD.
// The characters an attribute value writes as references: the markup characters, and
// tab and the line ends, which a reader would otherwise normalise to spaces.
struct Reference
{
    char16_t c;
    const char16_t* text;
};
constexpr Reference kReferences[] = {{u'&', u"&amp;"}, {u'<', u"&lt;"},   {u'>', u"&gt;"},  {u'"', u"&quot;"},
                                     {u'\t', u"&#9;"}, {u'\n', u"&#10;"}, {u'\r', u"&#13;"}};

class RowsetXmlWriter
{
public:
    RowsetXmlWriter() : m_Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {}

    void OpenElement(std::u16string_view name)
    {
        if (m_bStartTagOpen)
            m_Text += '>';
        m_Text += "\r\n";
        m_Text.append(2 * m_Open.size(), ' ');
        m_Text += '<';
        m_Open.push_back(ToUtf8(xml::ReplaceForbiddenChars(name)));
        m_Text += m_Open.back();
        m_bStartTagOpen = true;
    }

    void WriteAttribute(std::u16string_view name, std::u16string_view value)
    {
        m_Text += ' ';
        m_Text += ToUtf8(xml::ReplaceForbiddenChars(name));
        m_Text += "=\"";
        std::u16string escaped;
        escaped.reserve(value.size());
        for (const char16_t c : xml::ReplaceForbiddenChars(value)) {
            const auto reference = std::find_if(std::begin(kReferences), std::end(kReferences),
                                                [c](const Reference& r) { return r.c == c; });
            if (reference != std::end(kReferences))
                escaped += reference->text;
            else
                escaped += c;
        }
        m_Text += ToUtf8(escaped);
        m_Text += '"';
    }

    void CloseElement()
    {
        if (m_bStartTagOpen) {
            m_Text += "/>";
            m_bStartTagOpen = false;
        } else {
            m_Text += "\r\n";
            m_Text.append(2 * (m_Open.size() - 1), ' ');
            m_Text += "</";
            m_Text += m_Open.back();
            m_Text += '>';
        }
        m_Open.pop_back();
    }

    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
    std::vector<std::string> m_Open; // the open elements' names as written, innermost last
    bool m_bStartTagOpen = false;
};

void WriteSchema(RowsetXmlWriter& xml, const std::vector<ColumnInfo>& columns,
                 const std::vector<std::u16string>& names)
{
    xml.OpenElement(u"s:Schema");
    xml.WriteAttribute(u"id", u"RowsetSchema");
    xml.OpenElement(u"s:ElementType");
    xml.WriteAttribute(u"name", u"row");
    xml.WriteAttribute(u"content", u"eltOnly");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& column = columns[i];
        const XmlType type = XmlTypeOf(column.type);
        const std::u16string number = Number(static_cast<long long>(i + 1));
        xml.OpenElement(u"s:AttributeType");
        xml.WriteAttribute(u"name", names[i]);
        if (names[i] != column.name)
            xml.WriteAttribute(u"rs:name", column.name);
        xml.WriteAttribute(u"rs:number", number);
        if (column.nullable)
            xml.WriteAttribute(u"rs:nullable", u"true");
        xml.OpenElement(u"s:datatype");
        xml.WriteAttribute(u"dt:type", type.type);
        if (type.dbtype)
            xml.WriteAttribute(u"rs:dbtype", type.dbtype);
        // Unlimited texts and bytes declare the largest length of their kind.
        LONG length = type.length;
        if (length == 0 && !IsLong(column))
            length = column.definedSize;
        else if (length == 0)
            length = IsBinary(column.type) || type.dbtype ? 2147483647 : 1073741823;
        const std::u16string lengthText = Number(length);
        xml.WriteAttribute(u"dt:maxLength", lengthText);
        if (type.scale >= 0)
            xml.WriteAttribute(u"rs:scale", Number(type.scale));
        if (type.precision > 0)
            xml.WriteAttribute(u"rs:precision", Number(type.precision));
        if (!type.fixed && IsLong(column))
            xml.WriteAttribute(u"rs:long", u"true");
        if (type.fixed)
            xml.WriteAttribute(u"rs:fixedlength", u"true");
        if (!column.nullable)
            xml.WriteAttribute(u"rs:maybenull", u"false");
        xml.CloseElement(); // s:datatype
        xml.CloseElement(); // s:AttributeType
    }
    xml.OpenElement(u"s:extends");
    xml.WriteAttribute(u"type", u"rs:rowbase");
    xml.CloseElement();
    xml.CloseElement(); // s:ElementType
    xml.CloseElement(); // s:Schema
}

} // namespace

HRESULT WriteRowsetXml(const std::vector<ColumnInfo>& columns,
                       const std::vector<std::span<const Value>>& rows, int fd, std::u16string& problem)
{
    std::string bytes;
    try {
        RowsetXmlWriter xml;
        const std::vector<std::u16string> names = AttributeNames(columns);
        xml.OpenElement(u"xml");
        xml.WriteAttribute(u"xmlns:s", u"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
        xml.WriteAttribute(u"xmlns:dt", u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
        xml.WriteAttribute(u"xmlns:rs", u"urn:schemas-microsoft-com:rowset");
        xml.WriteAttribute(u"xmlns:z", u"#RowsetSchema");
        WriteSchema(xml, columns, names);
        xml.OpenElement(u"rs:data");
        for (const std::span<const Value> row : rows) {
            xml.OpenElement(u"z:row");
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const Value& cell = row[i];
                if (cell.IsNull())
                    continue; // a missing attribute is the null
                xml.WriteAttribute(names[i], ValueText(cell.Get(), columns[i].type));
            }
            xml.CloseElement();
        }
        xml.CloseElement(); // rs:data
        xml.CloseElement(); // xml
        bytes = xml.Text();
    } catch (...) {
        problem = u"The record set could not be written as XML";
        return E_FAIL;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = u"Cannot write the saved record set: " + FromUtf8(std::strerror(errno));
            return HRESULT_FROM_WIN32(29); // ERROR_WRITE_FAULT
        }
        done += static_cast<std::size_t>(n);
    }
    return S_OK;
}

} // namespace platform::dataaccess
