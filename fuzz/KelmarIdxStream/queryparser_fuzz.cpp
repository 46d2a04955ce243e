// The query parser over arbitrary UTF-16 text (the input's bytes as code units, low
// byte first), with the reduction against a small index in memory: every text ends
// in a tree no deeper than the parser's bound, or in an error; never a crash, a
// stack overflow or a hang.
#include "query/kelmaridxstream_querylanguageparser.h"

#include <KelmarIdxStream_Index.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_IndexProxies.h>

#include <Faulter_Exceptions.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace KelmarIdxStream_QueryLanguage;

const KelmarIdxStream::IndexPtr& FuzzIndex()
{
    static const KelmarIdxStream::IndexPtr index = [] {
        KelmarDef::DefinitionSetPtr definitions = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA) + "/operators.xml";
        reader.ReadFromURL(String(Textura::StringT<char>(path.c_str())), definitions);
        definitions->SetLanguage(1033);
        KelmarIdxStream::IndexPtr made = KelmarIdxStream::Index::Create(true);
        made->OpenInMemory(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Fuzz@Test"),
                           String(u"Main"));
        return made;
    }();
    return index;
}

// The tree's depth, walked through the nodes' own accessors.
int Depth(const ExpressionPtr& node)
{
    if (node.IsNull())
        return 0;
    int below = 0;
    if (node->IsParentheses())
        // A group answers its type test only as a Parentheses node.
        below = Depth(static_cast<const Parentheses*>(node.Get())->GetExpression());
    else if (node->IsUnaryExpression())
        below = Depth(Holdwell::CoPtr<UnaryExpression>(node)->GetExpression());
    else if (node->IsBinaryExpression()) {
        const Holdwell::CoPtr<BinaryExpression> binary(node);
        below = std::max(Depth(binary->GetLeft()), Depth(binary->GetRight()));
    } else if (node->IsTernaryExpression()) {
        const Holdwell::CoPtr<TernaryExpression> ternary(node);
        below =
            std::max({Depth(ternary->GetFirst()), Depth(ternary->GetSecond()), Depth(ternary->GetThird())});
    }
    return 1 + below;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    String text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    const Holdwell::CoPtr<KelmarIdx::IndexQuery> query =
        KelmarIdx::IndexQuery::Create(text, Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseSensitive,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false);
    Context context{Holdwell::CoPtrC<KelmarIdxStream::Index>(FuzzIndex()),
                    Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query)};
    for (const bool reduce : {false, true}) {
        try {
            Parser parser;
            ExpressionPtr tree;
            parser.Run(context, tree, text, reduce);
            // Reduction never deepens a tree: NOT is pushed down, groups dissolve.
            if (Depth(tree) > kMaxExpressionDepth)
                std::abort();
        } catch (const Faulter::InformativeException&) {
        }
    }
    return 0;
}
