// One statement of a batch processor, composed piece by piece: its text (table names
// in braces, "?" markers) and its parameters, each appended together with the text
// that holds its marker, so that the parameters stay in marker order whatever the
// conditions contribute.
#pragma once

#include <kelmardb_batchprocessors.h>

#include <Askwell_QueryInterfaces.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Fields.h>

#include <utility>

namespace KelmarDB {

class RangeStatement
{
public:
    using String = Textura::StringT<char16_t>;
    using Value = Askwell::QueryValue;

    explicit RangeStatement(String text) : m_Text(std::move(text)) {}

    void Append(const String& text) { m_Text += text; }
    // Text holding one marker, and the value for it.
    void Append(const String& text, const char16_t* name, const Value& value)
    {
        m_Text += text;
        Bind(name, value);
    }
    void Bind(const char16_t* name, const Value& value) { m_Params.emplace_back(String(name), value); }
    // The filter's condition and its own parameters.
    void AppendFilter(const Askwell::IFilter& filter)
    {
        m_Text += filter.GetSQL();
        Askwell::QueryParamArray params;
        filter.AppendParamsTo(params);
        for (int i = 0; i < params.Count(); ++i)
            m_Params.emplace_back(params[i]->GetName(), params[i]->GetValue());
    }
    // `prefix` and "(DOCKEY=? OR DOCKEY=? ...)" with one parameter per key, in the
    // set's order, named `name` and the index counted from `first`.
    void AppendKeyGroup(const char16_t* prefix, const KeyRangeProcessorBase::OpenDocuments& keys,
                        const char16_t* name, int first)
    {
        m_Text += prefix;
        m_Text += u"(";
        int index = first;
        for (auto it = keys.GetFirst(); !it.AtEnd(); it.Next(), ++index) {
            if (index != first)
                m_Text += u" OR ";
            m_Text += u"DOCKEY=?";
            const String number(std::to_string(index).c_str());
            Bind((String(name) + number).c_str(), Value(it.c_At().GetText()));
        }
        m_Text += u")";
    }

    const String& GetText() const { return m_Text; }

    Holdwell::CoPtr<Tablora::DBCommand> Command(const Holdwell::CoPtr<Tablora::IConnection>& connection) const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
        command->SetTemplateCommandText(m_Text);
        Tablora::IParameters* params = command->GetParams_();
        for (const auto& [name, value] : m_Params)
            params->CreateParam_(name, value);
        return command;
    }
    void Execute(const Holdwell::CoPtr<Tablora::IConnection>& connection) const
    {
        Command(connection)->Execute();
    }
    // Runs the selection of DOCKEY (read-only, static, client-side) and hands each
    // row's key to `onKey`; returns the number of rows.
    template <class OnKey>
    int ForEachKey(const Holdwell::CoPtr<Tablora::IConnection>& connection, OnKey&& onKey) const
    {
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            Command(connection)->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        int count = 0;
        for (; !rows.IsNull() && !rows->GetEOF(); rows->MoveNext(), ++count)
            onKey(KelmarDef::DocKey(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0)));
        return count;
    }

private:
    String m_Text;
    std::vector<std::pair<String, Value>> m_Params;
};

} // namespace KelmarDB
