// The shared RTF reader over outside bytes: anything is read without a crash, what
// the sink is told stays within its bounds, and what it was told, written by the
// shared writer, reads back as the same text and paragraphs.
#include "platform/rtf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform::rtf;

namespace {

// Keeps the text and paragraphs and writes them again as it is told of them.
struct Copy final : RtfReadSink
{
    RtfDocumentWriter writer{u"MS Sans Serif"};
    std::u16string text;
    std::vector<ParaProps> paras;
    bool inLink = false;
    bool open = false; // a paragraph begun in the writer

    void Begin()
    {
        if (!open) {
            // The paragraph's properties come at its end: begun plain, checked apart.
            writer.BeginParagraph(ParaProps());
            open = true;
        }
    }
    std::string Finish()
    {
        Begin(); // the paragraph after the last \par, empty
        return writer.Finish();
    }
    void Text(std::u16string_view t, const CharProps& p) override
    {
        Begin();
        WriteRun run;
        run.face = p.face;
        run.charset = p.charset;
        run.halfPoints = p.halfPoints;
        run.bold = p.bold;
        run.protect = p.protect;
        run.colour = p.colour;
        run.back = p.back;
        run.offset = p.offset;
        run.script = p.script;
        writer.Run(t, run);
        for (char16_t c : t) {
            if (c >= 0x20 || c == u'\t')
                text.push_back(c);
        }
    }
    void LineBreak(const CharProps& p) override { Text(u"\u2028", p); }
    void ParagraphEnd(const ParaProps& p, const CharProps&) override
    {
        Check(p);
        Begin();
        if (inLink) {
            writer.EndHyperlink();
            inLink = false;
        }
        open = false;
        text.push_back(u'\r');
    }
    void LastParagraph(const ParaProps& p) override { Check(p); }
    void HyperlinkStart(std::u16string_view target, std::u16string_view extras) override
    {
        Begin();
        writer.BeginHyperlink(target, extras);
        inLink = true;
    }
    void HyperlinkEnd() override
    {
        writer.EndHyperlink();
        inLink = false;
    }
    static void Check(const ParaProps& p)
    {
        if (p.tabs.size() > 32 || p.textBefore.size() > 64 || p.textAfter.size() > 64 ||
            p.bottomBorder.width < 0 || p.bottomBorder.width > kMaxParaMeasure || p.left > kMaxParaMeasure ||
            p.left < -kMaxParaMeasure)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    Copy first;
    ReadRtf(rtf, first);
    const std::string out = first.Finish();
    for (char c : out) {
        if (static_cast<unsigned char>(c) > 127)
            std::abort();
    }
    Copy second;
    if (!ReadRtf(out, second))
        std::abort();
    if (second.text != first.text)
        std::abort();
    return 0;
}
