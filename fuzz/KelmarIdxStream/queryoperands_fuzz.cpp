// The literals of LIKE, PHRASE, the thesaurus comparison and WHERE_KEY_RANGE_SET from
// arbitrary text, over an empty index of the tests' pattern definitions: each node is
// reduced (and reduced again after NOT), evaluated both ways and asked to match a
// text; a query-language error is an answer, never a crash. The first byte picks the
// operator, the rest is the literal (UTF-8) up to a 0 byte and the text to match after
// it.
#include "query/kelmaridxstream_querylanguageexpressions.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_Index.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_IndexProxies.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace KelmarIdxStream_QueryLanguage;

// Narrow text (Windows-1252) widened.
String Wide(const std::string& text)
{
    // The length is passed explicitly, so a 0 byte inside the text to match is kept and does not
    // end it early.
    return String(Textura::StringT<char>(text.data(), static_cast<int>(text.size())));
}

// The query the Context needs, with constant answers: no text, no thesaurus service and no
// terminate status. The fuzzed literal reaches the operators through the nodes alone, never
// through GetQueryText.
class FuzzQuery : public KelmarIdx::Private::ValueObjectT<KelmarIdx::IIndexQuery>
{
public:
    String GetQueryText() const override { return {}; }
    KelmarIdx::ComparisonCaseEnum GetComparisonCase() const override { return KelmarIdx::ccCaseInsensitive; }
    Holdwell::CoPtr<IUnknown> GetThesService() const override { return {}; }
    Holdwell::CoPtr<vosk::IQueryTerminateStatus> GetQueryTerminateStatus() const override { return {}; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarIdx::IIndexQuery>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

Holdwell::CoPtr<KelmarIdxStream::Index> FuzzIndex()
{
    // Built on the first call and kept for the whole process, so every input is evaluated against
    // the same index and none pays for reading the definitions again.
    static const Holdwell::CoPtr<KelmarIdxStream::Index> index = [] {
        KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/patterns.xml"), set);
        set->SetLanguage(1033);
        auto made = KelmarIdxStream::Index::Create(true);
        made->OpenInMemory(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set), String(u"Fuzz"),
                           String(u"Main"));
        return made;
    }();
    return index;
}

template <class Op>
ExpressionPtr Node(const ExpressionPtr& left, const String& literal)
{
    auto* node = new Op;
    // The node is held by a smart pointer before its operands are set, so an exception from the
    // lines below does not leak it.
    const ExpressionPtr result(node);
    node->SetLeft(left);
    node->SetRight(ExpressionPtr(new LiteralString(literal)));
    return result;
}

ExpressionPtr Section(const char16_t* name)
{
    return ExpressionPtr(new Identifier(String(name)));
}

// One try block covers all steps, so the first query-language error skips the rest. Any other
// exception type leaves this function and ends the run as a finding.
void Evaluate(Context& context, const ExpressionPtr& expression, const String& text)
{
    try {
        // Reduce may hand back a different node, so the sequence and both interfaces are asked of
        // its result and not of the expression passed in.
        const ExpressionPtr reduced = expression->Reduce(context, 0);
        SequencePtr sequence;
        reduced->GetSequence(context, sequence);
        Holdwell::CoPtr<IAppendDocPointers> append;
        // Not every node offers this interface or the one below; a node without it just skips the
        // step.
        if (Holdwell::TryQueryInterface(append, reduced) >= 0 && !append.IsNull()) {
            KelmarIdxStream::HashTable_DocPointers_ByDocInfoID table;
            append->AppendDocPointers(context, table);
        }
        Holdwell::CoPtr<IContextMatch> match;
        if (Holdwell::TryQueryInterface(match, reduced) >= 0 && !match.IsNull())
            match->MatchText(context, text);
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    // Without a 0 byte, split is npos and substr takes everything as the literal. The bytes 0,
    // 'a', '*', 0, 'b' give operator 0 (LIKE), literal "a*" and text "b".
    const String literal = Wide(rest.substr(0, split));
    const String text = Wide(split == std::string::npos ? std::string() : rest.substr(split + 1));
    const Holdwell::CoPtr<FuzzQuery> query(new FuzzQuery);
    Context context{Holdwell::CoPtrC<KelmarIdxStream::Index>(FuzzIndex()),
                    Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query)};
    context.Push(Holdwell::CoPtr<IUnknown>(KelmarIdxStream::CoDocPointer_CompareByDocument::Create()));
    ExpressionPtr node;
    switch (data[0] % 4) {
    case 0:
        node = Node<Like>(Section(u"Titel[T1]"), literal);
        break;
    case 1:
        node = Node<PhraseComparison>(Section(u"Titel[T1]"), literal);
        break;
    case 2:
        node = Node<ThesComparison>(Section(u"Stichwort[K6]"), literal);
        break;
    default:
        // The left side is a fixed LIKE on "*", so the input varies only the key range literal.
        node = Node<WhereKeyRangeSet>(Node<Like>(Section(u"Titel[T1]"), String(u"*")), literal);
        break;
    }
    Evaluate(context, node, text);
    // The same node object, already reduced once above, is now wrapped in NOT and evaluated in the
    // same context.
    Evaluate(context, ExpressionPtr(new LogicalNot(node)), text);
    return 0;
}
