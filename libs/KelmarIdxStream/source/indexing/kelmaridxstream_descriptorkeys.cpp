// The top-level descriptor keys kept per section and term.
#include "indexing/kelmaridxstream_descriptorkeys.h"

#include <KelmarIdxStream_Descriptors.h>

#include <Textura_Compare.h>

#include <algorithm>
#include <cstring>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;

// Room on the stack for the sort key of a term: a word's key and the slack the key
// writer wants beside it.
constexpr int kWordSortKeyBytes = 512;

std::u16string SymbolsOf(vosk::IteratorT_<char16_t> symbols)
{
    std::u16string text;
    for (; !symbols.AtEnd(); symbols.Next())
        text += symbols.c_At();
    return text;
}

bool SameSymbols(vosk::IteratorT_<char16_t> symbols, const std::u16string& known)
{
    std::size_t i = 0;
    for (; !symbols.AtEnd(); symbols.Next(), ++i) {
        if (i == known.size() || known[i] != symbols.c_At())
            return false;
    }
    return i == known.size();
}

} // namespace

bool SameChars(const char16_t* a, const char16_t* b, int length)
{
    // Equal units are equal bytes: the library's compare of bytes runs many at a
    // time, where that of UTF-16 units goes one by one (the texts compared here run to
    // dozens of units: term paths, document and block keys).
    return std::memcmp(a, b, sizeof(char16_t) * static_cast<std::size_t>(length)) == 0;
}

DescriptorKeyCache::TopLevel&
DescriptorKeyCache::TopLevelEntry(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                  const KelmarIdx::SectionSpec& spec, const String& label, const String& id,
                                  unsigned long language, const KelmarIdx::TermUnit& term, bool reversed)
{
    // The terms of one section come in runs: the last one's entries first.
    if (!m_pLast || m_pLast->section.Get() != section.Get())
        m_pLast = &m_Sections[section.Get()];
    SectionKeys& known = *m_pLast;
    if (known.section.Get() != section.Get() || known.language != language || !SameText(known.label, label) ||
        !SameText(known.id, id) || !SameSymbols(term.GetExcludeSymbols(), known.symbols) ||
        known.type != term.GetTermType() || known.reversed != reversed) {
        known.section = section;
        known.language = language;
        known.label = label;
        known.id = id;
        known.symbols = SymbolsOf(term.GetExcludeSymbols());
        known.type = term.GetTermType();
        known.reversed = reversed;
        known.locationKey = GetDescriptorLocationKey(language, KelmarIdx::DescriptorLocation(spec, 0),
                                                     term.GetExcludeSymbols());
        known.keys.Clear();
    }
    const String& text = term.GetTerm();
    const std::u16string_view name(text.c_str(), static_cast<std::size_t>(text.Length()));
    if (TopLevel* found = known.keys.Find(name))
        return *found;
    if (known.keys.Count() >= kKeptKeys)
        known.keys.Clear();
    return *known.keys.Add(name, TopLevel{TopLevelKeyAfter(known.locationKey, language, term, reversed)});
}

bool DescriptorKeyCache::FindSection_(const KelmarDef::IndexSection* section)
{
    const auto it = m_Sections.find(section);
    if (it == m_Sections.end())
        return false;
    m_pLast = &it->second;
    // An entry made for another section at the same address holds that one still.
    return m_pLast->section.Get() == section;
}

vosk::BinaryKey TopLevelKeyAfter(const vosk::BinaryKey& locationKey, unsigned long language,
                                 const KelmarIdx::TermUnit& term, bool reversed)
{
    // A text term's part, the bytes its key writer would append, is put straight
    // into the key's one block: its zero type byte, its sort key, complemented for
    // the reversed direction, and the zero end byte. The sort key of a word is
    // written on the stack first; a longer one comes as a string of its own.
    const auto assemble = [&](const char* sortKey, int length) {
        const int prefix = locationKey.Length();
        Textura::StringT<char> keyBytes;
        keyBytes.Alloc(prefix + 1 + length + 1);
        char* const out = keyBytes.str();
        std::copy_n(locationKey.GetBytes(), prefix, out);
        out[prefix] = '\0';
        char* const text = out + prefix + 1;
        if (reversed)
            std::transform(sortKey, sortKey + length, text, [](char byte) {
                return static_cast<char>(255 - static_cast<unsigned char>(byte));
            });
        else
            std::copy_n(sortKey, length, text);
        text[length] = '\0';
        return vosk::BinaryKey(keyBytes);
    };
    char word[kWordSortKeyBytes];
    if (const int length = term.WriteTextSortKey(language, word, kWordSortKeyBytes);
        length >= 0 && length <= kWordSortKeyBytes)
        return assemble(word, length);
    if (Textura::StringT<char> sortKey; term.GetTextSortKey(language, sortKey))
        return assemble(sortKey.c_str(), sortKey.Length());
    KelmarIdx::BinarySortKeyWriteStream termKey(language);
    termKey.SetExcludeSymbols(term.GetExcludeSymbols());
    term.WriteKey(&termKey, reversed);
    const vosk::BinaryKey termBytes = termKey.GetBinaryKey();
    // Both parts into one block.
    Textura::StringT<char> keyBytes;
    keyBytes.Alloc(locationKey.Length() + termBytes.Length());
    char* const out = keyBytes.str();
    std::copy_n(locationKey.GetBytes(), locationKey.Length(), out);
    std::copy_n(termBytes.GetBytes(), termBytes.Length(), out + locationKey.Length());
    return vosk::BinaryKey(keyBytes);
}

} // namespace KelmarIdxStream
