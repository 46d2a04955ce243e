// Generation rules: small objects that produce a field's value when a document or
// block is made as a generation copy, or when a generated value is asked for. The
// document layer hands each rule an input (empty, or the first value of the rule's
// SQL source) and takes its output.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Markwell {
class XMLWriteStream;
}
namespace Vexbind {
class ComVariant;
}

namespace KelmarDef {

struct IGenerationRule : public IUnknown
{
    virtual void Generate(const Textura::StringT<char16_t>& input,
                          Textura::StringT<char16_t>& output) const = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IGenerationRule() = default;
};

// The view of a rule whose input can come from an SQL statement.
struct IGenerationRuleWithSQLSource : public IUnknown
{
    virtual void Generate(const Textura::StringT<char16_t>& input,
                          Textura::StringT<char16_t>& output) const = 0;
    virtual Textura::StringT<char16_t> GetSqlSource() const = 0; // empty: none
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IGenerationRuleWithSQLSource() = default;
};

using GenerationRulePtr = Holdwell::CoPtr<IGenerationRule>;

// The rules a caller chooses by tag ID, which a generation copy applies in place of
// the definitions' own rules.
struct IGenerationRuleSet : public IUnknown
{
    // False, with `rule` emptied, when the set holds no rule for the tag.
    virtual bool FindRule(const Textura::LightStringT<char16_t>& tagID, GenerationRulePtr& rule) const = 0;

protected:
    ~IGenerationRuleSet() = default;
};

// The class id of the script rule, answered with its primary interface.
inline constexpr GUID CLSID_ScriptRule = {
    0xA3181900, 0xAD5E, 0x4B71, {0xB7, 0x3C, 0xD5, 0x2F, 0x39, 0x05, 0x97, 0xD6}};

enum PadAlignment
{
    paLeft = 0,
    paRight = 1,
};

// The pad step of the copy, increment and literal rules, applied last: PadChar
// added on the PadAlign side up to PadWidth; 0 or less turns it off.
class PaddedRuleBase
{
public:
    void SetPadChar(char16_t c) { m_PadChar = c; }
    void SetPadWidth(int width) { m_nPadWidth = width; }
    void SetPadAlign(int align) { m_nPadAlign = align; }

protected:
    void Pad(Textura::StringT<char16_t>& output) const;
    void WritePadAttributes(Markwell::XMLWriteStream& stream) const;

private:
    char16_t m_PadChar = u'0';
    int m_nPadWidth = 0;
    int m_nPadAlign = paLeft;
};

namespace Private {

// What every rule class shares: one IUnknown for all its interface bases, its
// Create, and QueryInterface_ answering IGenerationRule. Derived is the rule class.
template <class Derived>
class GenerationRuleT : public Holdwell::UnknownImplBase, public IGenerationRule
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    static Holdwell::CoPtr<Derived> Create()
    {
        return Holdwell::CoPtr<Derived>(new Holdwell::UnknownImplT<Derived>());
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IGenerationRule>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A rule whose input can come from an SQL statement: it keeps the statement and
// answers IGenerationRuleWithSQLSource as well.
template <class Derived>
class SqlSourcedRuleT : public GenerationRuleT<Derived>, public IGenerationRuleWithSQLSource
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void SetSqlSource(const Textura::StringT<char16_t>& sql) { m_SqlSource = sql; }
    Textura::StringT<char16_t> GetSqlSource() const override { return m_SqlSource; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IGenerationRule>(iid, this, object) ||
            Holdwell::AnswerInterface<IGenerationRuleWithSQLSource>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

    Textura::StringT<char16_t> m_SqlSource;
};

} // namespace Private

// Empties the output.
class EmptyRule : public Private::GenerationRuleT<EmptyRule>
{
public:
    void Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
};

// The output is Value, padded; the input is ignored.
class LiteralRule : public Private::GenerationRuleT<LiteralRule>, public PaddedRuleBase
{
public:
    void SetValue(const Textura::StringT<char16_t>& value) { m_Value = value; }
    void Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;

private:
    Textura::StringT<char16_t> m_Value;
};

// The output is the input, padded.
class CopyRule : public Private::SqlSourcedRuleT<CopyRule>, public PaddedRuleBase
{
public:
    void Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
};

// The input increased by Step (DefaultValue for an empty input), padded.
class IncrementRule : public Private::SqlSourcedRuleT<IncrementRule>, public PaddedRuleBase
{
public:
    void SetStep(int step) { m_nStep = step; }
    void SetDefaultValue(int value) { m_nDefaultValue = value; }
    void Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;

private:
    int m_nStep = 1;
    int m_nDefaultValue = 0;
};

// Runs FunctionName (Main when empty) of Code with the input as its one argument,
// in a new script host per call.
class ScriptRule : public Private::SqlSourcedRuleT<ScriptRule>
{
public:
    void SetLanguage(const Textura::StringT<char16_t>& language) { m_Language = language; }
    void SetFunctionName(const Textura::StringT<char16_t>& name) { m_FunctionName = name; }
    void AppendCode(const Textura::LightStringT<char16_t>& code) { m_Code += code; }
    void Generate(const Textura::StringT<char16_t>& input, Textura::StringT<char16_t>& output) const override;
    void WriteXML(Markwell::XMLWriteStream& stream) const override;

protected:
    // Also answers CLSID_ScriptRule, with the primary interface.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Textura::StringT<char16_t> m_Language;
    Textura::StringT<char16_t> m_Code;
    Textura::StringT<char16_t> m_FunctionName;
};

// The decimal and alphabetic odometer: the text increased by `step` from its last
// character (digits carry by 10, ASCII letters by 26 keeping their case), a carry
// left over put in front in decimal. A step of 0, or a text with any other
// character, leaves the text unchanged; an empty text becomes the step. A negative
// step raises an error naming it.
Textura::StringT<char16_t> IncrementText(const Textura::StringT<char16_t>& text, int step);

// A script's result as text: a string as it is, an array of bytes as the UTF-16
// text of those bytes, anything else through the variant conversion to a string.
Textura::StringT<char16_t> ScriptResultToText(const Vexbind::ComVariant& result);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IGenerationRule, 0x722BFCC8, 0x8B31, 0x4A07, 0xBE, 0x1F, 0x24, 0xC2, 0x0E,
                     0x71, 0x58, 0x12);
PLATFORM_DEFINE_UUID(KelmarDef::IGenerationRuleWithSQLSource, 0xD512068C, 0x2D90, 0x4BB2, 0x8D, 0x2F, 0xA2,
                     0xC3, 0x1D, 0xC0, 0x7F, 0xF9);
PLATFORM_DEFINE_UUID(KelmarDef::IGenerationRuleSet, 0xAE644071, 0xC895, 0x4B13, 0x83, 0xB8, 0x8B, 0x60, 0x70,
                     0x5E, 0x64, 0x9A);
