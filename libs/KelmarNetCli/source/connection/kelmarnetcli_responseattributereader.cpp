#include "kelmarnetcli_responseattributereader.h"

#include "kelmarnetcli_names.h"

#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli {

void ResponseAttributeReader::Read(const Text& element, const Markwell::XMLElementAttributes& attributes,
                                   Slot* slots, int count)
{
    for (int i = 0; i < count; ++i)
        slots[i].m_nIndex = -1;
    // Every name first: an unknown attribute fails the element before any value counts.
    // A value is asked for only where it is used.
    for (int i = 0; i < attributes.Count(); ++i) {
        const Text name = attributes.GetQName(i);
        Slot* slot = nullptr;
        for (int s = 0; s < count && !slot; ++s)
            if (SameName(name, slots[s].m_Name))
                slot = &slots[s];
        if (!slot)
            Markwell::ErrUnrecognizedAttribute(element, name);
        slot->m_nIndex = i;
    }
    for (int s = 0; s < count; ++s) {
        const Slot& slot = slots[s];
        // The bytes are empty exactly when the text is.
        if (slot.m_nIndex < 0 || attributes.GetValueBytes(slot.m_nIndex).empty()) {
            if (slot.m_bRequired)
                Markwell::ErrAttributeMissing(element, slot.m_Name);
            continue;
        }
        if (slot.m_Take) {
            if (!slot.m_Take(attributes, slot.m_nIndex, slot.m_pTarget))
                Markwell::ErrInvalidAttributeValue(element, slot.m_Name, attributes.GetValue(slot.m_nIndex));
            continue;
        }
        const Text value = attributes.GetValue(slot.m_nIndex);
        if (!slot.m_Convert(value, slot.m_pTarget))
            Markwell::ErrInvalidAttributeValue(element, slot.m_Name, value);
    }
}

void ResponseAttributeReader::MustBeRoot(const Text& element, const vosk::ArrayT<Markwell::XMLToken>& open)
{
    if (open.Count() != 0)
        Markwell::ErrMustBeRootElement(element);
}

void ResponseAttributeReader::MustBeChildOf(const Text& element, const Text& parent,
                                            const vosk::ArrayT<Markwell::XMLToken>& open)
{
    if (open.Count() == 0)
        Markwell::ErrInvalidRootElement(element);
    if (!(open[open.Count() - 1] == parent))
        Markwell::ErrParentElementExpected(element, parent);
}

bool ResponseAttributeReader::ToInt(const Text& text, int& value)
{
    // Ids and counts as servers write them, up to nine decimal digits without a radix
    // prefix (no leading "0"), read at once; every other text by the general rule.
    const int length = text.Length();
    const char16_t* units = text.c_str();
    if (length > 0 && length <= 9 && (units[0] != u'0' || length == 1)) {
        int number = 0;
        int i = 0;
        for (; i < length && units[i] >= u'0' && units[i] <= u'9'; ++i)
            number = number * 10 + (units[i] - u'0');
        if (i == length) {
            value = number;
            return true;
        }
    }
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it._GetInt(value, 0);
}

bool ResponseAttributeReader::ToInt64(const Text& text, long long& value)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it._GetInt<long long>(value, 0);
}

bool ResponseAttributeReader::ToBool(const Text& text, bool& value)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it.GetBool(value);
}

bool ResponseAttributeReader::ToText(const Text& text, Textura::StringT<char16_t>& value)
{
    value = Textura::StringT<char16_t>(text);
    return true;
}

} // namespace KelmarNetCli
