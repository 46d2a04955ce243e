// The index link and the identity of the index's cursors.
#include <KelmarIdxStream_CursorLinks.h>

#include <Textura_Compare.h>
#include <Vexbind_COMID.h>

namespace KelmarIdxStream {

IndexLink::IndexLink(Index* index) : m_pHeld(index, true), m_pIndex(index)
{
    // A null index leaves the link without any registration, and the destructor then has none to
    // undo at the index.
    if (!m_pIndex)
        return;
    ZEPT::Notifications::MessageHandler handler;
    handler.Bind<IndexLink, &IndexLink::Index_Closed>(this);
    // The handler goes into the receiver before the receiver goes to the index, so a close message
    // finds it from the first moment.
    m_Receiver.RegisterMessageHandler(MID_KELMARIDXSTREAM_INDEX_CLOSED, handler, true);
    m_pIndex->RegisterReceiver_Changed(&m_Receiver, true);
}

IndexLink::~IndexLink()
{
    // Index_Closed has already unregistered and nulled the pointer if the index closed first.
    if (m_pIndex)
        m_pIndex->RegisterReceiver_Changed(&m_Receiver, false);
    m_Receiver.RegisterMessageHandler(MID_KELMARIDXSTREAM_INDEX_CLOSED, ZEPT::Notifications::MessageHandler(),
                                      false);
}

void IndexLink::Index_Closed(const ZEPT::Notifications::Message&)
{
    if (!m_pIndex)
        return;
    m_pIndex->RegisterReceiver_Changed(&m_Receiver, false);
    m_pIndex = nullptr;
}

const Textura::StringT<char16_t>& CursorIdentity::ID() const
{
    // The ID is made on first use. Concurrent callers wait for the one that makes it, and if
    // making it throws, the next call tries again.
    std::call_once(m_Made, [this] { m_strID = Vexbind::COMID::Generate().GetString(); });
    return m_strID;
}

int CursorIdentity::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    const Textura::StringT<char16_t>& own = ID();
    return Textura::StrCompareBinary(own.c_str(), own.Length(), id.c_str(), id.Length());
}

int CursorIdentity::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    const Textura::StringT<char16_t> id = other->GetID();
    return CompareID(Textura::LightStringT<char16_t>(id));
}

} // namespace KelmarIdxStream
