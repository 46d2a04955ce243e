// The body the expression parsers' targets share: the first input byte chooses the
// error hook (odd: installed), the rest is the text, one character per byte
// (Latin-1), so that keywords are easy to reach. Any text parses or ends with a
// reported error, never crashes, hangs or grows without bound; with a hook every
// report goes to the hook and only complete trees are handed out; every tree
// writes its debug and simple texts. With `readBack`, the simple text of an
// accepted tree must parse again to the same debug text.
#pragma once

#include <Faulter_Errors.h>
#include <Lexmoor_Reader.h>
#include <Textura_String.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace KelmarFuzz {

template <class Parser, class ExpressionPtr>
int FuzzExpressionParser(const std::uint8_t* data, std::size_t size, bool readBack)
{
    struct Sink
    {
        int reports = 0;
        void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) { ++reports; }
    };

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
        parser.OnError.template Bind<Sink, &Sink::Error>(&sink);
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
    const Textura::StringT<char16_t> simple = tree->GetSimpleString();
    if (!readBack)
        return 0;
    Parser again;
    ExpressionPtr reread;
    again.Run(simple, reread);
    if (reread.IsNull() || !(reread->GetDbgString() == form))
        std::abort();
    return 0;
}

} // namespace KelmarFuzz
