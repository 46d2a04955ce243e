// The media tests' fixtures.
#include "media_fixtures.h"

#include <cstdint>
#include <cstdio>

namespace MediaViewTest {

// Builds small PDF and WAV files as byte strings in memory; nothing is written to disk here. The
// PDF path collects object bodies first, then numbers them by position while noting byte offsets
// for the cross-reference table. The WAV path computes the sample size first, because the header
// states it ahead of the samples.
std::string MakePdf(const std::vector<PdfPage>& pages, bool encrypted)
{
    // Objects: 1 the catalog, 2 the page tree, then a page and its content per page,
    // then the encryption dictionary.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 3 + 2i and its content 4 + 2i, so three pages give kids 3, 5 and 7; the
    // push order below must match.
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + pages[i].mediaBox + "] /Contents " +
                          std::to_string(4 + 2 * i) + " 0 R /Resources << >> >>");
        objects.push_back("<< /Length " + std::to_string(pages[i].content.size()) + " >>\nstream\n" +
                          pages[i].content + "\nendstream");
    }
    if (encrypted)
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, 'A') + "> /U <" +
                          std::string(64, 'B') + "> /P -4 >>");
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at its number; the first is 9, the
        // header's length.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        // An entry must be exactly 20 bytes, hence the space before the newline; with the
        // terminator it needs 21.
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    // The encryption dictionary was pushed last, so its number equals the object count: 5 for one
    // page.
    if (encrypted)
        out += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [<" + std::string(32, 'C') + "> <" +
               std::string(32, 'C') + ">]";
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

namespace {

void Put(std::string& out, std::uint32_t value, int bytes)
{
    // Lowest byte first, as RIFF requires: 8000 in four bytes becomes 40 1F 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string MakeWav(int milliseconds)
{
    const std::uint32_t rate = 8000;
    const std::uint32_t data = rate * 2 * std::uint32_t(milliseconds) / 1000;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    Put(out, 36 + data, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2); // PCM
    Put(out, 1, 2); // mono
    Put(out, rate, 4);
    Put(out, rate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, data, 4);
    out.append(data, '\0');
    return out;
}

} // namespace MediaViewTest
