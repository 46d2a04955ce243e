// The client's proxy of one index opened on the document server. The requests over
// the index (descriptor cursors, look-ups) take their connection and the index ID
// from here; the descriptors they make keep a plain pointer back to it.
//
// The lookup of a descriptor by its ID and the section count are answered by the
// server; the other index operations (sections, queries, export, closing) raise
// "NetIndex::<operation> - not implemented." for now.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <vosk_ObjectWithID.h>
#include <vosk_ServiceEnvironment.h>

#include <cstdint>

namespace KelmarNetCli {

class NetIndex : public Holdwell::UnknownImplBase, public KelmarIdx::IIndex, public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;

    // A new proxy, not connected.
    static Holdwell::CoPtr<NetIndex> Create();

    // Opens the index `indexID` in the environment's server session ("OpenIndex") and
    // takes its index definition from the environment's definition set, which must
    // know it, and that set's language. What the proxy held before is dropped first.
    // Request errors are raised.
    void ConnectToRemoteIndex(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                              const String& indexID);
    bool IsOpen() const { return m_bOpen; }
    // The connection of the environment's session; empty without one.
    NetConnectionPtr GetConnection() const;

    // The one IUnknown of all the interface bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::IIndex ----
    void Close() override;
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
    int GetPlacement() const override;
    bool IsReadOnly() const override;
    std::int64_t GetSectionCount() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override;
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& query,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor) const override;

    // ---- vosk::IObjectWithID: the server's index ID ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strID; }
    int GetIDHashValue() const override;

protected:
    NetIndex() = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    String m_strID;
    String m_strIndexDefID;
    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    unsigned long m_nLanguage = 0;
    bool m_bOpen = false;
};

using NetIndexPtr = Holdwell::CoPtr<NetIndex>;

} // namespace KelmarNetCli
