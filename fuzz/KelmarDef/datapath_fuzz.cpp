// Data-path texts from definition files and masks: any text parses or ends with a
// reported error, without a crash, a hang or unbounded memory; with an error hook
// every parse ends and hands out only trees that can be written; every accepted
// text reads back from its stored form to the same tree.
//
// Input: the first byte chooses the error hook (odd: installed), the rest is the
// text, one character per byte (Latin-1), so that keywords are easy to reach.
#include <KelmarDef_DataPathParser.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDef::DataPath;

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
            std::abort(); // a hook takes every report
        return 0;
    }
    if (tree.IsNull() || sink.reports > 0)
        return 0;
    if (!tree->IsComplete())
        std::abort();
    const Textura::StringT<char16_t> form = tree->GetDbgString();
    Parser again;
    ExpressionPtr reread;
    again.Run(tree->GetSimpleString(), reread);
    if (reread.IsNull() || !(reread->GetDbgString() == form))
        std::abort();
    return 0;
}
