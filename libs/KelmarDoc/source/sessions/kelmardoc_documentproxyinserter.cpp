/*
 * Delivers document proxies to an array, a single pointer or event handlers, with the same Alloc,
 * Add and Reset protocol as for whole documents. The delegating form first lets a handler refuse a
 * proxy, reports a refusal as a skip with the document key, and otherwise raises a warning, if
 * there is one, before the proxy itself.
 */
#include <kelmardoc_documentproxy.h>

namespace KelmarDoc {

// ---- the protocol ----------------------------------------------------------------------------

void DocumentProxyInserter::Skip(const String& reason) const
{
    OnDocumentSkipped(this, reason);
}

bool DocumentProxyInserter::TerminateRequested() const
{
    bool terminate = false;
    OnQueryTerminateStatus(this, terminate);
    return terminate;
}

// ---- into an array ---------------------------------------------------------------------------

void DocumentProxyArrayInserter::Add(DocumentProxyPtr proxy, DocumentInfoPtr)
{
    m_Target.SetAtGrow(m_nNextIndex++, proxy);
}

void DocumentProxyArrayInserter::Alloc(int count)
{
    m_Target.SetCount(count);
}

void DocumentProxyArrayInserter::Reset()
{
    m_nNextIndex = 0;
}

// ---- into one pointer ------------------------------------------------------------------------

void SingleDocumentProxyInserter::Add(DocumentProxyPtr proxy, DocumentInfoPtr)
{
    m_Target = proxy;
}

void SingleDocumentProxyInserter::Alloc(int) {}

// There is no position to rewind; a proxy already delivered stays in the target.
void SingleDocumentProxyInserter::Reset() {}

// ---- to a handler ----------------------------------------------------------------------------

void DelegatingDocumentProxyInserter::Add(DocumentProxyPtr proxy, DocumentInfoPtr info)
{
    // Set ahead of the events, so handlers already find this proxy as the current one; a refused
    // proxy stays current until the next Add or Reset.
    m_pCurrentProxy = proxy;
    bool accept = true;
    OnAcceptDocumentProxy(this, DocumentProxyPtrC(proxy), accept);
    if (!accept) {
        Skip(proxy->GetDocKey().GetText());
        return;
    }
    String message;
    if (!OnWarning.IsEmpty() && GetInsertWarning(info, message))
        OnWarning(this, message);
    OnAddDocumentProxy(this, proxy);
}

void DelegatingDocumentProxyInserter::Alloc(int) {}

void DelegatingDocumentProxyInserter::Reset()
{
    m_pCurrentProxy = DocumentProxyPtr();
}

} // namespace KelmarDoc
