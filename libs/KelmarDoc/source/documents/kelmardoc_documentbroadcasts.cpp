/*
 * Keeps a document's two broadcasters locked for the life of a guard object, then unlocks them in
 * reverse order, cancelling any held message instead of sending it.
 */
#include <kelmardoc_document.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_documentbroadcasts";

} // namespace

Document::LockBroadcasts::LockBroadcasts(const DocumentPtr& document) : m_pDocument(document)
{
    m_pDocument->m_ChangedBroadcaster.Lock(kFile, __LINE__);
    m_pDocument->m_Broadcaster.Lock(kFile, __LINE__);
}

Document::LockBroadcasts::~LockBroadcasts()
{
    m_pDocument->m_Broadcaster.CancelAndUnLock();
    m_pDocument->m_ChangedBroadcaster.CancelAndUnLock();
}

} // namespace KelmarDoc
