#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <markwell_xmlhelpers.h>

#include <string_view>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_xmlrequestreader";

} // namespace

RequestReaderImplBase::RequestReaderImplBase(XMLRequestReader* reader, Holdwell::AutoPtr<Response> response)
    : Markwell::XMLReaderImplBase(reader), m_pRequestReader(reader), m_pResponse(response)
{
    if (!response)
        Faulter::ThrowAssertException("!pResponse.IsEmpty()", kFile, __LINE__);
}

RequestReaderImplBase::~RequestReaderImplBase() = default;

Server* RequestReaderImplBase::GetServer()
{
    return m_pResponse->GetServer();
}

const Server* RequestReaderImplBase::GetServer() const
{
    return static_cast<const Response&>(*m_pResponse).GetServer();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> RequestReaderImplBase::GetDefinitionSet() const
{
    return m_pResponse->GetDefinitionSet();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> RequestReaderImplBase::GetPropertyDefinitionSet() const
{
    return m_pResponse->GetPropertyDefinitionSet();
}

void RequestReaderImplBase::DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                         const Markwell::XMLView& qName)
{
    if (m_OpenElements.empty())
        Markwell::ErrElementNotOpen(qName);
    const Textura::StringT<char16_t>& top = m_OpenElements.back();
    if (std::u16string_view(top.c_str(), top.Length()) != std::u16string_view(qName.c_str(), qName.Length()))
        Markwell::ErrElementNotClosed(top);
    m_OpenElements.pop_back();
    if (m_OpenElements.empty())
        m_nCompletionStatus = 1;
}

} // namespace KelmarNetSrv
