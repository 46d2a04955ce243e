// The interfaces of the document reference service and of its cache of reference
// data: what a session, its documents and their pool ask of references. The service
// itself, its requests and its cache lie with the document services
// (kelmardoc_documentreferenceservice.h, which includes this header).
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Reference.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Closures.h>
#include <vosk_Inserters.h>

#include <platform/com.h>

namespace KelmarDoc {

// Told of a reference of more than one field whose data could not be fetched: the
// reference key field and its document. May be left unassigned.
using OnBrokenReference = vosk::ClosureT<void(Holdwell::AutoPtrC<Field>, Holdwell::AutoPtrC<Document>)>;

struct IDocumentReferenceService : public IUnknown
{
    // Ways of normalising key values; no operation takes or answers one.
    enum NormalizeType
    {
        rntNone = 0,
        rntNeglectCase = 1,
        rntNeglectBlanks = 2,
        rntNeglectPunctuation = 3,
        rntNeglectLetterDuplicates = 4,
        rntNeglectAll = 5,
    };

    // Writes the data into the fields the reference fills: the key field only when it
    // is empty (which may make the document dirty), the others without making the
    // document dirty. An empty value creates no field and empties an existing one.
    // Asserts a reference key field and data; answers true.
    virtual bool ApplyReferenceData(Holdwell::AutoPtr<Field> referenceKeyField,
                                    Holdwell::CoPtrC<ZEPT::IProperties> data) = 0;
    // The source's keys and the data of the field's reference; true when the source
    // was found and data came back. Asks the store whether it caches (one request)
    // and, when it does, answers from the cache.
    virtual bool GetReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                  KelmarDef::BlockKey& blockKey,
                                  Holdwell::CoPtrC<ZEPT::IProperties>& data) = 0;
    // One property per reference of the referring document; asserts a key.
    virtual bool GetReferenceDataSet(const KelmarDef::DocKey& referringKey,
                                     Holdwell::CoPtrC<ZEPT::IProperties>& dataSet) = 0;
    // Whether a source matches the key value (sent as given); false clears both keys.
    virtual bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference> reference,
                                     const Textura::StringT<char16_t>& keyValue, KelmarDef::DocKey& docKey,
                                     KelmarDef::BlockKey& blockKey) = 0;
    // Hands the keys of the document's source documents to the receiver; true when it
    // handed over at least one.
    virtual bool FindReferenceSourceDocuments(const KelmarDef::DocKey& key,
                                              vosk::InserterT_<const KelmarDef::DocKey&> receiver) = 0;
    // Realises every reference key field of the block, also those one group deep, and
    // with `recursive` those of every block below; goes on after a failure and answers
    // whether all succeeded.
    virtual bool RealizeBlockReferences(Holdwell::AutoPtr<Block> block, bool recursive,
                                        const OnBrokenReference& onBroken) = 0;
    // Fills the block's fields from the reference's source, or for a reference of the
    // key field alone checks (only with a callback) that the source exists. A field
    // already being realised answers false at once. A failed fetch empties the data
    // fields (never the key field) and tells the callback.
    virtual bool RealizeReference(Holdwell::AutoPtr<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                  KelmarDef::BlockKey& blockKey, const OnBrokenReference& onBroken) = 0;
    virtual void StoreReferenceLinks(const KelmarDef::DocKey& key) = 0;
    // The store's flag; the service keeps none.
    virtual bool GetCachingEnabled() = 0;
    virtual void SetCachingEnabled(bool enabled) = 0;

protected:
    ~IDocumentReferenceService() = default;
};

// The cache operations. On the service, DiscardCache and DiscardCacheForSource first
// drop the local entries and then send their request; GetCachedReferenceData and
// PreloadReferenceDataSet ask the store whether it caches first.
struct IDocumentReferenceCache : public IUnknown
{
    virtual void DiscardCache() = 0;
    // Drops the entries taken from the source, and those without data, and lets their
    // referring documents load their sets again.
    virtual void DiscardCacheForSource(const KelmarDef::DocKey& sourceKey) = 0;
    // True when a source document key and data were found for the field.
    virtual bool GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField,
                                        KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                        Holdwell::CoPtrC<ZEPT::IProperties>& data) = 0;
    virtual void PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey) = 0;

protected:
    ~IDocumentReferenceCache() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentReferenceService, 0x07BE4C73, 0x8220, 0x40C3, 0x93, 0x4E, 0xAE, 0xC7,
                     0x36, 0x8C, 0xDD, 0xF1);
PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentReferenceCache, 0xC674C7FA, 0x35CE, 0x4C5C, 0xBD, 0x1E, 0xE6, 0xAE,
                     0x99, 0xD2, 0x63, 0x03);
