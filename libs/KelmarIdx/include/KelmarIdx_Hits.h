// Term hits (one occurrence of an index term) and document hits (one document an
// index query found): COM-style value holders, made only by the Create functions.
//
// The server hands term hits to clients as property sets (TermHitPropertiesAdapter);
// the names, their order and value types are a wire contract:
//
//   DocInfoID, BlockInfoID, ZoneID, TermAdjacency    int
//   DocKey, BlockKey, DocTypeDescr, DisplayLabel, TermPath    string
//   Reliable    bool
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_TextDebug.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Iterators.h>
#include <vosk_Match.h>

#include <platform/com.h>

#include <cstdint>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarIdx {

// An index item that may be unreliable.
struct IReliableIndexItem : public IUnknown
{
    virtual bool IsReliable() const = 0;

protected:
    ~IReliableIndexItem() = default;
};

struct ITermHit : public IUnknown
{
    // Display labels compare ignoring case in the locale; keys case-sensitively in the
    // user's locale.
    virtual int CompareDisplayLabel(std::uint32_t locale,
                                    const Textura::LightStringT<char16_t>& text) const = 0;
    virtual int CompareDisplayLabel(std::uint32_t locale, const Holdwell::CoPtrC<ITermHit>& other) const = 0;
    virtual int CompareDocKey(const Textura::LightStringT<char16_t>& text) const = 0;
    virtual int CompareDocKey(const Holdwell::CoPtrC<ITermHit>& other) const = 0;
    virtual int GetBlockInfoID() const = 0;
    virtual Textura::StringT<char16_t> GetBlockKey() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel() const = 0;
    virtual int GetDocInfoID() const = 0;
    virtual Textura::StringT<char16_t> GetDocKey() const = 0;
    virtual Textura::StringT<char16_t> GetDocTypeDescr() const = 0;
    virtual Textura::StringT<char16_t> GetTermPath() const = 0;
    virtual int GetZoneID() const = 0;
    virtual int GetTermAdjacency() const = 0;
    virtual void SetBlockInfoID(int value) = 0;
    virtual void SetBlockKey(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDisplayLabel(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDocInfoID(int value) = 0;
    virtual void SetDocKey(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDocTypeDescr(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetReliable(bool value) = 0;
    virtual void SetTermPath(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetTermAdjacency(int value) = 0;
    virtual void SetZoneID(int value) = 0;
    // One empty "TermHit" element; "Reliable" only when the hit is not reliable.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~ITermHit() = default;
};

struct IDocumentHit : public IUnknown
{
    virtual int CompareDisplayLabel(std::uint32_t locale,
                                    const Textura::LightStringT<char16_t>& text) const = 0;
    virtual int CompareDisplayLabel(std::uint32_t locale,
                                    const Holdwell::CoPtrC<IDocumentHit>& other) const = 0;
    virtual int CompareDocKey(const Textura::LightStringT<char16_t>& text) const = 0;
    virtual int CompareDocKey(const Holdwell::CoPtrC<IDocumentHit>& other) const = 0;
    virtual Textura::StringT<char16_t> GetBlockKey() const = 0;
    virtual Textura::StringT<char16_t> GetDisplayLabel() const = 0;
    virtual int GetDocInfoID() const = 0;
    virtual Textura::StringT<char16_t> GetDocKey() const = 0;
    virtual Textura::StringT<char16_t> GetDocTypeDescr() const = 0;
    virtual Textura::StringT<char16_t> GetTermPath() const = 0;
    virtual void SetBlockKey(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDisplayLabel(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDocInfoID(int value) = 0;
    virtual void SetDocKey(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetDocTypeDescr(const Textura::StringT<char16_t>& value) = 0;
    virtual void SetTermPath(const Textura::StringT<char16_t>& value) = 0;
    // One empty "DocumentHit" element; "TermPath" only when it is not empty.
    virtual void WriteToXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IDocumentHit() = default;
};

using TermHitPtr = Holdwell::CoPtr<ITermHit>;
using TermHitPtrC = Holdwell::CoPtrC<ITermHit>;
using DocumentHitPtr = Holdwell::CoPtr<IDocumentHit>;
using DocumentHitPtrC = Holdwell::CoPtrC<IDocumentHit>;
using TermHitIterator = vosk::IteratorT<TermHitPtr>;
using DocumentHitIterator = vosk::IteratorT<DocumentHitPtr>;

TermHitPtr CreateTermHit();
TermHitPtr CreateTermHit(int docInfoID, int blockInfoID, int zoneID, int termAdjacency,
                         const Textura::StringT<char16_t>& docKey, const Textura::StringT<char16_t>& blockKey,
                         const Textura::StringT<char16_t>& docTypeDescr,
                         const Textura::StringT<char16_t>& displayLabel,
                         const Textura::StringT<char16_t>& termPath, bool reliable);
// Rebuilds a hit from the set TermHitPropertiesAdapter makes; empty for an empty set.
TermHitPtr CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties> properties);
Holdwell::CoPtrC<ZEPT::IProperties> TermHitPropertiesAdapter(TermHitPtrC hit);

DocumentHitPtr CreateDocumentHit();
DocumentHitPtr CreateDocumentHit(int docInfoID, const Textura::StringT<char16_t>& docKey,
                                 const Textura::StringT<char16_t>& blockKey,
                                 const Textura::StringT<char16_t>& docTypeDescr,
                                 const Textura::StringT<char16_t>& displayLabel,
                                 const Textura::StringT<char16_t>& termPath);

// What one document hit of CreateDocumentHits holds.
struct DocumentHitValues
{
    int docInfoID = 0;
    Textura::StringT<char16_t> docKey;
    Textura::StringT<char16_t> blockKey;
    Textura::StringT<char16_t> docTypeDescr;
    Textura::StringT<char16_t> displayLabel;
    Textura::StringT<char16_t> termPath;
};
// `count` hits of the values (taken: the values are left empty), each as
// CreateDocumentHit makes it with its own values and identity, carved side by side in
// a Holdwell::BlockBatch: a reader that makes many hits at once spares the heap a
// block each, and their chunk goes back with the last of them, on whatever thread.
void CreateDocumentHits(DocumentHitValues* values, int count, DocumentHitPtr* hits);

// A filter that accepts the items whose IReliableIndexItem says they are reliable
// (an item without that interface raises the invalid-cast error). The object also
// answers the identifier of its class.
class MatchReliableIndexItem;
Holdwell::CoPtr<vosk::_IMatch> CreateMatchReliableIndexItem();

} // namespace KelmarIdx

PLATFORM_DEFINE_UUID(KelmarIdx::ITermHit, 0xD34F13B6, 0x5270, 0x448E, 0x93, 0xC5, 0x66, 0x8C, 0x43, 0x2A,
                     0xAC, 0xE7);
PLATFORM_DEFINE_UUID(KelmarIdx::IReliableIndexItem, 0xC9E681BD, 0xDE9F, 0x48C3, 0x8D, 0xD8, 0x9A, 0xFD, 0xFF,
                     0x7E, 0xDC, 0xEC);
PLATFORM_DEFINE_UUID(KelmarIdx::MatchReliableIndexItem, 0x0652284C, 0xAE69, 0x4DD0, 0x81, 0x71, 0x16, 0xE8,
                     0x7D, 0xB8, 0xF8, 0xF7);
PLATFORM_DEFINE_UUID(KelmarIdx::IDocumentHit, 0x7A2C4E91, 0x3B5D, 0x4F68, 0x9C, 0x1A, 0x2E, 0x8D, 0x5B, 0x7F,
                     0x6A, 0x43);
