#include "downloads/kelmarnetsrv_response_downloaddefinitionset.h"
#include "downloads/kelmarnetsrv_downloads.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmardoc_connectiondefs.h>

#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_FileStreams.h>
#include <Textura_Compare.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv::Responses::DownloadDefinitionSet {

namespace {

constexpr const char16_t* kElement = u"DownloadDefinitionSet";
constexpr const char16_t* kLocalFileName = u"LocalFileName";
constexpr const char16_t* kLocalFileLastWriteTime = u"LocalFileLastWriteTime";

} // namespace

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    const Textura::StringT<char16_t> path = GetSession()->GetConnDef().m_strDefinitionSetFileName;
    const Chronel::DateTime created = Pathwise::GetFileCreationTime(path);
    const Chronel::DateTime written = Pathwise::GetFileLastWriteTime(path);
    const Textura::StringT<char16_t> name = Pathwise::GetFileName(path);

    const bool send = Textura::StrCompareIC(m_LocalFileName.c_str(), m_LocalFileName.Length(), name.c_str(),
                                            name.Length()) == 0 &&
                      m_LocalFileLastWriteTime.GetValue() != written.GetValue();
    if (!send) {
        writer.BeginWriteElement(u"UpToDate", false);
        writer.EndWriteElement(u"UpToDate");
        return;
    }

    const Holdwell::CoPtr<Streams::DynamicMemWriteStream> compressed =
        Streams::DynamicMemWriteStream::Create();
    {
        const Streams::FileReadStreamPtr file =
            Streams::FileReadStream::Create(path, Streams::amRead, Streams::crOpenExisting,
                                            Streams::smShareRead | Streams::smShareWrite, true);
        Downloads_::Compress(Streams::IReadStreamPtr(file), Streams::IWriteStreamPtr(compressed), path);
    }
    writer.BeginWriteElement(u"DefinitionSet", false);
    writer.WriteAttribute(u"RemoteFileCreationTime", static_cast<long long>(created.GetValue()));
    writer.WriteAttribute(u"RemoteFileLastWriteTime", static_cast<long long>(written.GetValue()));
    writer.WriteAttributeHexArray(u"Bytes", reinterpret_cast<const unsigned char*>(compressed->GetData()),
                                  compressed->GetByteSize());
    writer.EndWriteElement(u"DefinitionSet");
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, kElement))
        Markwell::ErrUnrecognizedElement(qName);
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(qName);
    Markwell::XMLView fileName;
    Markwell::XMLView lastWriteTime;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, kLocalFileName))
            fileName = value;
        else if (Private::IsName(name, kLocalFileLastWriteTime))
            lastWriteTime = value;
        else
            Markwell::ErrUnrecognizedAttribute(qName, name);
    }
    if (fileName.IsEmpty())
        Markwell::ErrAttributeMissing(qName, kLocalFileName);
    if (lastWriteTime.IsEmpty())
        Markwell::ErrAttributeMissing(qName, kLocalFileLastWriteTime);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetLocalFileName(Textura::StringT<char16_t>(fileName));
    response.SetLocalFileLastWriteTime(Downloads_::ReadDateTimeValue(lastWriteTime));
    PushElement(qName);
}

} // namespace KelmarNetSrv::Responses::DownloadDefinitionSet
