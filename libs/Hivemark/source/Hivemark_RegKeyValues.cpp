// RegKey: typed values, name lists and ordered lists.
#include "Hivemark_RegIterators.h"
#include "Hivemark_RegKey.h"
#include "Hivemark_ValueForms.h"

#include <Textura_Functions.h>

namespace Hivemark {

using StringW = Textura::StringT<char16_t>;

namespace {

constexpr Textura::LCID kUserDefaultLocale = 1024;

// How a number type is read from each storage form.
template <class V>
struct NumberForm
{
    static V FromDword(std::uint32_t bits)
    {
        if constexpr (std::is_floating_point_v<V>)
            return static_cast<V>(bits); // the unsigned value
        else if constexpr (sizeof(V) > 4)
            return static_cast<V>(static_cast<unsigned long long>(bits)); // zero-extended
        else
            return static_cast<V>(bits);
    }
    static bool FromText(const StringW& text, V& value)
    {
        if constexpr (std::is_floating_point_v<V>)
            return Private::ParseFloat(text, value);
        else
            return Private::ParseInteger(text, value);
    }
};

template <class V>
V ReadNumber(const RegKey& key, const StringW& name, V defaultValue)
{
    ByteArray data;
    std::uint32_t type = 0;
    if (!key.ReadData(name, data, type))
        return defaultValue;
    if (type == platform::REG_DWORD) {
        std::uint32_t bits = 0;
        return Private::DwordFromData(data, bits) ? NumberForm<V>::FromDword(bits) : defaultValue;
    }
    if (type == platform::REG_SZ) {
        V value{};
        return NumberForm<V>::FromText(Private::TextFromData(data), value) ? value : defaultValue;
    }
    return defaultValue;
}

bool IsOneOf(const StringW& lowered, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (Textura::StrCompareBinary(lowered.c_str(), lowered.Length(), word, Textura::StrLen(word)) == 0)
            return true;
    }
    return false;
}

StringW NumberName(int n)
{
    StringW name;
    name.FromInt(n);
    return name;
}

// Keeps an IRegStrings list between BeginUpdate and EndUpdate, also when a read
// fails. (The list is emptied through the inserter, as every target is.)
class StringsUpdate
{
public:
    explicit StringsUpdate(IRegStrings& strings) : m_Strings(strings) { m_Strings.BeginUpdate(); }
    ~StringsUpdate() { m_Strings.EndUpdate(); }
    StringsUpdate(const StringsUpdate&) = delete;
    StringsUpdate& operator=(const StringsUpdate&) = delete;

private:
    IRegStrings& m_Strings;
};

// Delivers into an IRegStrings list.
class RegStringsInserter : public vosk::Private::CountedT<TextInserter>
{
public:
    explicit RegStringsInserter(IRegStrings& strings) : m_Strings(strings) {}
    void Add(const StringW& value) override { m_Strings.Add(value); }
    int Count() const override { return m_Strings.GetCount(); }
    Holdwell::RefPtr<TextInserter> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<TextInserter>(new RegStringsInserter(m_Strings));
    }
    void Empty() override { m_Strings.Empty(); }

private:
    IRegStrings& m_Strings;
};

} // namespace

// ---- typed reading -------------------------------------------------------------------

void RegKey::GetValue(const StringW& name, StringW& value, const StringW& defaultValue) const
{
    ByteArray data;
    std::uint32_t type = 0;
    if (!ReadData(name, data, type)) {
        value = defaultValue;
        return;
    }
    std::uint32_t bits = 0;
    if (type == platform::REG_SZ)
        value = Private::TextFromData(data);
    else if (type == platform::REG_DWORD && Private::DwordFromData(data, bits))
        value.FromInt(static_cast<int>(bits));
    else
        value = defaultValue;
}

void RegKey::GetValue(const StringW& name, Textura::StringT<char>& value,
                      const Textura::StringT<char>& defaultValue) const
{
    StringW wide;
    GetValue(name, wide, StringW(defaultValue));
    value = Textura::StringT<char>(wide);
}

void RegKey::GetValue(const StringW& name, unsigned int& value, unsigned int defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, int& value, int defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, unsigned long long& value, unsigned long long defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, long long& value, long long defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, float& value, float defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, double& value, double defaultValue) const
{
    value = ReadNumber(*this, name, defaultValue);
}

void RegKey::GetValue(const StringW& name, bool& value, bool defaultValue) const
{
    const int number = ReadNumber(*this, name, -1);
    if (number != -1) {
        value = number != 0;
        return;
    }
    StringW text;
    GetValue(name, text, StringW());
    const StringW lowered = text.LowerCase();
    if (IsOneOf(lowered, {u"true", u"t", u"yes", u"y"}))
        value = true;
    else if (IsOneOf(lowered, {u"false", u"f", u"no", u"n"}))
        value = false;
    else
        value = defaultValue;
}

void RegKey::GetValue(const StringW& name, Chronel::DateTime& value,
                      const Chronel::DateTime& defaultValue) const
{
    StringW text;
    GetValue(name, text, defaultValue.ToStringW(kUserDefaultLocale));
    Chronel::DateTime result;
    result.FromString(text, Chronel::DateTime(), kUserDefaultLocale);
    value = result;
}

// ---- typed writing -------------------------------------------------------------------

void RegKey::SetText_(const StringW& name, const StringW& text) const
{
    if (text.IsEmpty()) {
        const unsigned char zero = 0;
        WriteData(name, &zero, 1, platform::REG_SZ);
        return;
    }
    ByteArray bytes;
    bytes.SetCount(2 * text.Length() + 2);
    unsigned char* out = bytes.GetData();
    for (int i = 0; i < text.Length(); ++i) {
        out[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    out[2 * text.Length()] = 0;
    out[2 * text.Length() + 1] = 0;
    WriteData(name, bytes, platform::REG_SZ);
}

void RegKey::SetValue(const StringW& name, const StringW& value) const
{
    SetText_(name, value);
}

void RegKey::SetValue(const StringW& name, unsigned int value) const
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    WriteData(name, bytes, 4, platform::REG_DWORD);
}

void RegKey::SetValue(const StringW& name, int value) const
{
    SetValue(name, static_cast<unsigned int>(value));
}

void RegKey::SetValue(const StringW& name, unsigned long long value) const
{
    StringW text;
    text.FromInt(value, 10);
    SetText_(name, text);
}

void RegKey::SetValue(const StringW& name, long long value) const
{
    StringW text;
    text.FromInt(value, 10);
    SetText_(name, text);
}

void RegKey::SetValue(const StringW& name, float value) const
{
    StringW text;
    text.FromFloat(value, 6);
    SetText_(name, text);
}

void RegKey::SetValue(const StringW& name, double value) const
{
    StringW text;
    text.FromFloat(value, 6);
    SetText_(name, text);
}

void RegKey::SetValue(const StringW& name, const Chronel::DateTime& value) const
{
    SetText_(name, value.ToStringW(kUserDefaultLocale));
}

// ---- lists ---------------------------------------------------------------------------

void RegKey::GetValueNames(TextInserter& target) const
{
    CheckOpen_(__LINE__);
    target.Empty();
    StringW name;
    for (RegValueIterator it(*this); it.OK();) {
        it.GetValueName(name);
        if (it.GetLastError() == 0)
            target.Add(name);
    }
}

void RegKey::GetValueNames(TextArray& target) const
{
    vosk::ArrayInserterT<StringW> inserter(&target);
    GetValueNames(inserter);
}

void RegKey::GetValueNames(IRegStringsPtr target) const
{
    StringsUpdate update(*target);
    RegStringsInserter inserter(*target);
    GetValueNames(inserter);
}

void RegKey::GetSubKeys(TextInserter& target) const
{
    CheckOpen_(__LINE__);
    target.Empty();
    for (RegKeyIterator it(*this); it.OK();) {
        const StringW name = it.Get();
        if (it.GetLastError() == 0)
            target.Add(name);
    }
}

void RegKey::GetSubKeys(IRegStringsPtr target) const
{
    StringsUpdate update(*target);
    RegStringsInserter inserter(*target);
    GetSubKeys(inserter);
}

void RegKey::GetOrderedValues(TextInserter& target) const
{
    CheckOpen_(__LINE__);
    target.Empty();
    StringW text;
    for (int n = 0;; ++n) {
        const StringW name = NumberName(n);
        if (!ValueExists(name))
            break;
        GetValue(name, text, StringW());
        target.Add(text);
    }
}

void RegKey::GetOrderedValues(TextArray& target) const
{
    vosk::ArrayInserterT<StringW> inserter(&target);
    GetOrderedValues(inserter);
}

void RegKey::GetOrderedValues(IRegStringsPtr target) const
{
    StringsUpdate update(*target);
    RegStringsInserter inserter(*target);
    GetOrderedValues(inserter);
}

void RegKey::SetOrderedValues(TextIterator source) const
{
    for (int i = 0; !source.AtEnd(); source.Next(), ++i)
        SetValue(NumberName(i), source.c_At());
}

void RegKey::SetOrderedValues(const TextArray& source) const
{
    SetOrderedValues(TextIterator(vosk::ArrayIteratorT<StringW>(&source)));
}

void RegKey::SetOrderedValues(IRegStringsPtr source) const
{
    for (int i = 0; i < source->GetCount(); ++i)
        SetValue(NumberName(i), source->Get(i));
}

} // namespace Hivemark
