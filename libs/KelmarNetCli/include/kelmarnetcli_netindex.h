// The client's proxy of one index opened on the document server. Every operation
// that needs index data is a request over the session's connection; the proxy holds
// only the index's identity, its definition and whether it is connected.
//
// The proxy is also the broadcaster that tells what was made from it that it closed
// (MID_KELMARNETCLI_INDEX_CLOSED, the value a ZEPT::Value<Holdwell::CoPtr<NetIndex>>).
// Everything made from it holds it by a counted reference: descriptors, descriptor
// cursors and term-hit cursors let it go on that notice (NetIndexLink), sections,
// section cursors and query cursors keep it until they go.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MemPtr.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Notifications.h>
#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>
#include <vosk_ObjectWithID.h>
#include <vosk_Progress.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Updatable.h>

#include <cstdint>
#include <memory>

namespace KelmarNetCli {

// Sent by a remote index when it closes; made when the library loads.
extern const int MID_KELMARNETCLI_INDEX_CLOSED;

class NetIndex : public Holdwell::UnknownImplBase, public KelmarIdx::IIndex, public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;

    // A new proxy, not connected.
    static Holdwell::CoPtr<NetIndex> Create();

    // Closes what the proxy held, opens the index `indexID` in the environment's
    // server session ("OpenIndex") and takes its index definition from the
    // environment's definition set and that set's language. A definition the set
    // lacks closes the index on the server again and raises "!m_pIndexDef.IsEmpty()";
    // the proxy stays unconnected. Request errors are raised.
    void ConnectToRemoteIndex(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                              const String& indexID);
    bool IsOpen() const { return m_bOpen; }
    // The connection of the environment's session; empty without one.
    NetConnectionPtr GetConnection() const;
    // The environment the proxy was connected with; empty before.
    vosk::IServiceEnvironment* GetEnvironment() const { return m_pEnvironment.Get(); }
    Holdwell::CoPtr<NetIndex> Self() const;
    // Adds (or removes) a receiver of the closing notice.
    void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) const;

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::IIndex ----
    // Only while connected: "CloseIndex" when the connection stands, then the closing
    // notice. A failing "CloseIndex" raises and leaves the proxy connected.
    void Close() override;
    // An export task on the server; the environment argument and the last flag are
    // not used. A progress object that reports an interruption ends it with
    // "Index export has been interrupted.".
    void ExportContent(KelmarIdx::ExportFormatType format, const String& destination,
                       vosk::IServiceEnvironment* environment, const vosk::ArrayT<String>& sectionIDs,
                       Holdwell::CoPtr<vosk::IProgress> progress, bool termsOnly) const override;
    bool FindDescriptorByID(int id, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const override;
    bool FindSection(const KelmarIdx::SectionSpec& spec,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override;
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { return m_pIndexDef; }
    String GetIndexDefID() const override { return m_strIndexDefID; }
    unsigned long GetLanguage() const override { return m_nLanguage; }
    // 1: the index lives on a server.
    int GetPlacement() const override;
    bool IsReadOnly() const override;
    std::int64_t GetSectionCount() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override;
    // A query task on the server, polled once a second; false when the query's
    // terminate status stopped it or the server opened no cursor.
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor) const override;

    // ---- vosk::IObjectWithID: the server's index ID, ordered by code unit ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strID; }
    int GetIDHashValue() const override;

protected:
    NetIndex();
    ~NetIndex() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void PollTask_(const NetConnectionPtr& connection, const Vexbind::COMID& taskID,
                   vosk::IProgress* progress) const;

    mutable ZEPT::Notifications::Broadcaster m_ChangeBroadcaster;
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    String m_strID;
    String m_strIndexDefID;
    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    unsigned long m_nLanguage = 0;
    bool m_bOpen = false;
    std::unique_ptr<vosk::UpdatablePart> m_pUpdatable;
};

using NetIndexPtr = Holdwell::CoPtr<NetIndex>;

// Whether the index is set and its session can send requests; any error of the test
// answers false.
bool IndexConnectedToValidSession(const NetIndex* index);

// A counted hold on a remote index that lets the index go on its closing notice:
// Get() is null from then on and Index() raises Holdwell's null-data error. A copy
// holds the same index (if still held) and listens on its own.
class NetIndexLink
{
public:
    explicit NetIndexLink(const NetIndex* index);
    NetIndexLink(const NetIndexLink& other) : NetIndexLink(other.Get()) {}
    NetIndexLink& operator=(const NetIndexLink&) = delete;
    ~NetIndexLink();

    const NetIndex* Get() const { return m_pIndex.Get(); }
    const NetIndex& Index() const { return *m_pIndex; }

private:
    void Index_Closed(const ZEPT::Notifications::Message& message);

    ZEPT::Notifications::Receiver m_Receiver;
    Holdwell::CoPtr<NetIndex> m_pHeld;
    Holdwell::MemPtrC<NetIndex> m_pIndex;
};

} // namespace KelmarNetCli

ZEPT_DEFINE_TYPE_NAME(KelmarNetCli::NetIndex, "KelmarNetCli::NetIndex");

namespace ZEPT {
extern template class Value<KelmarNetCli::NetIndexPtr>;
extern template class PointerConversion_UsingBasePointer<KelmarNetCli::NetIndexPtr,
                                                         Holdwell::CoPtr<IUnknown>>;
} // namespace ZEPT

PLATFORM_DEFINE_UUID(KelmarNetCli::NetIndex, 0x95ECF5B6, 0x8DF4, 0x45A0, 0x92, 0x04, 0x49, 0x3E, 0x4A, 0x82,
                     0x53, 0xC6);
