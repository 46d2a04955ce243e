// The source of a streaming read over text in memory, for the tests, the fuzz targets
// and the benchmarks of the document reader: each GetStream starts at the text's
// beginning. The text is the caller's and must outlive the streams.
#pragma once

#include <kelmardoc_xmldocreader.h>

#include <Holdwell_ComObj.h>
#include <Streams_MemTypedStreams.h>

#include <string>

namespace KelmarDocTest {

class TextSource : public Holdwell::UnknownImplBase, public KelmarDoc::IDocReaderSource
{
public:
    static Holdwell::CoPtr<KelmarDoc::IDocReaderSource> Create(const std::string& text)
    {
        auto* source = new Holdwell::UnknownImplT<TextSource>();
        source->m_pText = &text;
        return Holdwell::CoPtr<KelmarDoc::IDocReaderSource>(source);
    }

    Holdwell::CoPtr<Streams::TextReadStreamT<char>> GetStream() override
    {
        return Holdwell::CoPtr<Streams::TextReadStreamT<char>>(
            Streams::MemTextReadStreamT<char>::Create(m_pText->data(), m_pText->data() + m_pText->size()));
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarDoc::IDocReaderSource>(iid, this, object) ? S_OK
                                                                                         : E_NOINTERFACE;
    }

private:
    const std::string* m_pText = nullptr;
};

} // namespace KelmarDocTest
