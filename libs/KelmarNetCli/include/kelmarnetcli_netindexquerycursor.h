// The client side of the query cursor the document server holds over the hits of a
// query on a remote index. It reads forward only, and every read is a server task:
// "IndexQueryCursorFetchElements" starts it, "TaskStatus" polls it once a second,
// "IndexQueryCursorFetchElements2" takes the hits in batches (1,000 each for a count
// of 0, every hit; at most 500 each for a count), and "TaskTerminate" ends it however
// the read ends. The cursor is closed on the server when it goes; it holds its index
// until then.
#pragma once

#include <kelmarnetcli_netindex.h>

#include <KelmarIdx_IndexInterfaces.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <vosk_ObjectWithID.h>

namespace KelmarNetCli {

class NetIndexQueryCursor : public Holdwell::UnknownImplBase,
                            public KelmarIdx::IQueryCursor,
                            public vosk::IObjectWithID
{
public:
    using String = Textura::StringT<char16_t>;

    static Holdwell::CoPtr<NetIndexQueryCursor> Create(const NetIndex* index, const String& cursorID);

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- KelmarIdx::IQueryCursor ----
    // Asks the server only while the end is unknown.
    bool AtEnd() const override;
    // Replaces what the inserter held with up to `count` hits (every hit for 0, none
    // for a negative count). True when the last batch brought all it asked for
    // (also when none was fetched), false when the server truncated it.
    bool GetElements(KelmarIdx::DocumentHitInserter& inserter, int count,
                     Holdwell::CoPtr<vosk::IQueryTerminateStatus> terminateStatus) override;

    // ---- vosk::IObjectWithID: the cursor ID ----
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_strCursorID; }
    int GetIDHashValue() const override { return m_strCursorID.GetHashValue(); }

    // 0 unknown, 1 not at the end, 2 at the end.
    int GetEndState_() const { return m_nEndState; }

protected:
    NetIndexQueryCursor(const NetIndex* index, const String& cursorID);
    ~NetIndexQueryCursor() override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<NetIndex> m_pIndex;
    String m_strCursorID;
    mutable int m_nEndState = 0;
};

} // namespace KelmarNetCli
