// The keys of top-level descriptors, made once per section and term text while the
// terms of a build come: a corpus repeats its words, and a key costs a collation
// sort key of the section's label and ID and another of the term.
//
// A key depends only on what it is made of (language, the section's label and ID
// in that language, its direction and excluded symbols, the term's type and text),
// never on what a list holds, so no change of the index makes an entry stale. The
// entries of a section are filed under its definition object, which the cache holds
// so that the address is not reused, and are dropped when any part of the section's
// share changes.
#pragma once

#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>
#include <Laddera_InsertPoint.h>

#include "indexing/kelmaridxstream_flattable.h"

#include <Textura_Compare.h>
#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace KelmarIdxStream {

// Whether two texts hold the same characters, compared as they are (no collation).
// Copies of one text share its characters, and most texts compared here are such
// copies: the terms of a block ask for its keys again and again.
// The comparison of the characters is out of line, so that the rest is small enough
// to be inlined where a term's keys are checked, several times per term; inlined by
// force, as the compiler leaves it out of line in the term storage's long Insert.
bool SameChars(const char16_t* a, const char16_t* b, int length);
[[gnu::always_inline]] inline bool SameText(const Textura::StringT<char16_t>& a,
                                            const Textura::StringT<char16_t>& b)
{
    const int length = a.Length();
    return length == b.Length() && (a.c_str() == b.c_str() || SameChars(a.c_str(), b.c_str(), length));
}

// The key GetDescriptorKey gives for `term` at the top of a section whose location
// key (GetDescriptorLocationKey, with the term's excluded symbols) is `locationKey`:
// the location's part, then the term's, one after the other.
vosk::BinaryKey TopLevelKeyAfter(const vosk::BinaryKey& locationKey, unsigned long language,
                                 const KelmarIdx::TermUnit& term, bool reversed);

class DescriptorKeyCache
{
public:
    DescriptorKeyCache() = default;
    DescriptorKeyCache(const DescriptorKeyCache&) = delete;
    DescriptorKeyCache& operator=(const DescriptorKeyCache&) = delete;

    // A kept key, and what its caller files beside it (the term storage: the leaf
    // it queued under the key, as a mark and a place of its own, and where the
    // leaf's node lay in the list); all go with the key, and a key made again starts
    // with mark 0 and no node.
    struct TopLevel
    {
        vosk::BinaryKey key;
        unsigned long long mark = 0;
        std::size_t place = 0;
        Laddera::NodePlace node;
    };

    // The key GetDescriptorKey gives for `term` at the top of `section` (whose spec
    // in `language` is `spec`), in the direction `reversed`; it stays until the next
    // call or Clear.
    const vosk::BinaryKey& TopLevelKey(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                       const KelmarIdx::SectionSpec& spec, unsigned long language,
                                       const KelmarIdx::TermUnit& term, bool reversed)
    {
        return TopLevelEntry(section, spec, spec.GetDisplayLabel(), spec.GetID(), language, term, reversed)
            .key;
    }
    // The same, for a caller that holds the spec's label and ID (what its GetDisplayLabel
    // and GetID answer) and hands them in, so that the terms of a section copy neither
    // and compare them by their characters' address.
    const vosk::BinaryKey& TopLevelKey(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                       const KelmarIdx::SectionSpec& spec,
                                       const Textura::StringT<char16_t>& label,
                                       const Textura::StringT<char16_t>& id, unsigned long language,
                                       const KelmarIdx::TermUnit& term, bool reversed)
    {
        return TopLevelEntry(section, spec, label, id, language, term, reversed).key;
    }
    // The kept entry of that key, in place until the next call or Clear.
    TopLevel& TopLevelEntry(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                            const KelmarIdx::SectionSpec& spec, unsigned long language,
                            const KelmarIdx::TermUnit& term, bool reversed)
    {
        return TopLevelEntry(section, spec, spec.GetDisplayLabel(), spec.GetID(), language, term, reversed);
    }
    TopLevel& TopLevelEntry(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                            const KelmarIdx::SectionSpec& spec, const Textura::StringT<char16_t>& label,
                            const Textura::StringT<char16_t>& id, unsigned long language,
                            const KelmarIdx::TermUnit& term, bool reversed);
    // The entries of one section's share; callers only hand them back (FindIn).
    struct SectionKeys
    {
        Holdwell::AutoPtrC<KelmarDef::IndexSection> section; // keeps the address the keys are filed under
        unsigned long language = 0;
        Textura::StringT<char16_t> label;
        Textura::StringT<char16_t> id;
        std::u16string symbols;
        KelmarDef::FieldTypeEnum type = KelmarDef::ttText;
        bool reversed = false;
        // What every key of the section's top level begins with.
        vosk::BinaryKey locationKey;
        // By the term's characters.
        FlatTableT<char16_t, TopLevel> keys;
    };
    // The kept entry of the key of `text` as a term of `type` that excludes no
    // symbols, at the top of `section` with that spec's label and ID, where the
    // cache holds one; null otherwise, and nothing is made (TopLevelEntry makes it).
    // In place until the next call or Clear.
    // Inline: every term a storage takes asks first; another section than the last one
    // is looked up out of line.
    TopLevel* FindTopLevelEntry(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                const Textura::StringT<char16_t>& label, const Textura::StringT<char16_t>& id,
                                unsigned long language, KelmarDef::FieldTypeEnum type, bool reversed,
                                const Textura::StringT<char16_t>& text)
    {
        SectionKeys* keys = FindShare(section, label, id, language, type, reversed);
        return keys ? FindIn(*keys, text) : nullptr;
    }
    // The entries FindTopLevelEntry looks a text up in, given the same section and
    // share; null where it answers null for every text. In place, and of that share,
    // until the next TopLevelEntry or Clear: a caller that knows them asks FindIn
    // alone for further texts of the share.
    SectionKeys* FindShare(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                           const Textura::StringT<char16_t>& label, const Textura::StringT<char16_t>& id,
                           unsigned long language, KelmarDef::FieldTypeEnum type, bool reversed)
    {
        if ((!m_pLast || m_pLast->section.Get() != section.Get()) && !FindSection_(section.Get()))
            return nullptr;
        SectionKeys& known = *m_pLast;
        // The entries of another share are made again by TopLevelEntry.
        if (known.language != language || !SameText(known.label, label) || !SameText(known.id, id) ||
            !known.symbols.empty() || known.type != type || known.reversed != reversed)
            return nullptr;
        return &known;
    }
    // The kept entry of the text among them; null where none is. In place until the
    // next call of TopLevelEntry or Clear.
    static TopLevel* FindIn(SectionKeys& keys, const Textura::StringT<char16_t>& text)
    {
        return keys.keys.Find(std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())));
    }
    // Start fetching what FindIn reads for texts of these hashes (FlatTableT::HashOf)
    // among the entries: first their slots, then, a while after, the entries those lead
    // to. A caller that knows the texts some time before it asks hides the misses.
    static void PrefetchSlotIn(const SectionKeys& keys, std::size_t hash) { keys.keys.PrefetchSlot(hash); }
    static void PrefetchEntryIn(const SectionKeys& keys, std::size_t hash) { keys.keys.PrefetchEntry(hash); }
    // The entries the last TopLevelEntry filed in, of the share it was asked for.
    SectionKeys* LastShare() const { return m_pLast; }
    void Clear()
    {
        m_Sections.clear();
        m_pLast = nullptr;
    }

    // The most keys one section keeps; the next one starts it afresh.
    static constexpr std::size_t kKeptKeys = 100000;

private:
    // Makes the section's entries the last ones, where it has any.
    bool FindSection_(const KelmarDef::IndexSection* section);

    // Entries stay where they are while the map grows.
    std::unordered_map<const KelmarDef::IndexSection*, SectionKeys> m_Sections;
    SectionKeys* m_pLast = nullptr;
};

} // namespace KelmarIdxStream
