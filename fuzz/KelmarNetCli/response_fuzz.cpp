// Any bytes as the body of a server's answer, read by the envelope reader (a request
// without output), by the logon's reader and by the readers of the document requests
// (document information, query count, key, access information): every outcome is a
// result or an error of the system's family. The first byte chooses the reader (bits
// 2 to 4; 0 leaves the choice to bit 0: the logon or the envelope alone) and the
// encoding (bit 1).
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_documentexists.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_request_getdocumentcountex.h>
#include <kelmarnetcli_request_getdocumentkey.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logon.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_documentqueries.h>

#include <cstdint>
#include <cstdlib>

namespace {

namespace R = KelmarNetCli::Requests;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;

// The query the count by query is made with: one type of its own.
Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> Query()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        const KelmarDef::DefinitionSetPtr made = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromString(
            Textura::LightStringT<char>(
                "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"F\">"
                "<kx:Tags><kx:Tag ID=\"NUM\"/></kx:Tags><kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\">"
                "<kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/></kx:FieldDefs></kx:Segment></kx:Segments>"
                "<kx:DocumentDefs><kx:DocumentDef SqlDest=\"T\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/>"
                "</kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>"),
            made);
        return made;
    }();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    if (!set->FindDocumentDef(u"DOC", def))
        std::abort();
    return Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(
        new KelmarDoc::DocumentSelectQuery(def, Holdwell::CoPtrC<Askwell::IFilter>(), Textura::StringT<char16_t>(),
                                           KelmarDoc::arRead, KelmarDoc::DocAdditionCriterionEnum(0)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const KelmarNetCli::NetConnectionPtr connection = KelmarNetCli::CreateNetConnection();
    // The id the seeds answer.
    const Vexbind::COMID id(u"00000000-0000-0000-0000-000000000001");
    const KelmarDef::DocKey key(u"DOC     00000001");
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const int length = static_cast<int>(size) - 1;
    const Markwell::XMLEncoding encoding = (data[0] & 2) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    try {
        switch ((data[0] >> 2) & 7) {
        case 1: {
            Object<R::DocumentExists::Request> exists(connection.Get(), Textura::StringT<char16_t>(u"DOC"), key);
            exists.SetRequestID(id);
            // An answer read has its value: "Value" is required.
            if (exists.DoReadResponse(body, length, encoding) && exists.GetValue().IsEmpty())
                std::abort();
            exists.GetValueAsInt();
            exists.GetValueAsBool();
            break;
        }
        case 2: {
            Object<R::GetDocumentCountEx::Request> count(connection.Get(), Query());
            count.SetRequestID(id);
            count.DoReadResponse(body, length, encoding);
            break;
        }
        case 3: {
            Object<R::GetDocumentKey::RequestMin> min(connection.Get(), Textura::StringT<char16_t>(u"DOC"),
                                                     Holdwell::CoPtrC<Askwell::IFilter>());
            min.SetRequestID(id);
            min.DoReadResponse(body, length, encoding);
            break;
        }
        case 4: {
            Object<R::GetDocumentAccessInfo::Request> access(connection.Get(), key);
            access.SetRequestID(id);
            // Success comes only with both parts: the permissions are there.
            if (access.DoReadResponse(body, length, encoding) && access.GetPermissions().IsNull())
                std::abort();
            KelmarDoc::DocumentLockInfo lock;
            access.GetLockInfo(lock);
            break;
        }
        default:
            if (data[0] & 1) {
                Object<R::Logon::Request> logon(connection.Get());
                logon.SetRequestID(id);
                // A logon that succeeded has its session, in the 36-character form.
                if (logon.DoReadResponse(body, length, encoding) && logon.GetSessionID().GetString().Length() != 36)
                    std::abort();
            } else {
                Object<R::KeepAlive::Request> keepAlive(connection.Get());
                keepAlive.SetRequestID(id);
                keepAlive.DoReadResponse(body, length, encoding);
            }
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
