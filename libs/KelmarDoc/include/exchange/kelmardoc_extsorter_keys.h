// Document sort keys: what the external sorter sorts in place of documents. A key
// holds the document's key, one typed item per sort field and the document as the
// export's writer rendered it, so that the sorter can keep, write and read back keys
// without the documents.
//
// Order: the type parts of the document keys (the locale's string order, case
// counting), then the items pairwise. The number and suffix of the document keys
// and the contents take no part.
//
// Text header (GetHeader): "{ " + the key text, escaped, then for each item ", " and
// its header form, then " }":  { K1, { ttText:Smith%2C J. }, { ttInteger:1910 } }.
// Escaping is that of the items (kelmardoc_extsorter_keyitems.h).
//
// Record of a run file (Write, ReadSortObject), integers little-endian, no padding
// and no separator between records:
//
//   field            bytes       content
//   header length    4           signed count of the header's UTF-16 code units
//   header           2 x count   the text header
//   content length   4           signed count of the content's UTF-16 code units
//   content          2 x count   the rendered document
//
// A record reads back into a key equal to the one written: key text, item types
// and values, content.
#pragma once

#include <kelmardoc_documentwriter.h>
#include <kelmardoc_extsorter_keyitems.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Keys.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace KelmarDoc {

class Document;
class Field;

struct ISortObject : public IUnknown
{
    virtual int GetByteSize() const = 0;
    virtual int Compare(const Holdwell::CoPtrC<ISortObject>& other) const = 0;
    virtual Textura::StringT<char16_t> GetHeader(unsigned long lcid) const = 0;
    // The items in order; valid while the object lives.
    virtual vosk::IteratorT_<Holdwell::CoPtr<ISortObjectItem>> GetSortObjectItems() const = 0;
    // Appends the object's record.
    virtual void Write(const Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>>& stream,
                       unsigned long lcid) const = 0;

protected:
    ~ISortObject() = default;
};

using SortObjectPtr = Holdwell::CoPtr<ISortObject>;
using SortObjectPtrC = Holdwell::CoPtrC<ISortObject>;

class DocSortKey : public Holdwell::UnknownImplBase, public ISortObject
{
public:
    using String = Textura::StringT<char16_t>;
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The key of a document: an item for each sort field named by a tag (looked up in
    // the segment of the root block; an unknown tag raises "Couldn't find FieldDef
    // with tag <tag>"), the field's value or an empty text when the document lacks
    // it; the content as the writer renders the document (empty without writer).
    static Holdwell::CoPtr<DocSortKey> Create(const Holdwell::AutoPtrC<Document>& document,
                                              vosk::IteratorT_<String> tags,
                                              const Holdwell::CoPtr<IDocumentWriter>& writer);
    // A key of these parts, the items in iterator order.
    static Holdwell::CoPtr<DocSortKey> Create(const KelmarDef::DocKey& key, const String& content,
                                              vosk::IteratorT_<SortObjectItemPtr> items);

    // Appends the item of a value: its class by the type, its value read from the
    // text in the locale `lcid`; a time range appends nothing. A conversion error
    // appends nothing.
    void AddKeyItem(KelmarDef::FieldTypeEnum type, const String& text, unsigned long lcid);
    // The item of a field: its definition's type, its plain value, its definition
    // set's language.
    void AddKeyItem(const Holdwell::AutoPtrC<Field>& field);

    int Compare(const DocSortKey& other) const;
    // 1 for an empty pointer.
    int Compare(const Holdwell::CoPtrC<DocSortKey>& other) const;
    // The other object must be a DocSortKey (the cast error otherwise).
    int Compare(const Holdwell::CoPtrC<ISortObject>& other) const override;

    KelmarDef::DocKey GetDocumentKey() const { return m_DocumentKey; }
    String GetDocumentContent() const { return m_DocumentContent; }
    int GetKeyItemCount() const { return m_KeyItems.Count(); }
    String GetHeader(unsigned long lcid) const override;
    // 2 x (2 x key characters + 4 + content characters) plus the items' estimates.
    int GetByteSize() const override;
    vosk::IteratorT_<SortObjectItemPtr> GetSortObjectItems() const override;
    void Write(const Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>>& stream,
               unsigned long lcid) const override;
    void WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                     unsigned long lcid) const;

protected:
    DocSortKey() = default;
    ~DocSortKey() override = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Fills keys from records in place.
    friend class DocSortKeyReader;

    void Build_(const Holdwell::AutoPtrC<Document>& document, vosk::IteratorT_<String> tags,
                const Holdwell::CoPtr<IDocumentWriter>& writer);

    void SetDocumentKey_(const KelmarDef::DocKey& key);
    // The header as WriteHeader writes it, built in one text; false where only the
    // text stream gives it: an item of a class other than the four, or a line feed,
    // which the stream writes as a line end.
    bool AppendHeader_(String& header, unsigned long lcid) const;

    KelmarDef::DocKey m_DocumentKey;
    vosk::ArrayT<SortObjectItemPtr> m_KeyItems; // never an empty pointer
    String m_DocumentContent;
    // The type part of m_DocumentKey (at most 8 units), kept beside the counts so that
    // a comparison need not reach the key's text.
    char16_t m_TypePart[8] = {};
    int m_nTypeLength = 0;
};

struct ISortObjectReader : public IUnknown
{
    // The next record's object; empty at the end of the stream.
    virtual Holdwell::CoPtr<ISortObject>
    ReadSortObject(const Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>>& stream,
                   unsigned long lcid) = 0;

protected:
    ~ISortObjectReader() = default;
};

// Rebuilds DocSortKeys from their records. A record whose header ends the stream
// fails "!pStream->AtEnd()"; one whose length is negative or announces more than
// the stream holds raises "Sort record is truncated: ..." (nothing is allocated for
// it). The header parse itself never fails: a header of another shape gives a key
// of what could be taken from it.
class DocSortKeyReader : public Holdwell::UnknownImplBase, public ISortObjectReader
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    static Holdwell::CoPtr<ISortObjectReader> Create();

    Holdwell::CoPtr<ISortObject>
    ReadSortObject(const Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>>& stream,
                   unsigned long lcid) override;

protected:
    DocSortKeyReader() = default;
    ~DocSortKeyReader() override = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // The header of the record read last: its storage serves every record.
    Textura::StringT<char16_t> m_Header;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ISortObject, 0x7B9DFB30, 0xB5FB, 0x4B38, 0xBD, 0xB4, 0xA0, 0x2F, 0xAE, 0xF7,
                     0xFD, 0xBA);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKey, 0xC05A54CD, 0xA913, 0x48E0, 0x8D, 0xA5, 0xBC, 0xA4, 0xF0, 0xF8,
                     0x42, 0x14);
PLATFORM_DEFINE_UUID(KelmarDoc::ISortObjectReader, 0x585CCDBE, 0xA4DE, 0x4AE5, 0xB7, 0x77, 0x7A, 0x5E, 0xD2,
                     0x28, 0x07, 0x0E);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKeyReader, 0xC037C6E1, 0x35F9, 0x47FD, 0x81, 0x45, 0x1D, 0x5E, 0x6C,
                     0x56, 0xEF, 0x00);
