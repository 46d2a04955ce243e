// The client side of a section cursor that the document server keeps open. It works
// as the remote descriptor cursor (kelmarnetcli_netindexdescriptorcursor.h):
// position on the server, edge statuses asked for only while unknown, one request
// per fetch, move, find and clone, and the close request at its last release while
// the index's session can send. It holds its index until it goes.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_ObjectWithID.h>

namespace KelmarNetCli {

class NetIndexSectionCursor : public Holdwell::UnknownImplBase,
                              public KelmarIdx::ISectionCursor,
                              public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;
    using Inserter = KelmarIdx::SectionInserter;

    static Holdwell::CoPtr<NetIndexSectionCursor> Create(const NetIndex* index, const String& cursorID);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::ISectionCursor ----
    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> CreateClone() const override;
    // Both edge statuses are unknown afterwards.
    bool FindNext(const KelmarIdx::SectionSpec& spec) override;
    bool FindPrev(const KelmarIdx::SectionSpec& spec) override;
    void GetNextElements(Inserter& inserter, int count) override;
    void GetPrevElements(Inserter& inserter, int count) override;
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    void PeekNextElements(Inserter& inserter, int count) const override;
    void PeekPrevElements(Inserter& inserter, int count) const override;
    // Null past the last section.
    Holdwell::CoPtr<KelmarIdx::ISection> PeekSection() const override;

    // ---- vosk::IObjectWithID: the cursor ID ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strCursorID; }
    int GetIDHashValue() const override { return m_strCursorID.GetHashValue(); }

protected:
    NetIndexSectionCursor(const NetIndex* index, const String& cursorID);
    NetIndexSectionCursor(const NetIndexSectionCursor& other, const String& cursorID);
    ~NetIndexSectionCursor() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                KelmarNet::CursorDirectionEnum direction) const;
    int Move_(KelmarNet::CursorMoveEnum move, int count);
    bool Find_(const KelmarIdx::SectionSpec& spec, KelmarNet::CursorDirectionEnum direction);
    void FetchEdges_() const;

    Holdwell::CoPtr<NetIndex> m_pIndex;
    String m_strCursorID;
    mutable KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    mutable KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
};

} // namespace KelmarNetCli
