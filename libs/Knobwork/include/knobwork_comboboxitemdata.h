// The data objects a combo box's items may carry. The box owns every one handed to it
// and deletes it with its item.
#pragma once

#include <Textura_String.h>

namespace Knobwork {

class ComboBoxItemData
{
public:
    virtual ~ComboBoxItemData() = default;
    // 0 when equal; the order of the others is the implementation's.
    virtual int Compare(const ComboBoxItemData* other) const = 0;
    virtual int Compare(const Textura::StringT<char16_t>& text) const = 0;
    virtual Textura::StringT<char16_t> GetString() const = 0;
    virtual void SetString(const Textura::StringT<char16_t>& text) = 0;
};

// An item's datum as a string.
class ComboBoxStringItemData : public ComboBoxItemData
{
public:
    ComboBoxStringItemData() = default;
    explicit ComboBoxStringItemData(const Textura::StringT<char16_t>& text) : m_String(text) {}

    // Against null: 0 for an empty string, else 1; another string datum or any other
    // datum by its string.
    int Compare(const ComboBoxItemData* other) const override;
    int Compare(const Textura::StringT<char16_t>& text) const override;
    Textura::StringT<char16_t> GetString() const override { return m_String; }
    void SetString(const Textura::StringT<char16_t>& text) override { m_String = text; }

private:
    Textura::StringT<char16_t> m_String;
};

} // namespace Knobwork
