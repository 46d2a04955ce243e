// The client side of a term-hit cursor that the document server keeps open, and the
// empty cursor handed out when the server opens none. The cursor works as the remote
// descriptor cursor (kelmarnetcli_netindexdescriptorcursor.h): position on the
// server, edge statuses asked for only while unknown, one request per fetch and
// move, the close request at the last release while the session can send, and its
// index held until the index closes. A match only asks the server for reliable hits.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_ObjectWithID.h>

namespace KelmarNetCli {

class NetIndexTermHitCursor : public Holdwell::UnknownImplBase,
                              public KelmarIdx::ITermHitCursor,
                              public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;
    using Inserter = KelmarIdx::TermHitInserter;
    using Match = Holdwell::CoPtrC<vosk::_IMatch>;

    static Holdwell::CoPtr<NetIndexTermHitCursor> Create(const NetIndex* index, const String& cursorID);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::ITermHitCursor ----
    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> CreateClone() const override;
    void GetNextElements(Inserter& inserter, int count) override;
    void GetNextElements(Inserter& inserter, Match match, int count) override;
    void GetPrevElements(Inserter& inserter, int count) override;
    void GetPrevElements(Inserter& inserter, Match match, int count) override;
    // Null once the index has closed.
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override;
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    void PeekNextElements(Inserter& inserter, int count) const override;
    void PeekPrevElements(Inserter& inserter, int count) const override;
    // The hit at the cursor, asked of the server's index service
    // ("TermHitCursor_PeekTermHit"); null when it answers none. No status changes.
    Holdwell::CoPtr<KelmarIdx::ITermHit> PeekTermHit() const override;

    // ---- vosk::IObjectWithID: the cursor ID ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strCursorID; }
    int GetIDHashValue() const override { return m_strCursorID.GetHashValue(); }

protected:
    NetIndexTermHitCursor(const NetIndex* index, const String& cursorID);
    NetIndexTermHitCursor(const NetIndexTermHitCursor& other, const String& cursorID);
    ~NetIndexTermHitCursor() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                KelmarNet::CursorDirectionEnum direction, bool reliableOnly) const;
    int Move_(KelmarNet::CursorMoveEnum move, int count);
    void FetchEdges_() const;

    NetIndexLink m_Index;
    String m_strCursorID;
    mutable KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    mutable KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
};

// No term hits: at the end and last, never at the first or start.
class StubTermHitCursor : public Holdwell::UnknownImplBase, public KelmarIdx::ITermHitCursor
{
public:
    using Inserter = KelmarIdx::TermHitInserter;
    using Match = Holdwell::CoPtrC<vosk::_IMatch>;

    static Holdwell::CoPtr<KelmarIdx::ITermHitCursor> Create();

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool AtFirst() const override { return false; }
    bool AtEnd() const override { return true; }
    bool AtLast() const override { return true; }
    bool AtStart() const override { return false; }
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> CreateClone() const override { return Create(); }
    void GetNextElements(Inserter& inserter, int) override { inserter.Empty(); }
    void GetNextElements(Inserter& inserter, Match, int) override { inserter.Empty(); }
    void GetPrevElements(Inserter& inserter, int) override { inserter.Empty(); }
    void GetPrevElements(Inserter& inserter, Match, int) override { inserter.Empty(); }
    Holdwell::CoPtr<KelmarIdx::IIndex> GetIndex() const override { return {}; }
    void MoveFirst() override {}
    void MoveLast() override {}
    int MoveNext(int) override { return 0; }
    int MovePrev(int) override { return 0; }
    void PeekNextElements(Inserter& inserter, int) const override { inserter.Empty(); }
    void PeekPrevElements(Inserter& inserter, int) const override { inserter.Empty(); }
    Holdwell::CoPtr<KelmarIdx::ITermHit> PeekTermHit() const override { return {}; }

protected:
    StubTermHitCursor() = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarIdx::ITermHitCursor>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

} // namespace KelmarNetCli
