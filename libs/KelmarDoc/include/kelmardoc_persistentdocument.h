// A document that belongs to a session: the base of every back end's stored
// document. This is the part that blocks reach (its session and whether it was ever
// stored); saving, loading, pooling and key generation come with its own unit.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_session.h>

namespace KelmarDoc {

class PersistentDocument : public Document
{
public:
    explicit PersistentDocument(bool threadSafe);
    ~PersistentDocument() override;

    // Empty while the document is bound to no session.
    virtual SessionPtr GetSession() = 0;
    virtual SessionPtrC GetSession() const = 0;
    // True while the document has never been stored.
    virtual bool IsNew() const = 0;
};

using PersistentDocumentPtr = Holdwell::AutoPtr<PersistentDocument>;
using PersistentDocumentPtrC = Holdwell::AutoPtrC<PersistentDocument>;

} // namespace KelmarDoc
