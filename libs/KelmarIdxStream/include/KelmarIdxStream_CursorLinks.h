// What every cursor of an index shares: its link to the index, which the index's
// closing broadcast cuts, and an identity of its own.
#pragma once

#include "KelmarIdxStream_Index.h"

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Notifications.h>
#include <vosk_ObjectWithID.h>

#include <mutex>

namespace KelmarIdxStream {

// A cursor's index while it is open. The link registers with the index's change
// broadcaster and lets go of the index when MID_KELMARIDXSTREAM_INDEX_CLOSED
// arrives; it never links again. A link made without an index is closed.
//
// The link also counts a reference on the index object for its whole life, closed or
// not: a cursor's list positions take the lists' locks as they end, and the lists
// live as long as the object does (a close only detaches their files).
class IndexLink
{
public:
    explicit IndexLink(Index* index);
    IndexLink(const IndexLink&) = delete;
    IndexLink& operator=(const IndexLink&) = delete;
    // Unregisters while the index is still there.
    ~IndexLink();

    Index* Get() const { return m_pIndex; }
    bool IsClosed() const { return m_pIndex == nullptr; }

private:
    void Index_Closed(const ZEPT::Notifications::Message& message);

    // Released after the receiver has unregistered.
    Holdwell::CoPtr<KelmarIdx::IIndex> m_pHeld;
    ZEPT::Notifications::Receiver m_Receiver;
    Index* m_pIndex;
};

// The identity of one cursor object: the text of a GUID made for it, compared
// ordinally. A clone is a new object and gets a new one.
class CursorIdentity : public vosk::IObjectWithID
{
public:
    int CompareID(const Textura::LightStringT<char16_t>& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    Textura::StringT<char16_t> GetID() const override { return ID(); }
    int GetIDHashValue() const override { return ID().GetHashValue(); }

protected:
    CursorIdentity() = default;
    ~CursorIdentity() = default;

private:
    // The GUID's text, made at the first question about the identity (once, also
    // when two threads ask at the same time): a query makes cursors that are never
    // asked, and making a GUID and its text cost a rare term's query some 3%.
    const Textura::StringT<char16_t>& ID() const;

    mutable std::once_flag m_Made;
    mutable Textura::StringT<char16_t> m_strID;
};

} // namespace KelmarIdxStream
