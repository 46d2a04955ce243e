// What the query-language tests share: a query of a comparison case, a terminate
// status and a thesaurus service; builders of operand and operator nodes; and the
// documents of a result.
#pragma once

#include "kelmaridxstream_TestContent.h"

#include "query/kelmaridxstream_querylanguageexpressions.h"

#include <KelmarIdxStream_DocPointerComparers.h>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace KelmarIdxStreamTest {

using namespace KelmarIdxStream_QueryLanguage;

// An index query whose answers a test sets, and may change while a context uses it.
class Query : public KelmarIdx::Private::ValueObjectT<KelmarIdx::IIndexQuery>
{
public:
    String GetQueryText() const override { return text; }
    KelmarIdx::ComparisonCaseEnum GetComparisonCase() const override { return comparisonCase; }
    Holdwell::CoPtr<IUnknown> GetThesService() const override { return thesService; }
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const override { return status; }

    String text;
    KelmarIdx::ComparisonCaseEnum comparisonCase = KelmarIdx::ccCaseSensitive;
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> status;
    Holdwell::CoPtr<IUnknown> thesService;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IIndexQuery>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// An index in memory (language 1033) over the definition file of that name in the
// test data, with a query that polls `stop`; contexts of a comparison case hold the
// document comparer in force.
struct QueryIndexFixture
{
    FamilyFixture family;
    IndexContent content{family.index.Get()};
    Holdwell::CoPtr<Holdwell::UnknownImplT<Stop>> stop = NewStop();
    Holdwell::CoPtr<Holdwell::UnknownImplT<Query>> query{new Holdwell::UnknownImplT<Query>};

    explicit QueryIndexFixture(const char* definitionFile)
    {
        KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + definitionFile), definitions);
        definitions->SetLanguage(1033);
        family.index->OpenInMemory(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(kIndexID),
                                   String(u"Main"));
        query->status = Holdwell::CoPtr<vosk::IQueryTerminateStatus>(stop);
    }

    std::unique_ptr<Context>
    NewContext(KelmarIdx::ComparisonCaseEnum comparisonCase = KelmarIdx::ccCaseSensitive)
    {
        query->comparisonCase = comparisonCase;
        auto context = std::make_unique<Context>(Holdwell::CoPtrC<KelmarIdxStream::Index>(family.index),
                                                 Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query));
        context->Push(Holdwell::CoPtr<IUnknown>(KelmarIdxStream::CoDocPointer_CompareByDocument::Create()));
        return context;
    }
};

// The operator tests' index: one document per term
//   W1  a 1, b 2, B 3, c 4, d 5
//   T1  x 6, 7, 8, 9
//   O1  Berlin 6, Hamburg 7 and 9, Berlin 9; document 8 has no place
//   J1  999 10, 1900 11, 10000 12 (numbers)
struct OperatorFixture : QueryIndexFixture
{
    OperatorFixture() : QueryIndexFixture("operators.xml")
    {
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(family.index));
        for (int document = 1; document <= 12; ++document)
            content.AddDocument(document);
        const char16_t* words[] = {u"a", u"b", u"B", u"c", u"d"};
        for (int i = 0; i < 5; ++i)
            content.AddTerm(words[i], {i + 1}, u"W1");
        content.AddTerm(u"x", {6, 7, 8, 9}, u"T1");
        content.AddTerm(u"Berlin", {6, 9}, u"O1");
        content.AddTerm(u"Hamburg", {7, 9}, u"O1");
        content.AddTerm(u"999", {10}, u"J1", KelmarDef::ttInteger);
        content.AddTerm(u"1900", {11}, u"J1", KelmarDef::ttInteger);
        content.AddTerm(u"10000", {12}, u"J1", KelmarDef::ttInteger);
        t->Commit();
    }
};

inline ExpressionPtr Cmp(const char16_t* section, ZEPT::ComparisonKindEnum kind, const ExpressionPtr& value)
{
    return ExpressionPtr(new Comparison(ExpressionPtr(new Identifier(String(section))), kind, value));
}
inline ExpressionPtr Str(const char16_t* text)
{
    return ExpressionPtr(new LiteralString(String(text)));
}
inline ExpressionPtr Int(int value)
{
    return ExpressionPtr(new LiteralInteger(value));
}
template <class Op>
ExpressionPtr Binary(const ExpressionPtr& left, const ExpressionPtr& right)
{
    auto* node = new Op;
    const ExpressionPtr result(node);
    node->SetLeft(left);
    node->SetRight(right);
    return result;
}

inline std::string Joined(std::vector<int> ids, bool unique)
{
    if (ids.empty())
        return "null";
    std::sort(ids.begin(), ids.end());
    if (unique)
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// The documents of each doc pointer of a sequence, ascending ("null" for none).
inline std::vector<int> Documents(const SequencePtr& sequence)
{
    std::vector<int> ids;
    if (!sequence.IsNull())
        for (Holdwell::CoPtr<IUnknown> item; sequence->GetNext(item);)
            ids.push_back(Holdwell::CoPtr<KelmarIdxStream::IDocPointer>(item)->GetDocInfoID());
    return ids;
}

// The reduced expression's sequence, each doc pointer's document; its hash-set form
// must give the same documents (once each: the table keeps one per document).
inline std::string Evaluated(Context& context, ExpressionPtr expression)
{
    expression = expression->Reduce(context, 0);
    SequencePtr sequence;
    expression->GetSequence(context, sequence);
    const std::vector<int> documents = Documents(sequence);
    KelmarIdxStream::HashTable_DocPointers_ByDocInfoID table;
    Holdwell::CoPtr<IAppendDocPointers>(expression)->AppendDocPointers(context, table);
    std::vector<int> appended;
    for (auto it = table.GetFirst(); !it.AtEnd(); it.Next())
        appended.push_back(it.c_At().DocInfoID);
    EXPECT_EQ(Joined(documents, true), Joined(appended, false)) << "the hash-set form";
    return Joined(documents, false);
}

// A text that the MatchText of a node, reduced in a context of the case, accepts or not.
struct MatchCase
{
    ExpressionPtr expression;
    const char16_t* text;
    KelmarIdx::ComparisonCaseEnum comparisonCase;
    bool matches;
};

template <class Fixture>
void ExpectMatchText(Fixture& f, const std::vector<MatchCase>& cases)
{
    for (const MatchCase& c : cases) {
        const auto context = f.NewContext(c.comparisonCase);
        const ExpressionPtr node = c.expression->Reduce(*context, 0);
        EXPECT_EQ(c.matches, Holdwell::CoPtr<IContextMatch>(node)->MatchText(*context, String(c.text)))
            << Text(node->GetDbgString()) << " on '" << Text(String(c.text)) << "' case " << c.comparisonCase;
    }
}

// An FTS5 table of document texts in memory, the outside reference of the query
// tests: what it finds for a MATCH expression.
class Fts5Texts
{
public:
    Fts5Texts()
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &m_db));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(m_db, "CREATE VIRTUAL TABLE texts USING fts5(body)", nullptr,
                                          nullptr, nullptr));
        sqlite3_prepare_v2(m_db, "INSERT INTO texts(rowid, body) VALUES (?1, ?2)", -1, &m_insert, nullptr);
    }
    Fts5Texts(const Fts5Texts&) = delete;
    Fts5Texts& operator=(const Fts5Texts&) = delete;
    ~Fts5Texts()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void Add(int document, const std::string& body)
    {
        sqlite3_bind_int(m_insert, 1, document);
        sqlite3_bind_text(m_insert, 2, body.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(m_insert));
        sqlite3_reset(m_insert);
    }

    std::set<int> Documents(const std::string& match) const
    {
        std::set<int> ids;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db, "SELECT rowid FROM texts WHERE texts MATCH ?1", -1,
                                                &statement, nullptr));
        sqlite3_bind_text(statement, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids.insert(sqlite3_column_int(statement, 0));
        sqlite3_finalize(statement);
        return ids;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// How a generated text draws its words: two to four different ones, each at position
// 0 (enough for comparisons and connectives), or three to six that may repeat, each at
// its own position (for phrases).
enum class Fts5Words
{
    Distinct,
    Placed
};

// `count` documents numbered from `first`, each a text of words out of `words` in the
// section W1 of the fixture's index (committed), and the same texts in an FTS5 table.
class Fts5Corpus : public Fts5Texts
{
public:
    Fts5Corpus(QueryIndexFixture& f, const std::vector<std::string>& words, int first, int count,
               unsigned seed = 141, Fts5Words how = Fts5Words::Distinct)
    {
        std::vector<std::vector<IndexContent::Place>> placesOf(words.size());
        std::mt19937 random(seed);
        const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(
            new KelmarIdxStream::Transaction(f.family.index));
        for (int document = first; document < first + count; ++document) {
            f.content.AddDocument(document);
            std::vector<int> text;
            if (how == Fts5Words::Distinct) {
                std::set<int> chosen;
                const int n = 2 + static_cast<int>(random() % 3);
                while (static_cast<int>(chosen.size()) < n)
                    chosen.insert(static_cast<int>(random() % words.size()));
                text.assign(chosen.begin(), chosen.end());
            } else {
                const int n = 3 + static_cast<int>(random() % 4);
                for (int i = 0; i < n; ++i)
                    text.push_back(static_cast<int>(random() % words.size()));
            }
            std::string body;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const int position = how == Fts5Words::Distinct ? 0 : static_cast<int>(i);
                placesOf[text[i]].push_back({document, document, document, position});
                body += (body.empty() ? "" : " ") + words[text[i]];
            }
            Add(document, body);
        }
        for (std::size_t w = 0; w < words.size(); ++w)
            f.content.AddTermAt(Wide(words[w]).c_str(), placesOf[w], u"W1");
        t->Commit();
    }

    std::set<int> Matching(const std::string& match) const { return Documents(match); }
};

} // namespace KelmarIdxStreamTest
