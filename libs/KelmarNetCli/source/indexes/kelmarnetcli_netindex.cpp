#include <kelmarnetcli_netindex.h>

#include <kelmarnetcli_netindexdescriptor.h>
#include <kelmarnetcli_request_indexfinddescriptorbyid.h>
#include <kelmarnetcli_request_indexgetsectioncount.h>
#include <kelmarnetcli_request_openindex.h>
#include <kelmarnetcli_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kSource = "source\\kelmarnetcli_netindex";

[[noreturn]] void NotImplemented(const char* operation)
{
    Faulter::ThrowException("%s - not implemented.", operation);
}

} // namespace

Holdwell::CoPtr<NetIndex> NetIndex::Create()
{
    return Holdwell::CoPtr<NetIndex>(new Holdwell::UnknownImplT<NetIndex>());
}

void NetIndex::ConnectToRemoteIndex(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                    const String& indexID)
{
    m_bOpen = false;
    m_pEnvironment = Holdwell::CoPtr<vosk::IServiceEnvironment>();
    m_strID.Empty();
    m_strIndexDefID.Empty();
    m_pIndexDef = Holdwell::AutoPtrC<KelmarDef::IndexDef>();
    m_nLanguage = 0;

    const NetConnectionPtr connection = environment->GetService<IConnectionProvider>()->GetConnection();
    Holdwell::AutoObject<Requests::OpenIndex::Request, Holdwell::RefObject> request(connection.Get(),
                                                                                    indexID);
    request.Execute(true);
    m_pEnvironment = environment;
    m_strID = indexID;
    m_strIndexDefID = request.GetIndexDefID();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    if (!definitions || !definitions->FindIndexDef(m_strIndexDefID, m_pIndexDef))
        Faulter::ThrowAssertException("GetDefinitionSet()->FindIndexDef(m_strIndexDefID, m_pIndexDef)",
                                      kSource, __LINE__);
    m_nLanguage = definitions->GetLanguage();
    m_bOpen = true;
}

NetConnectionPtr NetIndex::GetConnection() const
{
    if (!m_pEnvironment)
        return {};
    return m_pEnvironment->GetService<IConnectionProvider>()->GetConnection();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> NetIndex::GetDefinitionSet() const
{
    if (!m_pEnvironment)
        return {};
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(
        m_pEnvironment->GetService<KelmarDef::IDefinitionSet>());
}

bool NetIndex::FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const
{
    Holdwell::AutoObject<Requests::IndexFindDescriptorByID::Request, Holdwell::RefObject> request(this, id);
    request.Execute(true);
    if (!request.GetFound()) {
        descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>();
        return false;
    }
    descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>(NetIndexDescriptor::Create(
        this, id, request.GetLocation(), request.GetTermUnit(), request.GetTermHitCount(),
        request.GetNestedDescriptorCount(), request.IsReliable()));
    return true;
}

std::int64_t NetIndex::GetSectionCount() const
{
    const NetConnectionPtr connection = GetConnection();
    Holdwell::AutoObject<Requests::IndexGetSectionCount::Request, Holdwell::RefObject> request(
        connection.Get(), m_strID);
    request.Execute(true);
    return request.GetCount();
}

void NetIndex::Close()
{
    NotImplemented("NetIndex::Close");
}

void NetIndex::ExportContent(KelmarIdx::ExportFormatType, const String&, vosk::IServiceEnvironment*,
                             const vosk::ArrayT<String>&, Holdwell::CoPtr<vosk::IProgress>, bool) const
{
    NotImplemented("NetIndex::ExportContent");
}

bool NetIndex::FindSection(const KelmarIdx::SectionSpec&, Holdwell::CoPtr<KelmarIdx::ISection>&) const
{
    NotImplemented("NetIndex::FindSection");
}

int NetIndex::GetPlacement() const
{
    NotImplemented("NetIndex::GetPlacement");
}

bool NetIndex::IsReadOnly() const
{
    NotImplemented("NetIndex::IsReadOnly");
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetIndex::GetSectionsBegin() const
{
    NotImplemented("NetIndex::GetSectionsBegin");
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> NetIndex::GetSectionsEnd() const
{
    NotImplemented("NetIndex::GetSectionsEnd");
}

bool NetIndex::Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>&,
                     Holdwell::CoPtr<KelmarIdx::IQueryCursor>&) const
{
    NotImplemented("NetIndex::Query");
}

int NetIndex::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Textura::LightStringT<char16_t>(m_strID).Compare(id);
}

int NetIndex::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    return m_strID.Compare(other->GetID());
}

int NetIndex::GetIDHashValue() const
{
    return m_strID.GetHashValue();
}

HRESULT NetIndex::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object) ||
                   Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
