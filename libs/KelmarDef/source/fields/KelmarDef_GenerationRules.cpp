#include "support/KelmarDef_Resources.h"

#include <KelmarDef_GenerationRules.h>

#include <Actwell_ScriptControl.h>
#include <Textura_Compare.h>
#include <Vexbind_ComVariant.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <string>

namespace KelmarDef {

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool SameText(const Textura::StringT<char16_t>& a, const char16_t* b)
{
    const Textura::LightStringT<char16_t> other(b);
    return Textura::StrCompareIC(a.c_str(), a.Length(), other.c_str(), other.Length()) == 0;
}

} // namespace

// ---- pad step ---------------------------------------------------------------------

void PaddedRuleBase::Pad(Textura::StringT<char16_t>& output) const
{
    if (m_nPadWidth <= 0 || output.Length() >= m_nPadWidth)
        return;
    if (m_nPadAlign == paRight)
        output.PadRight(m_nPadWidth, m_PadChar);
    else
        output.PadLeft(m_nPadWidth, m_PadChar);
}

void PaddedRuleBase::WritePadAttributes(Markwell::XMLWriteStream& stream) const
{
    if (m_PadChar != u'0')
        stream.WriteAttribute(u"PadChar", m_PadChar);
    if (m_nPadWidth != 0)
        stream.WriteAttribute(u"PadWidth", m_nPadWidth);
    if (m_nPadAlign != paLeft)
        stream.WriteAttribute(u"PadAlign", m_nPadAlign == paRight ? u"Right" : u"Left");
}

// ---- odometer ---------------------------------------------------------------------

Textura::StringT<char16_t> IncrementText(const Textura::StringT<char16_t>& text, int step)
{
    if (step < 0)
        Private::ThrowResourceError(Private::IDS_ERR_NEGATIVE_INCREMENT_STEP,
                                    "IDS_ERR_NEGATIVE_INCREMENT_STEP", step);
    if (step == 0)
        return text;
    if (text.IsEmpty())
        return Textura::StringT<char16_t>().FromInt(step);
    for (int i = 0; i < text.Length(); ++i) {
        if (!IsAsciiDigit(text[i]) && !IsAsciiLetter(text[i]))
            return text;
    }
    std::u16string chars(text.c_str(), static_cast<std::size_t>(text.Length()));
    long long carry = step; // wide enough that no int step overflows on its way through
    for (std::size_t i = chars.size(); i-- > 0 && carry != 0;) {
        const char16_t c = chars[i];
        if (IsAsciiDigit(c)) {
            const long long s = carry + (c - u'0');
            chars[i] = static_cast<char16_t>(u'0' + s % 10);
            carry = s / 10;
        } else {
            const long long r = carry % 26;
            carry /= 26;
            const char16_t last = c <= u'Z' ? u'Z' : u'z';
            const long long moved = c + r;
            if (moved > last) {
                chars[i] = static_cast<char16_t>(moved - 26);
                ++carry;
            } else {
                chars[i] = static_cast<char16_t>(moved);
            }
        }
    }
    Textura::StringT<char16_t> result(chars.c_str(), static_cast<int>(chars.size()));
    if (carry != 0)
        result = Textura::StringT<char16_t>().FromInt(carry) + result;
    return result;
}

// ---- rules ------------------------------------------------------------------------

void EmptyRule::Generate(const Textura::StringT<char16_t>&, Textura::StringT<char16_t>& output) const
{
    output = Textura::StringT<char16_t>();
}

void EmptyRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Empty", false);
    stream.EndWriteElement(u"kx:Empty");
}

void LiteralRule::Generate(const Textura::StringT<char16_t>&, Textura::StringT<char16_t>& output) const
{
    output = m_Value;
    Pad(output);
}

void LiteralRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Literal", false);
    stream.WriteAttribute(u"Value", m_Value);
    WritePadAttributes(stream);
    stream.EndWriteElement(u"kx:Literal");
}

void CopyRule::Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const
{
    output = input;
    Pad(output);
}

void CopyRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Copy", false);
    WritePadAttributes(stream);
    stream.WriteAttributeIfNotEmpty(u"SqlSource", m_SqlSource);
    stream.EndWriteElement(u"kx:Copy");
}

void IncrementRule::Generate(const Textura::StringT<char16_t>& input,
                             Textura::StringT<char16_t>& output) const
{
    if (input.IsEmpty())
        output = Textura::StringT<char16_t>().FromInt(m_nDefaultValue);
    else
        output = IncrementText(input, m_nStep);
    Pad(output);
}

void IncrementRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Increment", false);
    if (m_nStep != 1)
        stream.WriteAttribute(u"Step", m_nStep);
    // The reader takes a missing DefaultValue as 1: every other value is written.
    if (m_nDefaultValue != 1)
        stream.WriteAttribute(u"DefaultValue", m_nDefaultValue);
    WritePadAttributes(stream);
    stream.WriteAttributeIfNotEmpty(u"SqlSource", m_SqlSource);
    stream.EndWriteElement(u"kx:Increment");
}

Textura::StringT<char16_t> ScriptResultToText(const Vexbind::ComVariant& result)
{
    Textura::StringT<char16_t> text;
    if (result.VarType() == (VT_ARRAY | VT_UI1)) {
        vosk::ArrayT<unsigned char> bytes;
        Vexbind::ConvertFromVariant<vosk::ArrayT<unsigned char>>::Convert(bytes, result);
        std::u16string chars;
        for (int i = 0; i + 1 < bytes.Count(); i += 2)
            chars.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return Textura::StringT<char16_t>(chars.c_str(), static_cast<int>(chars.size()));
    }
    Vexbind::ConvertFromVariant<Textura::StringT<char16_t>>::Convert(text, result);
    return text;
}

void ScriptRule::Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const
{
    const Actwell::ScriptControlPtr host = Actwell::NewScriptControl();
    // Stored rules without a language, or with one the host does not know, have
    // always run as VBScript, the host's default.
    if (SameText(m_Language, u"VBScript") || SameText(m_Language, u"JScript") ||
        SameText(m_Language, u"JavaScript"))
        host->SetLanguage(m_Language);
    host->SetCode(m_Code);
    const Vexbind::ComVariant argument(input);
    const Vexbind::ComVariant result = host->Execute(
        &argument, m_FunctionName.IsEmpty() ? Textura::StringT<char16_t>(u"Main") : m_FunctionName);
    host->Reset();
    output = ScriptResultToText(result);
}

void ScriptRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Script", false);
    // "Language" is the attribute the definition reader requires.
    stream.WriteAttribute(u"Language", m_Language);
    stream.WriteAttributeIfNotEmpty(u"FunctionName", m_FunctionName);
    stream.WriteAttributeIfNotEmpty(u"SqlSource", m_SqlSource);
    if (!m_Code.IsEmpty()) {
        // The stream would indent every line of the code after the first, and the
        // code would grow at every save: its lines go out as they are.
        const bool ignoreIndents = stream.GetIgnoreIndents();
        stream.SetIgnoreIndents(true);
        stream.WriteCData(m_Code);
        stream.SetIgnoreIndents(ignoreIndents);
    }
    stream.EndWriteElement(u"kx:Script");
}

HRESULT ScriptRule::QueryInterface_(REFIID iid, void** object)
{
    if (IsEqualGUID(iid, CLSID_ScriptRule)) {
        IGenerationRule* primary = this;
        primary->AddRef();
        *object = primary;
        return S_OK;
    }
    return SqlSourcedRuleT::QueryInterface_(iid, object);
}

} // namespace KelmarDef
