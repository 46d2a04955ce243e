// Sections: the index sections of the definition that received terms, one element
// each in the index's "Sections" list, ordered by their spec.
//
// Element bytes (little-endian; StringW is a sint32 count of UTF-16 units, then the
// units), 12 + 2 x (L1 + L2) bytes:
//
//   order  field              form
//   1      display label      StringW (L1 units)
//   2      section ID         StringW (L2 units)
//   3      descriptor count   sint32
//
// Element key (a binary key, compared as unsigned bytes): the display label, then
// the ID, each as a string sort key in the index language; so sections run by label
// in the index language's collation, and by ID under one label.
#pragma once

#include "KelmarIdxStream_CursorLinks.h"
#include "KelmarIdxStream_ElementTraits.h"
#include "KelmarIdxStream_Identities.h"
#include "KelmarIdxStream_Index.h"

#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Laddera_Cursors.h>
#include <Laddera_SkipListT.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextDebug.h>
#include <vosk_BinaryKeys.h>

#include <cstdint>
#include <string>

namespace KelmarDef {
class IndexSection;
}

namespace KelmarIdxStream {

class Section : public IndexElementBase,
                public KelmarIdx::ISection,
                public Streams::ITextDebugStreamable,
                public KelmarIdx::IReliableIndexItem
{
public:
    // A new section of the index section, named for the index's language, with no
    // descriptors yet.
    static Holdwell::CoPtr<Section> Create(Index* index,
                                           const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    // Empty: the form elements are read into.
    explicit Section(Index* index);

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return IndexElementBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return IndexElementBase::AddRef(); }
    std::uint32_t Release() override { return IndexElementBase::Release(); }

    // ---- KelmarIdx::ISection: the comparisons are the spec's ----

    int CompareID(const Textura::LightStringT<char16_t>& id) const override { return m_Spec.CompareID(id); }
    int CompareIDPartial(const Textura::LightStringT<char16_t>& id) const override
    {
        return m_Spec.CompareIDPartial(id);
    }
    int CompareKey(unsigned long language, const KelmarIdx::SectionSpec& spec) const override
    {
        return m_Spec.Compare(language, spec);
    }
    int CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& label) const override
    {
        return m_Spec.CompareLabel(language, label);
    }
    int CompareLabelPartial(unsigned long language,
                            const Textura::LightStringT<char16_t>& label) const override
    {
        return m_Spec.CompareLabelPartial(language, label);
    }
    // The first descriptor at the top of the section that the search finds.
    bool FindDescriptor(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                        bool partial, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                        bool bySortKey) const override;
    int GetDescriptorCount() const override { return m_nDescriptorCount; }
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd() const override;
    // The definition's label now, in the index language; empty without the index
    // section or a label in that language.
    Textura::StringT<char16_t> GetDisplayLabel() const override;
    Textura::StringT<char16_t> GetID() const override { return m_Spec.GetID(); }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override;
    KelmarIdx::SectionSpec GetSectionSpec() const override { return m_Spec; }
    // The index section's field type; the index section must exist.
    KelmarDef::FieldTypeEnum GetType() const override;

    // ---- the class's own ----

    // "Section(\"Titel\")", the stored label in code page 1252.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;
    // When one of its descriptors is.
    bool IsReliable() const override;
    void SetDescriptorCount(int count) { m_nDescriptorCount = count; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    friend class SectionSkipListTraits;

    KelmarIdx::SectionSpec m_Spec;
    std::int32_t m_nDescriptorCount = 0;
};

using SectionPtr = Holdwell::CoPtr<Section>;

// The traits of "Sections", a value the index holds. The list keeps no header:
// sections take their IDs from the definition.
class SectionSkipListTraits : public IndexElementTraitsT<vosk::BinaryKey, KelmarIdx::ISection>
{
public:
    static Holdwell::RefPtr<SectionSkipListTraits> Create(Index* pIndex);
    explicit SectionSkipListTraits(Index* pIndex);

    int GetHeaderStreamSize() const { return 0; }
    void WriteHeader(Streams::IBinaryWriteStream*) const {}
    void ReadHeader(Streams::IBinaryReadStream*) {}

    // Reading makes a new section; a label, ID or count that cannot be read whole
    // raises the stream's read error.
    void ReadElement(const ElementContent& content, Element& element) const;
    void WriteElement(ElementContent& content, const Element& element) const;
    vosk::BinaryKey GetElementKey(const Element& element) const;

protected:
    ~SectionSkipListTraits() override = default;
};

using SectionSkipListTraitsPtr = Holdwell::RefPtr<SectionSkipListTraits>;

using SectionSkipList = Laddera::SkipListT<SectionSkipListTraits>;

// The index's sections in the order of their specs. Every fetch empties its inserter
// first; a count below 0 means no limit. Once the index has closed the cursor is at
// start and at end and finds, moves and fetches nothing.
class SectionCursor : public Holdwell::UnknownImplBase,
                      public KelmarIdx::ISectionCursor,
                      public CursorIdentity
{
public:
    using Position = Laddera::CursorT<SectionSkipListTraits>;

    // On the first (last) section; on the tail (head) of an empty list.
    static Holdwell::CoPtr<KelmarIdx::ISectionCursor> Create(const Index* index, SectionSkipList& list,
                                                             bool atLast);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> CreateClone() const override;
    bool FindNext(const KelmarIdx::SectionSpec& spec) override;
    bool FindPrev(const KelmarIdx::SectionSpec& spec) override;
    void GetNextElements(KelmarIdx::SectionInserter& inserter, int count) override;
    void GetPrevElements(KelmarIdx::SectionInserter& inserter, int count) override;
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    void PeekNextElements(KelmarIdx::SectionInserter& inserter, int count) const override;
    void PeekPrevElements(KelmarIdx::SectionInserter& inserter, int count) const override;
    Holdwell::CoPtr<KelmarIdx::ISection> PeekSection() const override;

protected:
    SectionCursor(Index* index, const Position& position) : m_Index(index), m_Position(position) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Collect(Position& position, KelmarIdx::SectionInserter& inserter, int count, bool forward) const;
    bool Find(const KelmarIdx::SectionSpec& spec, bool last);

    IndexLink m_Index;
    mutable Position m_Position;
};

// The key a section of that spec is filed under in the index's language.
vosk::BinaryKey GetSectionKey(unsigned long language, const KelmarIdx::SectionSpec& spec);

// A node dump's text of an element.
std::string DebugText(const Holdwell::CoPtr<KelmarIdx::ISection>& element);

} // namespace KelmarIdxStream
