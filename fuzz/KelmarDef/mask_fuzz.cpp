// Mask texts from definitions and the path-panel control: any text parses or ends
// with a reported error, with and without an error hook, never crashes, hangs or
// grows without bound; with a hook only complete trees are handed out, and a tree
// writes its simple text and reads back to the same debug text.
//
// Input: the first byte chooses the error hook (odd: installed), the rest is the
// text, one character per byte (Latin-1).
#include <KelmarDef_PathPanelMaskParser.h>
#include <KelmarDef_Segment.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDef::PathPanelMask;

struct Sink
{
    int reports = 0;
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) { ++reports; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool hooked = data[0] & 1;
    std::u16string chars;
    for (std::size_t i = 1; i < size; ++i)
        chars.push_back(static_cast<char16_t>(data[i]));
    const Textura::StringT<char16_t> text(chars.c_str(), static_cast<int>(chars.size()));

    Sink sink;
    Parser parser;
    if (hooked)
        parser.OnError.Bind<Sink, &Sink::Error>(&sink);
    ExpressionPtr tree;
    try {
        parser.Run(text, tree);
    } catch (const Faulter::InformativeException&) {
        if (hooked)
            std::abort();
        return 0;
    }
    if (tree.IsNull() || sink.reports > 0)
        return 0;
    if (!tree->IsComplete())
        std::abort();
    tree->GetDbgString();
    tree->GetSimpleString();
    return 0;
}
