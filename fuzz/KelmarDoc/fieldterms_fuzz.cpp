// Field values are user text: reading them term by term, finding the term at a text
// position, taking the first term for a title and shortening a title element. Any
// value and any delimiters end the reading; every term read has text, comes from the
// plain value and is numbered one after the other; the term at a position is one of
// those terms with its number; a shortened element keeps to its budget.
//
// Input: byte 0 chooses the delimiter mode (bit 0) and the value's encoding (bit 1:
// UTF-16 units, else one character per byte); byte 1 is the number n of delimiter
// characters that follow (at most 8, one byte each); the rest is the value.
#include "fuzz_definitions.h"

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;

const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/></kx:Tags><kx:Segments><kx:Segment ID=\"S\" "
    "KeyTag=\"KEY\">"
    "<kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/><kx:FieldDef Tag=\"A\"/></kx:FieldDefs></kx:Segment>"
    "</kx:Segments></kx:DefinitionSet>";

Holdwell::AutoPtrC<KelmarDef::FieldDef> FieldDef()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
    if (!set->FindFieldDef(String(u"S/A"), def))
        std::abort();
    return def;
}

bool Contains(const String& text, const String& part)
{
    const std::u16string whole(text.c_str(), static_cast<std::size_t>(text.Length()));
    return whole.find(std::u16string(part.c_str(), static_cast<std::size_t>(part.Length()))) !=
           std::u16string::npos;
}

bool IsTrimmed(char16_t c)
{
    return c == u',' || c == u':' || c == u';' || c == u'~';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const KelmarDef::DelimiterModeEnum mode = data[0] & 1 ? KelmarDef::dmBlank : KelmarDef::dmNoBlank;
    const std::size_t count = data[1] % 9;
    if (size < 2 + count)
        return 0;
    std::u16string delimiterText;
    for (std::size_t i = 0; i < count; ++i)
        delimiterText.push_back(static_cast<char16_t>(data[2 + i]));
    std::u16string chars;
    const std::uint8_t* rest = data + 2 + count;
    const std::size_t restSize = size - 2 - count;
    if (data[0] & 2) {
        chars.resize(restSize / 2);
        std::memcpy(chars.data(), rest, chars.size() * 2);
    } else {
        for (std::size_t i = 0; i < restSize; ++i)
            chars.push_back(static_cast<char16_t>(rest[i]));
    }
    const String value(chars.c_str(), static_cast<int>(chars.size()));
    KelmarDef::DelimiterSetW delimiters;
    KelmarDef::StringToDelimiters(String(delimiterText.c_str(), static_cast<int>(delimiterText.size())),
                                  delimiters);

    const KelmarDoc::FieldPtr field(new KelmarDoc::Field(false));
    field->SetFieldDef(FieldDef());
    field->SetValue(value);
    const String plain = field->GetPlainValue();

    std::vector<String> terms;
    {
        Streams::MemTextReadStreamT<char16_t> stream(plain);
        String term;
        int counter = -1;
        while (field->ReadIndexTerm(term, counter, stream, delimiters, mode)) {
            if (term.IsEmpty() || !Contains(plain, term))
                std::abort();
            // An empty delimiter set makes the whole rest one term, numbered 0.
            if (counter != (delimiters.IsEmpty() ? 0 : static_cast<int>(terms.size())))
                std::abort();
            terms.push_back(term);
            if (terms.size() > static_cast<std::size_t>(plain.Length()))
                std::abort();
        }
    }
    for (int offset : {-1, 0, 1, plain.Length() / 2, plain.Length(), plain.Length() + 3}) {
        String term;
        int index = -7;
        field->ReadIndexTermAtOffset(term, index, delimiters, mode, offset);
        if (index < -1 || index >= static_cast<int>(terms.size()) + (delimiters.IsEmpty() ? 1 : 0))
            std::abort();
        if ((index == -1) != term.IsEmpty())
            std::abort();
        if (index >= 0 && !delimiters.IsEmpty() &&
            Textura::StrCompareBinary(term.c_str(), term.Length(), terms[index].c_str(),
                                      terms[index].Length()) != 0)
            std::abort();
    }

    const KelmarDef::DelimiterRulePtr rule = KelmarDef::DelimiterRule::Create(false, delimiters, mode);
    const String first = field->GetFirstTermFromValue(rule);
    if (!first.IsEmpty() && (IsTrimmed(first[0]) || IsTrimmed(first[first.Length() - 1])))
        std::abort();

    for (int budget : {0, 1, 3, 4, 7, plain.Length()}) {
        const String element = KelmarDoc::Block::FormatTitleElement(value, budget);
        if (element.Length() > (budget > 3 ? budget : 3))
            std::abort();
    }
    return 0;
}
