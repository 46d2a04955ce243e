#include "knobwork_comboboxitemdata.h"

#include <Textura_Compare.h>

namespace Knobwork {

int ComboBoxStringItemData::Compare(const ComboBoxItemData* other) const
{
    if (other == nullptr)
        return m_String.Length() == 0 ? 0 : 1;
    if (const auto* string = dynamic_cast<const ComboBoxStringItemData*>(other))
        return Compare(string->m_String);
    return Compare(other->GetString());
}

int ComboBoxStringItemData::Compare(const Textura::StringT<char16_t>& text) const
{
    return Textura::StrCompare(m_String.c_str(), m_String.Length(), text.c_str(), text.Length());
}

} // namespace Knobwork
