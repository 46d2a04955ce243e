#include "kelmaridxstream_QuerySupport.h"

#include <KelmarIdxStream_QueryCursor.h>

#include <Lexmoor_Reader.h>
#include <vosk_Arrays.h>
#include <vosk_ObjectWithID.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using HitArray = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;

// What running a text gives: false, or true and the cursor.
struct Ran
{
    bool ran = false;
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
};

Ran RunText(OperatorFixture& f, const std::u16string& text)
{
    f.query->text = String(text.c_str());
    Ran result;
    result.ran = f.family.index->Query(Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(f.query), result.cursor);
    EXPECT_EQ(result.ran, !result.cursor.IsNull()) << Text(f.query->text);
    return result;
}

// Every document the cursor delivers, fetched `batch` at a time, ascending.
std::vector<int> Documents(const Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor, int batch = 1000)
{
    HitArray hits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
    while (cursor->GetElements(inserter, batch, {})) {
    }
    std::vector<int> ids;
    for (int i = 0; i < hits.Count(); ++i)
        ids.push_back(hits[i]->GetDocInfoID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(QueryEntry, RunsATextIntoOneEntryPerDocument)
{
    OperatorFixture f;
    // Document 9 holds Berlin and Hamburg: one entry under either granularity, the
    // prefix in any case.
    for (const char16_t* prefix :
         {u"", u"$COMPARISON_GRANULARITY(DATA)", u"$comparison_granularity(data)",
          u"$COMPARISON_GRANULARITY(DOCUMENT)", u"$Comparison_Granularity(Document)"}) {
        const Ran ran = RunText(f, std::u16string(prefix) + u"Ort[O1] = 'Berlin' OR Ort[O1] = 'Hamburg'");
        ASSERT_TRUE(ran.ran) << Text(String(prefix));
        EXPECT_EQ((std::vector<int>{6, 7, 9}), Documents(ran.cursor, 2)) << Text(String(prefix));
        EXPECT_TRUE(ran.cursor->AtEnd());
    }
    // Batches: what fits, then the rest; each hit carries its document's key.
    const Ran ran = RunText(f, u"Titel[T1] = 'x' AND NOT Ort[O1] = 'Berlin'");
    HitArray hits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
    EXPECT_TRUE(ran.cursor->GetElements(inserter, 1, {}));
    EXPECT_FALSE(ran.cursor->AtEnd());
    EXPECT_TRUE(ran.cursor->GetElements(inserter, 5, {}));
    EXPECT_FALSE(ran.cursor->GetElements(inserter, 5, {}));
    ASSERT_EQ(2, hits.Count());
    for (int i = 0; i < 2; ++i) {
        const int document = hits[i]->GetDocInfoID();
        EXPECT_TRUE(document == 7 || document == 8) << document;
        EXPECT_EQ(Text(KelmarDef::DocKey(u"FOND    " + Wide(std::to_string(document))).GetText()),
                  Text(hits[i]->GetDocKey()));
    }
}

TEST(QueryEntry, EmptyTextsMissesAndTermination)
{
    OperatorFixture f;
    // Nothing to run: false without an error.
    EXPECT_FALSE(RunText(f, u"").ran);
    EXPECT_FALSE(RunText(f, u"$COMPARISON_GRANULARITY(DATA)").ran);
    // The prefix only at the very start: after a blank it is text, which fails.
    const Faulter::ExceptionInfoPtr info =
        KelmarTest::Raised([&] { RunText(f, u" $COMPARISON_GRANULARITY(DATA)a = 'x'"); });
    EXPECT_NE(nullptr, dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(info.Get())) << MessageOf(info);
    // No hits: a cursor at its end that delivers nothing.
    const Ran none = RunText(f, u"Titel[T1] = 'nowhere'");
    ASSERT_TRUE(none.ran);
    EXPECT_TRUE(none.cursor->AtEnd());
    HitArray hits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
    EXPECT_FALSE(none.cursor->GetElements(inserter, 10, {}));
    EXPECT_EQ(0, hits.Count());
    // Termination asked between batches: what came stays, the answer is false.
    const Ran some = RunText(f, u"Titel[T1] = 'x'");
    const auto stop = NewStop();
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> status(stop);
    EXPECT_TRUE(some.cursor->GetElements(inserter, 1, status));
    stop->stop = true;
    EXPECT_FALSE(some.cursor->GetElements(inserter, 10, status));
    EXPECT_EQ(1, hits.Count());
    // Termination before the cursor is made: false and no cursor.
    f.stop->stop = true;
    EXPECT_FALSE(RunText(f, u"Titel[T1] = 'x'").ran);
}

TEST(QueryEntry, EveryCursorHasAnIdentifierOfItsOwn)
{
    OperatorFixture f;
    const Ran a = RunText(f, u"Titel[T1] = 'x'"), b = RunText(f, u"Titel[T1] = 'x'");
    const Holdwell::CoPtr<vosk::IObjectWithID> idA(a.cursor), idB(b.cursor);
    EXPECT_NE(Text(idA->GetID()), Text(idB->GetID()));
    EXPECT_EQ(36, idA->GetID().Length());
    EXPECT_EQ(0, idA->CompareID(Textura::LightStringT<char16_t>(idA->GetID())));
    EXPECT_EQ(0, idA->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(idA)));
    EXPECT_NE(0, idA->CompareID(Holdwell::CoPtrC<vosk::IObjectWithID>(idB)));
    EXPECT_EQ(idA->GetID().GetHashValue(), idA->GetIDHashValue());
}

// The documents a text finds, joined ascending, or the message it fails with.
std::string Outcome(OperatorFixture& f, const std::u16string& text,
                    KelmarIdx::ComparisonCaseEnum comparisonCase)
{
    f.query->comparisonCase = comparisonCase;
    std::string outcome;
    const std::string failure = KelmarTest::RaisedTextOr(
        [&] {
            const Ran ran = RunText(f, text);
            if (!ran.ran) {
                outcome = "false";
                return;
            }
            for (int id : Documents(ran.cursor))
                outcome += (outcome.empty() ? "" : ",") + std::to_string(id);
        },
        "");
    return failure.empty() ? outcome : failure;
}

// The comparisons, connectives and AND NOT as query texts over the fixture's index.
TEST(QueryEntry, OperatorCasesAsQueryTexts)
{
    OperatorFixture f;
    const std::string notSupported =
        "Expression of type AndNot doesn't support expression () (parentheses) as "
        "it's rigth part. Use brackets to eliminate this error.";
    const struct
    {
        const char16_t* text;
        std::string caseSensitive;
        std::string caseIgnored;
    } cases[] = {
        // The descriptor walk over a, b, B, c, d.
        {u"Wort[W1] = 'b'", "2", "2,3"},
        {u"Wort[W1] >= 'b'", "2,3,4,5", "2,3,4,5"},
        {u"Wort[W1] > 'b'", "3,4,5", "4,5"},
        {u"Wort[W1] <= 'b'", "1,2", "1,2,3"},
        {u"Wort[W1] < 'b'", "1", "1"},
        {u"Wort[W1] != 'b'", "1,3,4,5", "1,4,5"},
        {u"Wort[W1] > 'zzz'", "", ""},
        {u"Wort[W1] < 'a'", "", ""},
        // Numbers by value, the literal taking the section's type.
        {u"Jahr[J1] > 999", "11,12", "11,12"},
        {u"Jahr[J1] >= '1900'", "11,12", "11,12"},
        // Negation pushed into the comparisons; NOT over OR by De Morgan.
        {u"NOT Wort[W1] = 'b'", "1,3,4,5", "1,4,5"},
        {u"NOT Jahr[J1] >= 1900", "10", "10"},
        {u"NOT (Ort[O1] = 'Berlin' OR Ort[O1] = 'Hamburg')", "9", "9"},
        {u"Wort[W1] = 'x' OR", "DocOR expression is not complete: right part is missing", ""},
        {u"Titel[T1] = abc", "Error: impossible to convert string to term value.", ""},
        {u"Titel[T1] =", "Error: impossible to convert empty string to term value.", ""},
        // OR and AND; document 9 holds Berlin and Hamburg.
        {u"Ort[O1] = 'Berlin' OR Ort[O1] = 'nowhere'", "6,9", ""},
        {u"Ort[O1] = 'Berlin' OR Ort[O1] = 'Hamburg'", "6,7,9", ""},
        {u"Titel[T1] = 'x' AND Ort[O1] <> 'Zug'", "6,7,9", ""},
        {u"Titel[T1] = 'nowhere' AND Ort[O1] <> 'Zug'", "", ""},
        {u"Titel[T1] = 'x' SAME(BLOCK) AND Ort[O1] = 'Berlin'", "6,9", ""},
        {u"$COMPARISON_GRANULARITY(DATA)Ort[O1] = 'Berlin' AND Ort[O1] = 'Hamburg'", "9", ""},
        // AND NOT: the right side tests the left side's documents.
        {u"Titel[T1] = 'x' AND NOT Ort[O1] = 'Berlin'", "7,8", ""},
        {u"Titel[T1] = 'x' AND NOT (Ort[O1] = 'Berlin')", "7,8", ""},
        {u"Titel[T1] = 'x' AND NOT (Ort[O1] = 'x' OR Ort[O1] = 'y')", notSupported, ""},
        {u"Titel[T1] = 'nowhere' AND NOT Ort[O1] = 'Berlin'", "", ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.caseSensitive, Outcome(f, k.text, KelmarIdx::ccCaseSensitive)) << Text(String(k.text));
        if (!k.caseIgnored.empty()) {
            EXPECT_EQ(k.caseIgnored, Outcome(f, k.text, KelmarIdx::ccCaseInsensitive))
                << Text(String(k.text));
        }
    }
}

// A query text and the FTS5 expression for the same documents.
struct Fts5Case
{
    const char16_t* text;
    const char* fts5;
};

constexpr int kFts5First = 100; // past the fixture's documents

// Each text runs into the documents FTS5 finds for its expression (some), each once.
void ExpectTheDocumentsOfFts5(OperatorFixture& f, const Fts5Corpus& corpus,
                              const std::vector<Fts5Case>& cases)
{
    for (const Fts5Case& k : cases) {
        const Ran ran = RunText(f, k.text);
        ASSERT_TRUE(ran.ran) << Text(String(k.text));
        std::set<int> ours;
        for (int id : Documents(ran.cursor)) {
            if (id >= kFts5First) {
                EXPECT_TRUE(ours.insert(id).second) << "twice: " << id;
            }
        }
        const std::set<int> theirs = corpus.Matching(k.fts5);
        EXPECT_FALSE(theirs.empty()) << k.fts5;
        EXPECT_EQ(theirs.size(), ours.size()) << Text(String(k.text));
        EXPECT_EQ(theirs, ours) << Text(String(k.text));
    }
}

// 3,000 documents of two to four words, in one text section, case-sensitive: query
// texts find the documents FTS5 finds for the same expressions.
TEST(QueryEntry, QueryTextsAgreeWithFts5OnAGeneratedCorpus)
{
    OperatorFixture f;
    const Fts5Corpus corpus(f, {"a", "b", "bc", "ab", "abc", "c"}, kFts5First, 3000, 144);
    ExpectTheDocumentsOfFts5(f, corpus,
                             {
                                 {u"Wort[W1] = 'a'", "a"},
                                 {u"Wort[W1] = 'bc'", "bc"},
                                 {u"Wort[W1] = 'a' AND Wort[W1] = 'bc'", "a AND bc"},
                                 {u"Wort[W1] = 'a' OR Wort[W1] = 'bc'", "a OR bc"},
                                 {u"Wort[W1] = 'a' AND NOT Wort[W1] = 'bc'", "a NOT bc"},
                                 {u"(Wort[W1] = 'ab' OR Wort[W1] = 'c') AND Wort[W1] <> 'zzz'", "ab OR c"},
                             });
}

// 3,000 texts of three to six words that may repeat, each word at its position: prefix
// LIKE and two-word PHRASE texts find the documents FTS5 finds for its prefix and
// phrase queries. The fixture's "B" sorts among the terms beginning with "b".
TEST(QueryEntry, LikeAndPhraseTextsAgreeWithFts5OnAGeneratedCorpus)
{
    OperatorFixture f;
    const Fts5Corpus corpus(f, {"a", "b", "bc", "ab", "abc", "c"}, kFts5First, 3000, 144, Fts5Words::Placed);
    ExpectTheDocumentsOfFts5(f, corpus,
                             {
                                 {u"Wort[W1] LIKE 'ab*'", "ab*"},
                                 {u"Wort[W1] LIKE 'b*'", "b*"},
                                 {u"Wort[W1] LIKE 'abc*'", "abc*"},
                                 {u"Wort[W1] PHRASE 'a b'", "\"a b\""},
                                 {u"Wort[W1] PHRASE 'bc ab'", "\"bc ab\""},
                                 {u"Wort[W1] PHRASE 'a a'", "\"a a\""},
                                 {u"Wort[W1] PHRASE 'abc abc'", "\"abc abc\""},
                                 {u"Wort[W1] LIKE 'ab*' AND Wort[W1] PHRASE 'c c'", "ab* AND \"c c\""},
                             });
}

} // namespace
} // namespace KelmarIdxStreamTest
