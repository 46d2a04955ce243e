#include <kelmardoc_documentservice.h>

#include <kelmardoc_clock.h>

#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_documentservice";

// How long a cached lock record stays valid.
const Chronel::TimeSpan kLockInfoLifetime(10 * Chronel::TimeSpan::kTicksPerSecond);

} // namespace

// ---- lock records ---------------------------------------------------------------------

void DocumentLockInfo::Empty()
{
    *this = DocumentLockInfo();
}

bool DocumentLockInfo::IsExpired() const
{
    if (m_AssignDate.IsEmpty())
        return false;
    return GetCurrentDateTime() - m_AssignDate > kLockInfoLifetime;
}

// ---- the service ------------------------------------------------------------------------

DocumentService::LockDocumentPool::LockDocumentPool(DocumentService* service, const char* file, int line)
    : m_Lock(service->GetDocumentPoolMutex(), file, line)
{}

void DocumentService::RegisterDocumentClient(const DocKey&, DocumentClientType) const {}

void DocumentService::UnRegisterDocumentClient(const DocKey&) const {}

void DocumentService::ValidateDocument(PersistentDocumentPtr document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    document->Validate_();
}

} // namespace KelmarDoc
