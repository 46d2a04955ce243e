#include "kelmardoc_insertresources.h"
#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmlinsertreaderimplbase.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>

namespace KelmarDoc {

namespace {

const char kFile[] = "kelmardoc_xmlinsertreaderimplbase";

} // namespace

void XMLInsertReaderImplBase::SetTargetDocument(const DocumentPtr& document, const BlockPtr& block)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!m_pTargetDocument.IsEmpty()", kFile, __LINE__);
    m_pTargetDocument = document;
    m_pTargetBlock = block.IsNull() ? document->GetRootBlock() : block;
}

Holdwell::AutoPtr<Session> XMLInsertReaderImplBase::Session_() const
{
    if (!m_pSession.IsNull())
        return m_pSession;
    auto* persistent = m_pTargetDocument.IsNull() ? nullptr : m_pTargetDocument->AsPersistentDocument();
    return persistent ? persistent->GetSession() : Holdwell::AutoPtr<Session>();
}

Holdwell::CoPtr<IKeyGenerator> XMLInsertReaderImplBase::KeyGenerator_() const
{
    const Holdwell::AutoPtr<Session> session = Session_();
    if (session.IsNull() || !session->SupportsService<IKeyGenerator>())
        return Holdwell::CoPtr<IKeyGenerator>();
    return session->GetService<IKeyGenerator>();
}

BlockPtr XMLInsertReaderImplBase::BeginWork_()
{
    if (m_pTargetBlock.IsNull())
        Faulter::ThrowAssertException("!m_pTargetBlock.IsEmpty()", kFile, __LINE__);
    m_pWorkDocument = m_pTargetDocument->CreateClone();
    if (m_pWorkDocument.IsNull())
        Holdwell::ThrowError_NullData_("KelmarDoc::Document (clone of the target)", kFile, __LINE__);
    BlockPtr copy;
    if (m_pTargetBlock->GetDocument_() != m_pTargetDocument.Get() ||
        !m_pWorkDocument->FindBlockByKey(m_pTargetBlock->GetKey(), copy))
        Faulter::ThrowException(u"Invalid target block.\r\nBlock with key=%s not found in document.",
                                m_pTargetBlock->GetKey().GetText());
    return copy;
}

void XMLInsertReaderImplBase::CheckTag_(const String& tagID) const
{
    if (m_pDefinitionSet.IsNull())
        Holdwell::ThrowError_NullData_("KelmarDef::IDefinitionSet", kFile, __LINE__);
    Holdwell::CoPtr<KelmarDef::ITag> tag;
    if (!const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get())->FindTag(tagID, tag))
        ErrInvalidTag(tagID);
}

void XMLInsertReaderImplBase::ErrForeignElement_(const XMLView& qName, const XMLView& expected,
                                                 const String& open) const
{
    if (open.IsEmpty())
        KELMARDOC_INSERT_ERROR(Private::IDS_FRAGMENT_ROOT_EXPECTED, String(qName).SQuote(),
                               String(expected).SQuote());
    Markwell::ErrElementNotClosed(open);
}

void XMLInsertReaderImplBase::LockDocumentBroadcasts(const DocumentPtr& document)
{
    Private::LockReaderBroadcasts(m_pLockedDocument, document, kFile, __LINE__);
}

void XMLInsertReaderImplBase::UnlockDocumentBroadcasts()
{
    UnlockDocumentBroadcasts_(false);
}

void XMLInsertReaderImplBase::UnlockDocumentBroadcasts_(bool cancel)
{
    Private::UnlockReaderBroadcasts(m_pLockedDocument, cancel);
}

void XMLInsertReaderImplBase::ResetShared_()
{
    XMLReaderImplBase::Reset();
    UnlockDocumentBroadcasts();
    EmptyBlockPersistentAttributes();
}

void XMLInsertReaderImplBase::ErrBlockMustHaveKeyField(const String& blockType, const String& keyTag) const
{
    Private::ErrXMLBlockMustHaveKeyField(blockType, keyTag);
}

void XMLInsertReaderImplBase::ErrDocumentMustHaveKeyField(const String& keyTag) const
{
    Private::ErrXMLDocumentMustHaveKeyField(keyTag);
}

void XMLInsertReaderImplBase::ErrDocumentMustHaveRootBlock() const
{
    Private::ErrXMLDocumentMustHaveRootBlock();
}

void XMLInsertReaderImplBase::ErrInvalidBlockDef(const String& id) const
{
    KELMARDOC_INSERT_ERROR(Private::IDS_BLOCK_TYPE_NOT_DEFINED, id.SQuote());
}

void XMLInsertReaderImplBase::ErrInvalidBlockDefLevel(const String&, int level, int expectedLevel) const
{
    Private::ErrXMLInvalidBlockDefLevel(level, expectedLevel);
}

void XMLInsertReaderImplBase::ErrInvalidTag(const String& id) const
{
    Private::ErrXMLInvalidTag(id);
}

} // namespace KelmarDoc
