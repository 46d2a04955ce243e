// A block context for the tests: field texts by tag path and variables from two
// small tables, answering as the document layer's context does (a missing field is
// an empty text and false, an unknown variable false). It counts the field reads,
// so that a test can see which operands were evaluated.
#pragma once

#include <KelmarDef_EvalContextBaseForExpr.h>
#include <KelmarDef_Segment.h>

#include <map>
#include <string>

namespace KelmarDefTest {

// Both tables are plain maps that a test fills itself. Segments, data links and repeated groups
// have nothing behind them and give empty answers.
class TestContext : public KelmarDef::EvalContextBase
{
public:
    using Table = std::map<std::u16string, std::u16string>;

    TestContext() = default;
    explicit TestContext(Table fields, Table variables = {})
        : m_Fields(std::move(fields)), m_Variables(std::move(variables))
    {}

    // Handed out by reference, so a test can change field texts between two evaluations on the
    // same context.
    Table& Fields() { return m_Fields; }
    int Reads() const { return m_Reads; }

    Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment() const override { return {}; }
    bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath, Textura::StringT<char16_t>& value,
                       bool firstTermOnly) const override
    {
        // Counted before the lookup, so reading a missing field counts too.
        ++m_Reads;
        // Cleared first, so a missing field does not leave the caller's old text behind.
        value = Textura::StringT<char16_t>();
        const auto it = m_Fields.find(Key(tagPath));
        if (it != m_Fields.end())
            value = Textura::StringT<char16_t>(it->second.c_str(), static_cast<int>(it->second.size()));
        // A field stored with an empty text answers false, just like a missing one. The
        // firstTermOnly flag makes no difference here.
        return !value.IsEmpty();
    }
    bool GetFieldValue(const Textura::LightStringT<char16_t>& tagPath,
                       vosk::ArrayT<Textura::StringT<char16_t>>& values) const override
    {
        Textura::StringT<char16_t> value;
        // Goes through the single-value overload, so this counts as one read. A found text is
        // appended to what the array holds, and a failed read leaves the array alone.
        if (!GetFieldValue(tagPath, value, false))
            return false;
        values.Add(value);
        return true;
    }
    bool GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>,
                          Textura::StringT<char16_t>& value) const override
    {
        value = Textura::StringT<char16_t>();
        return false;
    }
    void GetIndexTerms(const Textura::LightStringT<char16_t>& tagPath,
                       vosk::ArrayT<Textura::StringT<char16_t>>& terms) const override
    {
        // Emptied here because the array overload only appends; a missing field therefore gives no
        // terms.
        terms.Empty();
        GetFieldValue(tagPath, terms);
    }
    int GetRepeatedGroupFieldsCount(const Textura::LightStringT<char16_t>&) const override { return 0; }
    void GetRepeatedGroupDefinedFields(const Textura::LightStringT<char16_t>&,
                                       vosk::ArrayT<Textura::StringT<char16_t>>&) const override
    {}
    void GetRepeatedGroupValue(const Textura::LightStringT<char16_t>&, int, char16_t,
                               Textura::StringT<char16_t>& value) const override
    {
        value = Textura::StringT<char16_t>();
    }
    bool GetVariableValue(const Textura::LightStringT<char16_t>& name,
                          Textura::StringT<char16_t>& value) const override
    {
        const auto it = m_Variables.find(Key(name));
        // Unlike a field read, an unknown variable leaves value untouched, and a known one with an
        // empty text still answers true.
        if (it == m_Variables.end())
            return false;
        value = Textura::StringT<char16_t>(it->second.c_str(), static_cast<int>(it->second.size()));
        return true;
    }
    KelmarDef::DelimiterRulePtrC GetDelimiterRule() const override { return m_Rule; }
    void SetDelimiterRule(KelmarDef::DelimiterRulePtrC rule) override { m_Rule = rule; }

private:
    static std::u16string Key(const Textura::LightStringT<char16_t>& text)
    {
        // The map looks up by its own key type, so the text is converted to a standard string
        // first.
        return Textura::ToStdString(text);
    }

    Table m_Fields;
    Table m_Variables;
    KelmarDef::DelimiterRulePtrC m_Rule;
    // Mutable because the field reads that count themselves are const.
    mutable int m_Reads = 0;
};

} // namespace KelmarDefTest
