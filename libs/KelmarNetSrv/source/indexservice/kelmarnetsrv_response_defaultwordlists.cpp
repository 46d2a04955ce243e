#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_defaultwordlists.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_Resources.h>
#include <kelmardoc_indexservice.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_defaultwordlists";

namespace RC = KelmarNet::RequestConstants;

// The body is the one root element of the type; its attributes are not looked at.
void ReadBodyElement(const Markwell::XMLView& qName, const Textura::LightStringT<char16_t>& element,
                     const std::vector<Textura::StringT<char16_t>>& openElements)
{
    if (!Private::IsName(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    if (!openElements.empty())
        Markwell::ErrMustBeRootElement(element);
}

// A list the reader refuses fails the request with the reader's text and code 4: the
// XML layer's own error numbers are no wire codes, and would read as ones.
template <class F>
void LoadChecked(F load)
{
    Faulter::ExceptionInfoPtr failure;
    Faulter::SafeExecuteCall(load, failure);
    if (!failure.IsNull())
        ThrowServerError(4, Textura::GetMessage(failure));
}

void CheckToken(const NetClientTokenPtr& token)
{
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
}

// The stop words and the positive words are loaded with a connection reserved for
// the thread, as the index service may ask the store while it reads.
template <class Load>
void LoadWords(Response& response, KelmarDoc::WordSet& words, Load load)
{
    words.RemoveAll();
    const Tablora::ReserveConnectionForThread reservation(
        response.GetSession_()->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDoc::IIndexService> service =
        response.GetSession_()->GetService<KelmarDoc::IIndexService>();
    LoadChecked([&] { load(*service, words); });
}

template <class Writer>
void WriteWords(Markwell::XMLWriteStream& out, const KelmarDoc::WordSet& words)
{
    Writer writer(false);
    writer.m_bWriteNamespace = true;
    writer.WriteStream(out, vosk::IteratorT_<Textura::StringT<char16_t>>(words.GetFirst()));
}

} // namespace

// ---- GetDefaultStopWords ------------------------------------------------------------------

namespace GetDefaultStopWords {

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    CheckToken(GetClientToken());
    LoadWords(*this, m_Words, [](const KelmarDoc::IIndexService& service, KelmarDoc::WordSet& words) {
        service.LoadDefaultStopWords(words);
    });
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    WriteWords<KelmarIdx::XMLStopWordsWriter>(writer, m_Words);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr)
{
    ReadBodyElement(qName, RC::GetDefaultStopWords::XML_ELEM_W_GETDEFAULTSTOPWORDS, m_OpenElements);
    PushElement(qName);
}

} // namespace GetDefaultStopWords

// ---- GetDefaultPositiveWords --------------------------------------------------------------

namespace GetDefaultPositiveWords {

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    CheckToken(GetClientToken());
    LoadWords(*this, m_Words, [](const KelmarDoc::IIndexService& service, KelmarDoc::WordSet& words) {
        service.LoadDefaultPositiveWords(words);
    });
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    WriteWords<KelmarIdx::XMLPositiveWordsWriter>(writer, m_Words);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr)
{
    ReadBodyElement(qName, RC::GetDefaultPositiveWords::XML_ELEM_W_GETDEFAULTPOSITIVEWORDS, m_OpenElements);
    PushElement(qName);
}

} // namespace GetDefaultPositiveWords

// ---- GetDefaultSynonymSet -----------------------------------------------------------------

namespace GetDefaultSynonymSet {

Response::Response(Server* server, NetClientTokenPtr token)
    : AuthenticResponse(server, token), m_pSynonymSet(new KelmarIdx::SynonymSet(true))
{}

Response::~Response() = default;

// The synonym set is read without a reservation of its own: its reader asks no store.
void Response::Execute()
{
    CheckToken(GetClientToken());
    const Holdwell::CoPtr<KelmarDoc::IIndexService> service =
        GetSession_()->GetService<KelmarDoc::IIndexService>();
    LoadChecked([&] { service->LoadDefaultSynonymSet(m_pSynonymSet); });
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    KelmarIdx::XMLSynonymSetWriter synonyms(false);
    synonyms.m_bWriteNamespace = true;
    synonyms.WriteStream(writer, KelmarIdx::SynonymSetPtrC(m_pSynonymSet));
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr)
{
    ReadBodyElement(qName, RC::GetDefaultSynonymSet::XML_ELEM_W_GETDEFAULTSYNONYMSET, m_OpenElements);
    PushElement(qName);
}

} // namespace GetDefaultSynonymSet

} // namespace Responses
} // namespace KelmarNetSrv
