// The attributes of one body element as the request readers of this folder take
// them: in document order, looked up by exact name, of a name given twice the last
// counting; and the boolean reading of an attribute's text.
#pragma once

#include "requests/kelmarnetsrv_names.h"

#include <markwell_xmlcontenthandler.h>
#include <markwell_xmlhelpers.h>

#include <Textura_LightString.h>
#include <Textura_NumberText.h>
#include <Textura_String.h>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace KelmarNetSrv::Private {

class BodyAttributes
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    explicit BodyAttributes(const Markwell::XMLAttributesPtr& attributes)
    {
        const int count = attributes ? attributes->Count() : 0;
        m_Items.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            attributes->Get(i, m_Items[static_cast<std::size_t>(i)].first,
                            m_Items[static_cast<std::size_t>(i)].second);
    }
    // The value, empty when the attribute is absent.
    String Get(const LightString& name) const
    {
        for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
            if (IsName(it->first, name))
                return String(it->second);
        return String();
    }
    bool Has(const LightString& name) const
    {
        for (const auto& item : m_Items)
            if (IsName(item.first, name))
                return true;
        return false;
    }
    // The value of a required attribute: absent or empty raises the missing-attribute
    // error.
    String Required(const LightString& element, const LightString& name) const
    {
        String value = Get(name);
        if (value.IsEmpty())
            Markwell::ErrAttributeMissing(element, name);
        return value;
    }
    // Raises the unrecognised-attribute error for a name not among `allowed`.
    void OnlyThese(const LightString& element, std::initializer_list<LightString> allowed) const
    {
        for (const auto& item : m_Items) {
            bool known = false;
            for (const LightString& name : allowed)
                known = known || IsName(item.first, name);
            if (!known)
                Markwell::ErrUnrecognizedAttribute(element, item.first);
        }
    }

private:
    std::vector<std::pair<Markwell::XMLView, Markwell::XMLView>> m_Items;
};

// A boolean from the start of the text ("true", "yes", "t", "y", "false", "no", "f",
// "n", case ignored, or an integer); false when the text is none.
inline bool ReadBool(const Textura::StringT<char16_t>& text, bool& value)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it.GetBool(value);
}

} // namespace KelmarNetSrv::Private
