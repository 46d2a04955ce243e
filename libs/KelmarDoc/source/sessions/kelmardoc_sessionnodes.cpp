// The members of the document model that take or answer a Session: they lie with the
// sessions, so that documents, blocks and fields reach their session only as a
// DocumentSession.
#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_dynamicview.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

namespace KelmarDoc {

// Connects blocks, error information and views to the session. A block finds its session through
// its document and answers a null one when it has no document or the document is not persistent.
// Error information hands itself to the session, which fills in its context. The view constructors
// and factories wrap the session in a DocumentSession and delegate to the constructors that take
// one.
DocumentSessionPtr PersistentDocument::GetDocumentSession_() const
{
    return DocumentSessionPtr(const_cast<PersistentDocument*>(this)->GetSession());
}

Holdwell::AutoPtr<Session> Block::GetSession()
{
    Document* document = GetDocument_();
    PersistentDocument* persistent = document ? document->AsPersistentDocument() : nullptr;
    return persistent ? persistent->GetSession() : Holdwell::AutoPtr<Session>();
}

Holdwell::AutoPtrC<Session> Block::GetSession() const
{
    // The non-const overload does the lookup, so the two cannot drift apart; the result is
    // narrowed to a pointer to const.
    return const_cast<Block*>(this)->GetSession();
}

void DocNodeExceptionInfo::SetErrorContext(const Holdwell::AutoPtrC<Session>& session)
{
    // Without a session m_Context keeps what it held before.
    if (session.IsNull())
        return;
    AddRef(); // the session holds the information for the call
    const Faulter::ExceptionInfoPtr self(static_cast<Faulter::IExceptionInfo*>(this));
    session->GetErrorContext(self, m_Context);
}

void DocNodeExceptionInfo::SetMessage_(const Textura::StringT<char>& message,
                                       const Holdwell::AutoPtrC<Session>& session)
{
    // Stored before the session is asked, so the message is kept even when the session is null and
    // no context is added.
    m_Message = message;
    SetErrorContext(session);
}

DynamicView::DynamicView(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& viewID,
                         const SessionPtrC& session)
    : DynamicView(DocumentSessionPtrC(session), segment, viewID)
{}

DynamicView::DynamicView(const KelmarDef::ViewPtrC& view, const SessionPtrC& session)
    : DynamicView(DocumentSessionPtrC(session), view)
{}

DynamicView::DynamicView(ViewType type, const SessionPtrC& session)
    : DynamicView(DocumentSessionPtrC(session), type)
{}

DynamicViewPtr DynamicView::CreateView(const KelmarDef::ViewPtrC& view, const SessionPtrC& session)
{
    return DynamicViewPtr(new DynamicView(view, session));
}

DynamicViewPtr DynamicView::CreateFullView(const SessionPtrC& session)
{
    return DynamicViewPtr(new DynamicView(vtAllFields, session));
}

DynamicViewPtr DynamicView::CreateCompressedView(const SessionPtrC& session)
{
    return DynamicViewPtr(new DynamicView(vtCompressed, session));
}

DynamicViewPtr DynamicView::CreateHierarchicalView(const SessionPtrC& session)
{
    return DynamicViewPtr(new DynamicView(vtHierarchical, session));
}

} // namespace KelmarDoc
