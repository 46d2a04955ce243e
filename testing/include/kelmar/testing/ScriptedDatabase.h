// A scripted database for the tests of the SQL layers: the data-access layer's
// scripted provider ("Provider=Scripted") behind a script of answers, recording every
// request with its bound values. It stands in for the dialects without a server on
// the test machine (SQL Server, Oracle, Access) and for failures that are hard to
// provoke. Needs platform_dataaccess.
//
//     KelmarTest::ScriptedDatabase db;
//     ScriptedAnswer users;
//     users.AddColumn(u"NAME", adVarWChar, 50);
//     users.AddRow({KelmarTest::OwnedVariant::Text(u"kim").v});
//     db.Answer(u"FROM USERS", users);
//     db.Fail(u"INSERT", E_FAIL, u"Could not update; currently locked.", u"HY000", 1);
//     connection->Open(Bstr(KelmarTest::ScriptedDatabase::ConnectionString(u"SQLOLEDB")));
#pragma once

#include <kelmar/testing/OwnedVariant.h>

#include <platform/dataaccess_script.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace KelmarTest {

class ScriptedDatabase
{
public:
    using Cell = OwnedVariant;

    struct Call
    {
        ScriptedRequest::Kind kind;
        std::u16string text;
        std::vector<Cell> values;
        std::vector<DataTypeEnum> types;

        // A bound value as text ("NULL" for a null), for comparing in tests.
        std::u16string ValueText(std::size_t index) const
        {
            const VARIANT& value = values.at(index).v;
            if (value.vt == VT_NULL || value.vt == VT_EMPTY)
                return u"NULL";
            Cell text;
            if (FAILED(VariantChangeType(&text.v, &value, VARIANT_ALPHABOOL, VT_BSTR)))
                return u"<" + std::u16string(u"unprintable") + u">";
            return std::u16string(text.v.bstrVal, SysStringLen(text.v.bstrVal));
        }
    };

    ScriptedDatabase()
    {
        m_previous = SetScriptedProviderDo(
            [this](const ScriptedRequest& request, ScriptedAnswer& answer) { Handle(request, answer); });
    }
    ~ScriptedDatabase() { SetScriptedProviderDo(m_previous); }
    ScriptedDatabase(const ScriptedDatabase&) = delete;
    ScriptedDatabase& operator=(const ScriptedDatabase&) = delete;

    // A connection string of the scripted provider whose text names `dialect`
    // ("SQLOLEDB", "Oracle", "Microsoft.Jet.OLEDB" ...) for callers that read it.
    static std::u16string ConnectionString(const std::u16string& dialect)
    {
        return u"Provider=Scripted;Data Source=" + dialect;
    }
    // Statements whose text contains `part` get `answer` (the first matching script
    // entry, in the order given); `times` 0 answers for ever, otherwise that often.
    // Statements without a match succeed with no rows.
    void Answer(std::u16string part, const ScriptedAnswer& answer, int times = 0)
    {
        std::lock_guard guard(m_lock);
        m_script.push_back({std::move(part), answer, times});
    }
    void Fail(std::u16string part, HRESULT number, std::u16string description,
              std::u16string sqlState = u"HY000", int times = 0)
    {
        ScriptedAnswer answer;
        answer.AddError(number, std::move(description), std::move(sqlState));
        Answer(std::move(part), answer, times);
    }
    // The answer to the open, to transaction steps and to the schema rowsets.
    void AnswerOpen(const ScriptedAnswer& answer) { Set(m_open, answer); }
    void AnswerTransactions(const ScriptedAnswer& answer) { Set(m_transactions, answer); }
    void AnswerSchema(const ScriptedAnswer& answer) { Set(m_schema, answer); }

    std::vector<Call> Calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    // The texts of the statements run, in order.
    std::vector<std::u16string> Statements() const
    {
        std::vector<std::u16string> texts;
        for (const auto& call : Calls())
            if (call.kind == ScriptedRequest::Statement)
                texts.push_back(call.text);
        return texts;
    }

private:
    struct Entry
    {
        std::u16string part;
        ScriptedAnswer answer;
        int times;
    };

    void Set(ScriptedAnswer& slot, const ScriptedAnswer& answer)
    {
        std::lock_guard guard(m_lock);
        slot = answer;
    }

    void Handle(const ScriptedRequest& request, ScriptedAnswer& answer)
    {
        std::lock_guard guard(m_lock);
        Call call{request.kind, request.text, {}, request.types};
        for (const VARIANT& value : request.values)
            call.values.emplace_back(value);
        m_calls.push_back(std::move(call));
        switch (request.kind) {
        case ScriptedRequest::Open:
            answer = m_open;
            return;
        case ScriptedRequest::Transaction:
            answer = m_transactions;
            return;
        case ScriptedRequest::Columns:
        case ScriptedRequest::Tables:
            answer = m_schema;
            return;
        case ScriptedRequest::Close:
            return;
        case ScriptedRequest::Statement:
            break;
        }
        for (auto it = m_script.begin(); it != m_script.end(); ++it) {
            if (request.text.find(it->part) == std::u16string::npos)
                continue;
            answer = it->answer;
            if (it->times > 0 && --it->times == 0)
                m_script.erase(it);
            return;
        }
    }

    mutable std::mutex m_lock;
    ScriptedProviderDo m_previous;
    std::vector<Entry> m_script;
    ScriptedAnswer m_open, m_transactions, m_schema;
    std::vector<Call> m_calls;
};

} // namespace KelmarTest
