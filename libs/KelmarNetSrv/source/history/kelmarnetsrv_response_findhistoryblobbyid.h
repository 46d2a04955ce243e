// "FindHistoryBlobByID": one snapshot of a document table's history, by its id.
//
//   request body   <FindHistoryBlobByID BaseTableName="KNS_DEEDS" ID="8F0C...-..."/>
//   answer         <FindHistoryBlobByID Found="true"><Blob DocKey="DOC     00000001" .../>
//                  </FindHistoryBlobByID>
//
// The "Blob" is in the key form; an unknown id answers "Found" "false" alone.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardb_dbhistoryblob.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetSrv {
namespace Responses {
namespace FindHistoryBlobByID {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetBaseTableName(const Textura::StringT<char16_t>& name) { m_BaseTableName = name; }
    const Textura::StringT<char16_t>& GetBaseTableName() const { return m_BaseTableName; }
    void SetHistoryBlobID(const Vexbind::COMID& id) { m_HistoryBlobID = id; }
    const Vexbind::COMID& GetHistoryBlobID() const { return m_HistoryBlobID; }
    bool GetFound() const { return m_bFound; }

private:
    Textura::StringT<char16_t> m_BaseTableName;
    Vexbind::COMID m_HistoryBlobID;
    Holdwell::AutoPtr<KelmarDB::DBHistoryBlob> m_pHistoryBlob;
    bool m_bFound = false;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace FindHistoryBlobByID
} // namespace Responses
} // namespace KelmarNetSrv
