// The client side of a descriptor cursor that the document server keeps open, and
// the empty cursor handed out when the server opens none.
//
// The position lives on the server: the client keeps the cursor ID and what it last
// learnt of the two ends (asked for only while unknown). Every fetch, move, find and
// clone is one request; the server closes the cursor at its last release while the
// index's session can still send requests. The cursor holds its index until the
// index closes; requests after that raise the null-data error and the release sends
// nothing. The only match accepted is KelmarIdx's reliable-item match.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarNetBase_CursorEnums.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_ObjectWithID.h>

namespace KelmarNetCli {

class NetIndexDescriptorCursor : public Holdwell::UnknownImplBase,
                                 public KelmarIdx::IDescriptorCursor,
                                 public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;
    using Inserter = KelmarIdx::DescriptorInserter;
    using Match = Holdwell::CoPtrC<vosk::_IMatch>;

    static Holdwell::CoPtr<NetIndexDescriptorCursor>
    Create(const NetIndex* index, const KelmarIdx::DescriptorLocation& location, const String& cursorID);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::IDescriptorCursor ----
    bool AtFirst() const override;
    bool AtEnd() const override;
    bool AtLast() const override;
    bool AtStart() const override;
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> CreateClone() const override;
    bool FindFirst(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                   bool partial) override;
    bool FindLast(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                  bool partial) override;
    KelmarIdx::DescriptorLocation GetLocation() const override { return m_Location; }
    void GetNextElements(Inserter& inserter, int count) override;
    void GetNextElements(Inserter& inserter, Match match, int count, const String& filter) override;
    void GetPrevElements(Inserter& inserter, Match match, int count, const String& filter) override;
    // The match is never sent: the move request has no place for it.
    int MoveNext(Match match, int count, const String& filter) override;
    int MovePrev(Match match, int count, const String& filter) override;
    // Reliable descriptors only, whether the match is empty or not.
    void GetNextElements(Inserter& inserter, Match match, int count) override;
    void GetPrevElements(Inserter& inserter, int count) override;
    void GetPrevElements(Inserter& inserter, Match match, int count) override;
    // Kept on the client only.
    bool GetFindBySortKey() const override { return m_bFindBySortKey; }
    void MoveFirst() override;
    void MoveLast() override;
    int MoveNext(int count) override;
    int MovePrev(int count) override;
    Holdwell::CoPtr<KelmarIdx::IDescriptor> PeekDescriptor() const override;
    void PeekNextElements(Inserter& inserter, int count) const override;
    void PeekPrevElements(Inserter& inserter, int count) const override;
    void SetFindBySortKey(bool bySortKey) override { m_bFindBySortKey = bySortKey; }

    // ---- vosk::IObjectWithID: the cursor ID ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strCursorID; }
    int GetIDHashValue() const override { return m_strCursorID.GetHashValue(); }

    // Null once the index has closed.
    const NetIndex* GetIndex_() const { return m_Index.Get(); }

protected:
    NetIndexDescriptorCursor(const NetIndex* index, const KelmarIdx::DescriptorLocation& location,
                             const String& cursorID);
    NetIndexDescriptorCursor(const NetIndexDescriptorCursor& other, const String& cursorID);
    ~NetIndexDescriptorCursor() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Fetch_(Inserter& inserter, int count, KelmarNet::CursorFetchModeEnum mode,
                KelmarNet::CursorDirectionEnum direction, bool reliableOnly, const String& filter) const;
    int Move_(KelmarNet::CursorMoveEnum move, int count, const String& filter);
    bool Find_(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial,
               KelmarNet::CursorDirectionEnum direction);
    void FetchEdges_() const;

    NetIndexLink m_Index;
    KelmarIdx::DescriptorLocation m_Location;
    String m_strCursorID;
    mutable KelmarNet::CursorEdgeStatusEnum m_StartEdgeStatus = KelmarNet::cesUnknown;
    mutable KelmarNet::CursorEdgeStatusEnum m_EndEdgeStatus = KelmarNet::cesUnknown;
    bool m_bFindBySortKey = false;
};

// No descriptors at a location: at its end and last, never at its first or start.
class StubDescriptorCursor : public Holdwell::UnknownImplBase, public KelmarIdx::IDescriptorCursor
{
public:
    using String = Textura::StringT<char16_t>;
    using Inserter = KelmarIdx::DescriptorInserter;
    using Match = Holdwell::CoPtrC<vosk::_IMatch>;

    static Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
    Create(const KelmarIdx::DescriptorLocation& location);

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
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> CreateClone() const override { return Create(m_Location); }
    bool FindFirst(const KelmarIdx::TermUnit&, KelmarIdx::ComparisonCaseEnum, bool) override { return false; }
    bool FindLast(const KelmarIdx::TermUnit&, KelmarIdx::ComparisonCaseEnum, bool) override { return false; }
    KelmarIdx::DescriptorLocation GetLocation() const override { return m_Location; }
    void GetNextElements(Inserter& inserter, int) override { inserter.Empty(); }
    void GetNextElements(Inserter& inserter, Match, int, const String&) override { inserter.Empty(); }
    void GetPrevElements(Inserter& inserter, Match, int, const String&) override { inserter.Empty(); }
    int MoveNext(Match, int, const String&) override { return 0; }
    int MovePrev(Match, int, const String&) override { return 0; }
    void GetNextElements(Inserter& inserter, Match, int) override { inserter.Empty(); }
    void GetPrevElements(Inserter& inserter, int) override { inserter.Empty(); }
    void GetPrevElements(Inserter& inserter, Match, int) override { inserter.Empty(); }
    bool GetFindBySortKey() const override { return false; }
    void MoveFirst() override {}
    void MoveLast() override {}
    int MoveNext(int) override { return 0; }
    int MovePrev(int) override { return 0; }
    Holdwell::CoPtr<KelmarIdx::IDescriptor> PeekDescriptor() const override { return {}; }
    void PeekNextElements(Inserter& inserter, int) const override { inserter.Empty(); }
    void PeekPrevElements(Inserter& inserter, int) const override { inserter.Empty(); }
    void SetFindBySortKey(bool) override {}

protected:
    explicit StubDescriptorCursor(const KelmarIdx::DescriptorLocation& location) : m_Location(location) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarIdx::IDescriptorCursor>(iid, this, object) ? S_OK
                                                                                          : E_NOINTERFACE;
    }

private:
    KelmarIdx::DescriptorLocation m_Location;
};

} // namespace KelmarNetCli
