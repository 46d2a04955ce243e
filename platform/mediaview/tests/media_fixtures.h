// Small files the media tests write: PDF documents with computed cross-reference
// tables, a silent PCM WAV file, and a file that is neither.
#pragma once

#include <string>
#include <vector>

namespace MediaViewTest {

struct PdfPage
{
    std::string mediaBox = "0 0 200 100";
    std::string content; // the page's content stream
};

// A PDF 1.4 document of the pages; with `encrypted` its trailer names a standard
// security handler whose user password is not empty, so it does not open without one.
std::string MakePdf(const std::vector<PdfPage>& pages, bool encrypted = false);

// `milliseconds` of silence, 8 kHz, 16-bit mono.
std::string MakeWav(int milliseconds);

} // namespace MediaViewTest
