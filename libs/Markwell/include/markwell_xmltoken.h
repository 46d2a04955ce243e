// One open element of a reader's element stack: its name and a value slot that the
// reader may fill (the object built for the element, for instance). Copies share
// the value; readers keep tokens in an array, the innermost open element last.
#pragma once

#include "markwell_xmlcontenthandler.h"

#include <Textura_String.h>
#include <ZEPT_Value.h>

#include <string_view>

namespace Markwell {

class XMLToken
{
public:
    // An empty name and value: what an array of tokens grows by.
    XMLToken() : m_Value(ZEPT::IValuePtr()) {}
    explicit XMLToken(const Textura::StringT<char16_t>& name) : m_Name(name), m_Value(ZEPT::IValuePtr()) {}
    XMLToken(const Textura::StringT<char16_t>& name, const ZEPT::IValuePtr& value)
        : m_Name(name), m_Value(value)
    {}

    Textura::StringT<char16_t> GetName() const { return m_Name; }
    ZEPT::Value<ZEPT::IValuePtr>& GetValue() { return m_Value; }
    const ZEPT::Value<ZEPT::IValuePtr>& GetValue() const { return m_Value; }
    // Exact comparison of the name.
    bool operator==(const XMLView& name) const
    {
        return std::u16string_view(m_Name.c_str(), static_cast<std::size_t>(m_Name.Length())) ==
               std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length()));
    }

private:
    Textura::StringT<char16_t> m_Name;
    ZEPT::Value<ZEPT::IValuePtr> m_Value;
};

// An XML input: a file name or the XML text itself.
class XMLSpec
{
public:
    enum TypeEnum
    {
        tFileName = 0,
        tString = 1,
        tSeqStream = 2,
    };

    explicit XMLSpec(TypeEnum type) : m_Type(type) {}
    XMLSpec(TypeEnum type, const Textura::StringT<char16_t>& value) : m_Type(type), m_Value(value) {}
    virtual ~XMLSpec() = default;

    static XMLSpec FileName(const Textura::StringT<char16_t>& fileName)
    {
        return XMLSpec(tFileName, fileName);
    }
    static XMLSpec String(const Textura::StringT<char16_t>& xmlText) { return XMLSpec(tString, xmlText); }

    virtual TypeEnum GetType() const { return m_Type; }
    Textura::StringT<char16_t> GetValue() const { return m_Value; }

private:
    TypeEnum m_Type;
    Textura::StringT<char16_t> m_Value;
};

} // namespace Markwell
