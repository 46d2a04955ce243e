// Zones: the field path a term came from, with the display label of the field's tag.
// The list "Zones" is keyed by the term path, compared ordinally (UTF-16 units as
// unsigned numbers, then the shorter first), so each path is one zone and paths that
// differ in case are two; "ZonesByID" (IDSkipListTraits<StringT<char16_t>>) leads
// from a zone ID to its term path.
//
// Element bytes (little-endian; StringW as for block infos):
//
//   order  field            form
//   1      ID               sint32
//   2      TermPath         StringW
//   3      TagDisplayLabel  StringW
#pragma once

#include "KelmarIdxStream_ElementTraits.h"
#include "KelmarIdxStream_Index.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextDebug.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <cstdint>
#include <string>

namespace KelmarDoc {
struct IIndexTermSource;
}

namespace KelmarIdxStream {

struct IZone : public IUnknown
{
    using String = Textura::StringT<char16_t>;

    // This ID minus the other.
    virtual int CompareID(const Holdwell::CoPtrC<IZone>& other) const = 0;
    virtual int CompareID(int id) const = 0;
    // By the user's locale, string sort, case-sensitive.
    virtual int CompareTermPath(const Holdwell::CoPtrC<IZone>& other) const = 0;
    virtual int CompareTermPath(const Textura::LightStringT<char16_t>& termPath) const = 0;
    virtual String GetTagDisplayLabel() const = 0;
    virtual int GetID() const = 0;
    virtual String GetTermPath() const = 0;

protected:
    ~IZone() = default;
};

using ZonePtr = Holdwell::CoPtr<IZone>;
using ZonePtrC = Holdwell::CoPtrC<IZone>;

class Zone : public IndexElementBase, public IZone, public Streams::ITextDebugStreamable
{
public:
    // Empty (ID 0): the form elements are read into.
    explicit Zone(Index* index);
    Zone(Index* index, bool threadSafe);
    // The source's term path and its tag's label in the index language.
    Zone(Index* index, const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);
    Zone(Index* index, const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source, bool threadSafe);
    Zone(Index* index, const ZonePtrC& other);
    Zone(Index* index, const ZonePtrC& other, bool threadSafe);

    int CompareID(const ZonePtrC& other) const override;
    int CompareID(int id) const override;
    int CompareTermPath(const ZonePtrC& other) const override;
    int CompareTermPath(const Textura::LightStringT<char16_t>& termPath) const override;
    String GetTagDisplayLabel() const override { return m_TagDisplayLabel; }
    int GetID() const override { return m_nID; }
    String GetTermPath() const override { return m_TermPath; }

    void SetID(int value) { m_nID = value; }
    void SetTermPath(const String& value) { m_TermPath = value; }
    void SetTagDisplayLabel(const String& value) { m_TagDisplayLabel = value; }

    // Zone(ID=1, TermPath="…"), the path in the ANSI code page.
    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::int32_t m_nID = 0;
    String m_TermPath;
    String m_TagDisplayLabel;
};

class ZoneSkipListTraits : public IndexElementTraitsT<Textura::StringT<char16_t>, IZone>
{
public:
    static Holdwell::RefPtr<ZoneSkipListTraits> Create(Index* pIndex);
    explicit ZoneSkipListTraits(Index* pIndex);

    // A new zone of the source with the next ID.
    virtual ZonePtr CreateElement(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);
    // A new empty zone (ID 0).
    virtual ZonePtr CreateElement() const;
    virtual void ReadElement_(Streams::MemBinaryReadStream& stream, Zone& element) const;
    virtual void WriteElement_(Streams::DynamicMemBinaryWriteStream& stream, const ZonePtrC& element) const;

    // Over a node's content: reading makes a new zone.
    void ReadElement(const ElementContent& content, Element& element) const;
    void WriteElement(ElementContent& content, const Element& element) const;
    Textura::StringT<char16_t> GetElementKey(const Element& element) const { return element->GetTermPath(); }

protected:
    ~ZoneSkipListTraits() override = default;
};

using ZoneSkipListTraitsPtr = Holdwell::RefPtr<ZoneSkipListTraits>;

// A node dump's text of an element.
std::string DebugText(const ZonePtr& element);

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::IZone, 0x9E47C0D3, 0x2B18, 0x4A6F, 0x8C, 0x51, 0x3D, 0x90, 0xE2, 0x7A, 0x46, 0xB8);
// clang-format on
