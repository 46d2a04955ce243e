/*
 * Sends the questions about document references to the Kelmar reference service and turns the
 * answers into keys and property sets. An operation builds a ServiceRequest, sets its parameters,
 * executes it and only then reads results. Key texts from most answers pass through ParseKeyText,
 * which brings stored and free forms to one layout before it is split into type and code. Cache
 * operations go through m_pCache, which on a miss calls back into FetchReferenceData_ and
 * GetReferenceDataSet here, so those two must not go through the cache themselves.
 */
#include "kelmardoc_documentreferenceserviceimpl.h"
#include "kelmardoc_servicerequest.h"

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <KelmarDef_Segment.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;
using Private::ServiceRequest;

// Every request in this namespace is opened with this pair; only the operation name differs.
constexpr Private::RequestServiceName kReferenceService{u"Kelmar/DocumentReferenceService",
                                                        u"/Kelmar/DocumentReferenceService/XMLSchema"};

// Accepts ASCII digits only, whatever the locale; digits of other scripts count as ordinary
// characters in the key parsing.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A type of up to 8 characters padded with blanks, then 8 characters without a blank.
// A text that begins with a digit is read as a number: a stored key with an empty type
// begins with blanks.
bool HasStoredKeyLayout(const char16_t* s, int n)
{
    if (n < 16 || IsDigit(s[0]))
        return false;
    // With "INV     00000042" the first loop stops at 3, the second accepts the blanks at 3 to 7
    // and the third the code at 8 to 15. A type of exactly 8 characters skips the second loop.
    int i = 0;
    while (i < 8 && s[i] != u' ')
        ++i;
    for (; i < 8; ++i) {
        if (s[i] != u' ')
            return false;
    }
    for (; i < 16; ++i) {
        if (s[i] == u' ')
            return false;
    }
    return true;
}

// The type's first 8 characters, the code the rest: both constructors would move
// the parts of a text with an empty type.
template <class Key>
Key KeyOfStoredText(const String& text)
{
    // The text must hold at least 8 characters, since the second length is Length() - 8; callers
    // pass the result of ParseKeyText, not a raw answer.
    return Key(LightString(text.c_str(), 8), LightString(text.c_str() + 8, text.Length() - 8));
}

// The parameters of a question about a reference's key value, then the question.
void SendKeyValue(ServiceRequest& request, const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                  const String& keyValue)
{
    REFERENCESERVICE_ASSERT(!reference.IsNull(), "!pRef.IsEmpty()");
    // The parameters have to be set before Execute, and callers may read results only after this
    // returns. An empty key value is sent as it is.
    request.Param(u"SegmentID", reference->GetSegment()->GetID());
    request.Param(u"ReferenceID", reference->GetID());
    request.Param(u"ReferenceKey", keyValue);
    request.Execute();
}

} // namespace

String ParseKeyText(const String& text)
{
    // An empty text gives a valid pointer to an empty literal, so the parts below are built with
    // length 0 instead of from a null pointer.
    const int n = text.Length();
    const char16_t* s = n > 0 ? text.c_str() : u"";
    using Key = KelmarDef::DocKey;
    // The stored layout is tested first because its parts lie at fixed places; whatever follows
    // the 16th character is kept as the third part.
    if (HasStoredKeyLayout(s, n))
        return Key::Copy_(LightString(s, 8), LightString(s + 8, 8), LightString(s + 16, n - 16));
    int i = 0;
    int typeEnd = 0;
    // Free form: "INV 42/A" gives type "INV", number "42" and rest "/A", while "42/A" gives an
    // empty type. The type ends at a blank or after 8 characters, not at a digit, so "INV42" is
    // all type and has no number.
    if (n > 0 && !IsDigit(s[0])) {
        while (i < n && i < 8 && s[i] != u' ')
            ++i;
        typeEnd = i;
        if (i < n && s[i] == u' ')
            ++i;
    }
    while (i < n && s[i] == u' ')
        ++i;
    const int numberStart = i;
    while (i < n && IsDigit(s[i]))
        ++i;
    return Key::Copy_(LightString(s, typeEnd), LightString(s + numberStart, i - numberStart),
                      LightString(s + i, n - i));
}

KelmarDef::DocKey ParseDocKeyText(const String& text)
{
    return KeyOfStoredText<KelmarDef::DocKey>(ParseKeyText(text));
}

KelmarDef::BlockKey ParseBlockKeyText(const String& text)
{
    return KeyOfStoredText<KelmarDef::BlockKey>(ParseKeyText(text));
}

namespace {

// The source block's key of an answer; empty when the answer names none.
KelmarDef::BlockKey AnswerBlockKey(const ServiceRequest& request)
{
    // Checked before parsing, so an answer without a block key yields the plain empty key and not
    // the outcome of parsing no text.
    const String text = request.StringResult(u"BlockKey");
    return text.IsEmpty() ? KelmarDef::BlockKey() : ParseBlockKeyText(text);
}

} // namespace

namespace Private {

String ReferenceCacheKey(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference, const String& keyValue)
{
    REFERENCESERVICE_ASSERT(!reference.IsNull(), "!ref.IsEmpty()");
    if (keyValue.IsEmpty())
        return String();
    // Segment "S1", reference "R2" and value "7" give "S1/R2/7". The cache stores the properties
    // of a fetched data set under their own names and looks them up with this text, so the form
    // must match those names. Case is kept here; RefAssoc makes the upper-case form for comparing.
    return reference->GetSegment()->GetID() + u"/" + reference->GetID() + u"/" + keyValue;
}

Holdwell::AutoPtrC<KelmarDef::Reference> ReferenceOf(const FieldPtrC& field)
{
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = field->GetKeyReference();
    REFERENCESERVICE_ASSERT(!reference.IsNull(), "!pRef.IsEmpty()");
    return reference;
}

DocumentReferenceService::DocumentReferenceService(vosk::IServiceEnvironment* environment)
    : m_pEnvironment(environment)
{
    // The cache gets a pointer to a service still under construction; its constructor only stores
    // and checks it, and must not call the service.
    m_pCache = Holdwell::CoPtr<IDocumentReferenceCache>(
        new Holdwell::UnknownImplT<DocumentReferenceCache>(Holdwell::MemPtr<DocumentReferenceService>(this)));
}

HRESULT DocumentReferenceService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentReferenceService>(iid, this, object) ||
        Holdwell::AnswerInterface<IDocumentReferenceCache>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, CLSID_DocumentReferenceService)) {
        // The conversion to the interface comes before the store into a void pointer: with several
        // bases, the address of the object itself need not be that of the interface. The reference
        // added belongs to the caller.
        IDocumentReferenceService* self = this;
        self->AddRef();
        *object = self;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- requests ---------------------------------------------------------------------------------

bool DocumentReferenceService::FetchReferenceData_(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                                                   const String& keyValue, KelmarDef::DocKey& docKey,
                                                   KelmarDef::BlockKey& blockKey,
                                                   Holdwell::CoPtrC<ZEPT::IProperties>& data)
{
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    data = nullptr;
    ServiceRequest request(m_pEnvironment, kReferenceService, u"GetReferenceData");
    SendKeyValue(request, reference, keyValue);
    const Askwell::QueryValue result = request.Result(u"Result");
    const String docText = request.StringResult(u"DocKey");
    // Both a result and a document key are needed; if either is missing, the outputs stay cleared.
    if (result.IsNull() || docText.IsEmpty())
        return false;
    docKey = ParseDocKeyText(docText);
    blockKey = AnswerBlockKey(request);
    data = Private::ValueObject<ZEPT::IProperties>(result);
    return !data.IsNull();
}

bool DocumentReferenceService::GetReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField,
                                                KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                                Holdwell::CoPtrC<ZEPT::IProperties>& data)
{
    // Without caching the request is sent directly. The cache calls FetchReferenceData_ and not
    // this method, which would lead straight back to the cache.
    if (GetCachingEnabled())
        return GetCachedReferenceData(referenceKeyField, docKey, blockKey, data);
    const String value = referenceKeyField->GetReferenceValue();
    return FetchReferenceData_(ReferenceOf(referenceKeyField), value, docKey, blockKey, data);
}

bool DocumentReferenceService::GetReferenceDataSet(const KelmarDef::DocKey& referringKey,
                                                   Holdwell::CoPtrC<ZEPT::IProperties>& dataSet)
{
    // PreloadReferenceDataSet of the cache returns before this call for an empty key, so the
    // assertion concerns direct callers.
    REFERENCESERVICE_ASSERT(!referringKey.IsEmpty(), "!strRefKey.IsEmpty()");
    dataSet = nullptr;
    ServiceRequest request(m_pEnvironment, kReferenceService, u"GetReferenceDataSet");
    request.Param(u"DocKey", referringKey.GetText());
    request.Execute();
    const Askwell::QueryValue result = request.Result(u"Result");
    if (result.IsNull())
        return false;
    dataSet = Private::ValueObject<ZEPT::IProperties>(result);
    return !dataSet.IsNull();
}

bool DocumentReferenceService::FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference> reference,
                                                   const String& keyValue, KelmarDef::DocKey& docKey,
                                                   KelmarDef::BlockKey& blockKey)
{
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    ServiceRequest request(m_pEnvironment, kReferenceService, u"FindReferenceSource");
    SendKeyValue(request, reference, keyValue);
    const String docText = request.StringResult(u"DocKey");
    // A positive result without a document key still counts as not found, and both keys stay
    // empty.
    if (!request.BoolResult(u"Result") || docText.IsEmpty())
        return false;
    docKey = KelmarDef::DocKey(docText);
    blockKey = AnswerBlockKey(request);
    return true;
}

bool DocumentReferenceService::FindReferenceSourceDocuments(
    const KelmarDef::DocKey& key, vosk::InserterT_<const KelmarDef::DocKey&> receiver)
{
    ServiceRequest request(m_pEnvironment, kReferenceService, u"FindReferenceSourceDocuments");
    request.Param(u"DocKey", key.GetText());
    request.Execute();
    const Askwell::QueryValue result = request.Result(u"Result");
    if (result.IsNull())
        return false;
    const Holdwell::CoPtr<Askwell::IStringset> keys = Private::ValueObject<Askwell::IStringset>(result);
    if (keys.IsNull())
        return false;
    // True only when at least one key reached the receiver: an empty set answers false, just like
    // a missing one.
    bool handed = false;
    for (; !keys->AtEnd(); keys->Next()) {
        receiver.Add(KelmarDef::DocKey(keys->Peek()));
        handed = true;
    }
    return handed;
}

void DocumentReferenceService::StoreReferenceLinks(const KelmarDef::DocKey& key)
{
    ServiceRequest request(m_pEnvironment, kReferenceService, u"StoreReferenceLinks");
    request.Param(u"DocKey", key.GetText());
    request.Execute();
}

bool DocumentReferenceService::GetCachingEnabled()
{
    ServiceRequest request(m_pEnvironment, kReferenceService, u"GetCachingEnabled");
    request.Execute();
    // An answer without "Result" is the conversion error of the null value.
    bool enabled = false;
    ZEPT::Convert(enabled, request.Result(u"Result"));
    return enabled;
}

void DocumentReferenceService::SetCachingEnabled(bool enabled)
{
    // Entries already held in m_pCache are not dropped by this; DiscardCache does that.
    ServiceRequest request(m_pEnvironment, kReferenceService, u"SetCachingEnabled");
    request.Param(u"Value", enabled);
    request.Execute();
}

// ---- the cache operations ----------------------------------------------------------------------

void DocumentReferenceService::DiscardCache()
{
    // The local tables are emptied before the request goes out, so they are empty even if the
    // request fails.
    m_pCache->DiscardCache();
    ServiceRequest request(m_pEnvironment, kReferenceService, u"DiscardCache");
    request.Execute();
}

void DocumentReferenceService::DiscardCacheForSource(const KelmarDef::DocKey& sourceKey)
{
    // For an empty key the local cache does nothing, yet the request is still sent. Otherwise
    // local entries that name no source go together with those of this source.
    m_pCache->DiscardCacheForSource(sourceKey);
    ServiceRequest request(m_pEnvironment, kReferenceService, u"DiscardCacheForSource");
    request.Param(u"Key", sourceKey.GetText());
    request.Execute();
}

bool DocumentReferenceService::GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField,
                                                      KelmarDef::DocKey& docKey,
                                                      KelmarDef::BlockKey& blockKey,
                                                      Holdwell::CoPtrC<ZEPT::IProperties>& data)
{
    // Cleared before the caching check, so a false answer with caching off leaves no earlier
    // values in the outputs.
    docKey = KelmarDef::DocKey();
    blockKey = KelmarDef::BlockKey();
    data = nullptr;
    if (!GetCachingEnabled())
        return false;
    REFERENCESERVICE_ASSERT(!m_pCache.IsNull(), "!m_docReferenceCache.IsEmpty()");
    return m_pCache->GetCachedReferenceData(referenceKeyField, docKey, blockKey, data);
}

void DocumentReferenceService::PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey)
{
    // Does nothing with caching off. Otherwise the cache marks the document as loaded and then
    // calls GetReferenceDataSet on this service.
    if (GetCachingEnabled() && !m_pCache.IsNull())
        m_pCache->PreloadReferenceDataSet(referringKey);
}

} // namespace Private

Holdwell::CoPtr<IDocumentReferenceService>
Create_DocumentReferenceService(vosk::IServiceEnvironment* environment)
{
    // The service keeps the environment pointer without owning it, so the environment must outlive
    // the returned object.
    return Holdwell::CoPtr<IDocumentReferenceService>(
        new Holdwell::UnknownImplT<Private::DocumentReferenceService>(environment));
}

} // namespace KelmarDoc
