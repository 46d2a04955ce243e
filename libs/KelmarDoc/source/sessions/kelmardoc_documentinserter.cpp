/*
 * Receives the documents of a selection and passes them on to an array, a single pointer or event
 * handlers. Add delivers one document, Alloc can announce a count beforehand, and Reset prepares
 * the inserter for another run. The shared base turns skips, progress and requests to stop into
 * events. A document can travel with an information object; the delegating inserter asks it
 * through QueryInterface whether it carries a warning and raises that ahead of the document.
 */
#include <kelmardoc_documentinserter.h>

namespace KelmarDoc {

// ---- the information of one document -------------------------------------------------------

Holdwell::CoPtr<IDocumentInsertInfo> DocumentInsertWarningInfo::Create(const String& message)
{
    return Holdwell::CoPtr<IDocumentInsertInfo>(
        new Holdwell::UnknownImplT<DocumentInsertWarningInfo>(message));
}

HRESULT DocumentInsertWarningInfo::QueryInterface_(REFIID iid, void** object)
{
    // Stores the pointer of this class, not of the interface, so a caller must cast the void
    // pointer back to exactly this class before any upcast, as GetInsertWarning does.
    if (IsEqualGUID(iid, uuidT<DocumentInsertWarningInfo>::uuid())) {
        // The class itself: the asker reads the object as this class.
        static_cast<IDocumentInsertInfo*>(this)->AddRef();
        *object = this;
        return S_OK;
    }
    if (Holdwell::AnswerInterface<IDocumentInsertInfo>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// False means there is no information, or it is of another kind; message then keeps whatever the
// caller had in it.
bool GetInsertWarning(const Holdwell::CoPtr<IDocumentInsertInfo>& info, Textura::StringT<char16_t>& message)
{
    if (info.IsNull())
        return false;
    void* answer = nullptr;
    if (FAILED(info->QueryInterface(uuidT<DocumentInsertWarningInfo>::uuid(), &answer)) || !answer)
        return false;
    // Adopts the reference the answer carries.
    const Holdwell::CoPtr<IDocumentInsertInfo> warning(
        static_cast<IDocumentInsertInfo*>(static_cast<DocumentInsertWarningInfo*>(answer)));
    message = warning->GetMessage();
    return true;
}

// ---- the protocol ----------------------------------------------------------------------------

void DocumentInserter::BytesLoaded(int) {}

void DocumentInserter::Skip(const String& reason) const
{
    OnDocumentSkipped(this, reason);
}

void DocumentInserter::PreliminaryStageProgress(int minimum, int maximum, int current) const
{
    OnPreliminaryProgress(this, minimum, maximum, current);
}

bool DocumentInserter::TerminateRequested() const
{
    bool terminate = false;
    OnQueryTerminateStatus(this, terminate);
    return terminate;
}

// ---- into an array ---------------------------------------------------------------------------

DocumentArrayInserter::DocumentArrayInserter(DocumentArray& target, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_Target(target)
{}

DocumentArrayInserter::~DocumentArrayInserter() = default;

void DocumentArrayInserter::Add(PersistentDocumentPtr document, DocumentInfoPtr)
{
    // Writes at its own position rather than appending, because Alloc may already have sized the
    // array: after Alloc(3) the first Add fills slot 0, not slot 3.
    const int index = m_nNextIndex++;
    m_Target.SetAtGrow(index, document);
    OnProgress(this, m_Target.Count());
}

void DocumentArrayInserter::Alloc(int count)
{
    m_Target.SetCount(count);
}

void DocumentArrayInserter::Reset()
{
    // Only the position goes back; the array keeps its entries until later Add calls overwrite
    // them.
    m_nNextIndex = 0;
}

// ---- into one pointer ------------------------------------------------------------------------

SingleDocumentInserter::SingleDocumentInserter(PersistentDocumentPtr& target, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_Target(target)
{}

SingleDocumentInserter::~SingleDocumentInserter() = default;

void SingleDocumentInserter::Add(PersistentDocumentPtr document, DocumentInfoPtr)
{
    m_Target = document;
}

void SingleDocumentInserter::Alloc(int) {}

void SingleDocumentInserter::Reset()
{
    m_Target = PersistentDocumentPtr();
}

// ---- to a handler ----------------------------------------------------------------------------

DelegatingDocumentInserter::DelegatingDocumentInserter() : Loomer::MTRefObject(true) {}

DelegatingDocumentInserter::~DelegatingDocumentInserter() = default;

void DelegatingDocumentInserter::Add(PersistentDocumentPtr document, DocumentInfoPtr info)
{
    // The warning is raised only when somebody also takes the documents, and comes first so that
    // its receiver knows of it before the document arrives. The count goes up even with no handler
    // attached.
    if (!OnAddDocument.IsEmpty()) {
        String message;
        if (!OnWarning.IsEmpty() && GetInsertWarning(info, message))
            OnWarning(this, message);
        OnAddDocument(this, DocumentPtr(document));
    }
    ++m_nCount;
}

void DelegatingDocumentInserter::Alloc(int) {}

void DelegatingDocumentInserter::Reset()
{
    m_nCount = 0;
}

} // namespace KelmarDoc
