#include "kelmardoc_insertresources.h"
#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_documentservice.h>
#include <kelmardoc_xmlfieldinsertreaderimpl.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>

namespace KelmarDoc {

namespace {

using Markwell::XMLView;
using String = Textura::StringT<char16_t>;
using namespace Private;

const char kFile[] = "kelmardoc_xmlfieldinsertreaderimpl";

// The text of a field path before its first "/" (after a leading one): the key of
// the block that held the field.
String BlockKeyOfPath(const String& path)
{
    const char16_t* text = path.c_str();
    int start = 0;
    if (path.Length() > 0 && text[0] == u'/')
        start = 1;
    int end = start;
    while (end < path.Length() && text[end] != u'/')
        ++end;
    return String(Textura::LightStringT<char16_t>(text + start, end - start));
}

} // namespace

XMLFieldInsertReaderImpl::XMLFieldInsertReaderImpl(Markwell::XMLReaderWrapper* reader)
    : XMLInsertReaderImplBase(reader)
{
    RegisterStartElementHandler(
        String(kXMLField),
        [this](XMLReaderImplBase*, const Markwell::XMLAttributesPtr& a) { StartField_(a); });
    RegisterEndElementHandler(String(kXMLField), [this](XMLReaderImplBase*) { EndField_(); });
}

XMLFieldInsertReaderImpl::~XMLFieldInsertReaderImpl()
{
    try {
        Reset();
    } catch (...) {
    }
}

// ---- configuration -----------------------------------------------------------------------

void XMLFieldInsertReaderImpl::SetTargetDocument(const DocumentPtr& document, const BlockPtr& block)
{
    XMLInsertReaderImplBase::SetTargetDocument(document, block);
    if (m_pTargetBlock.IsNull())
        Faulter::ThrowAssertException("!m_pTargetBlock.IsEmpty()", kFile, __LINE__);
}

void XMLFieldInsertReaderImpl::SetSourceDocument(const KelmarDef::DocKey& docKey, const String& fieldPath)
{
    m_SourceDocKey = docKey;
    m_SourceFieldPath = fieldPath;
}

bool XMLFieldInsertReaderImpl::GetEffectiveCut() const
{
    return !m_SourceDocKey.IsEmpty() && !m_SourceFieldPath.IsEmpty() && !m_pSession.IsNull();
}

bool XMLFieldInsertReaderImpl::IsOwnBlock_() const
{
    // The document key counts too: a block of another document may bear the same key.
    return !m_SourceFieldPath.IsEmpty() &&
           SameXMLName(BlockKeyOfPath(m_SourceFieldPath), m_pTargetBlock->GetKey().GetText()) &&
           SameXMLName(m_SourceDocKey.GetText(), m_pTargetDocument->GetKey().GetText());
}

// ---- events and reset ------------------------------------------------------------------

void XMLFieldInsertReaderImpl::Reset()
{
    m_TokenStack.clear();
    ResetShared_();
}

void XMLFieldInsertReaderImpl::DoGotField(const FieldPtr& field)
{
    if (!OnGotField.IsEmpty())
        OnGotField(this, field);
}

// ---- errors ------------------------------------------------------------------------------

void XMLFieldInsertReaderImpl::WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID)
{
    Faulter::ThrowException(u"%s", FieldDefNotFoundInSegmentText(segmentID, tagID));
}

void XMLFieldInsertReaderImpl::WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID)
{
    Faulter::ThrowException(u"%s", FieldDefNotFoundInFieldDefText(parentTagID, tagID));
}

// ---- elements ----------------------------------------------------------------------------

void XMLFieldInsertReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                              Markwell::XMLAttributesPtr)
{
    if (m_TokenStack.empty())
        KELMARDOC_INSERT_ERROR(IDS_FRAGMENT_ROOT_EXPECTED, String(qName).SQuote(),
                               String(kXMLField).SQuote());
    Markwell::ErrElementNotClosed(m_TokenStack.back().name);
}

void XMLFieldInsertReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_TokenStack.empty())
        Markwell::ErrElementNotOpen(qName);
    Markwell::ErrElementNotClosed(m_TokenStack.back().name);
}

void XMLFieldInsertReaderImpl::StartField_(const Markwell::XMLAttributesPtr& attributes)
{
    m_TokenStack.push_back(Token{String(kXMLField), {}});
    BlockPtr parentBlock;
    FieldPtr parentField;
    if (m_TokenStack.size() == 1) {
        if (!m_pFinishedField.IsNull())
            KELMARDOC_INSERT_ERROR(IDS_FRAGMENT_HOLDS_SEVERAL_ROOTS, String(kXMLField).SQuote());
        parentBlock = BeginWork_();
    } else {
        parentField = m_TokenStack[m_TokenStack.size() - 2].field;
    }
    if (parentBlock.IsNull() && parentField.IsNull())
        Faulter::ThrowAssertException("!pParentBlock.IsEmpty() || !pParentField.IsEmpty()", kFile, __LINE__);

    const XMLFieldAttributes read(attributes);
    const String type(read.type);
    CheckTag_(type);

    FieldPtr field;
    if (!parentBlock.IsNull()) {
        if (SameXMLName(parentBlock->GetKeyFieldTagID(), type))
            KELMARDOC_INSERT_ERROR(IDS_ERR_CANNOT_PASTE_KEY_FIELD, type.SQuote(),
                                   parentBlock->GetKey().GetText().SQuote());
        const Holdwell::CoPtrC<KelmarDef::ISegment> segment = parentBlock->GetSegment();
        auto* editable = const_cast<KelmarDef::ISegment*>(segment.Get());
        KelmarDef::FieldDefPtr fieldDef;
        if (editable && editable->FindRootFieldDef(type, fieldDef)) {
            if (fieldDef->IsRepeated() || !parentBlock->FindChildField(type, field, false))
                field = parentBlock->CreateChildField(KelmarDef::FieldDefPtrC(fieldDef), String());
        } else if (editable && editable->FindFieldDef(type, fieldDef) && fieldDef->GetParent_()) {
            const FieldPtr group = parentBlock->CreateChildField(fieldDef->GetParent_()->Self(), String());
            if (!group->FindChildField(type, field, false))
                field = group->CreateChildField(KelmarDef::FieldDefPtrC(fieldDef), String());
        } else {
            WarnFieldDefNotFoundInSegment(parentBlock->GetSegmentID(), type);
        }
    } else {
        KelmarDef::FieldDefPtrC childDef;
        if (parentField->GetFieldDef().IsNull() ||
            !parentField->GetFieldDef()->FindChildFieldDef(type, childDef))
            WarnFieldDefNotFoundInFieldDef(parentField->GetTagID(), type);
        if (!parentField->FindChildField(type, field, false))
            field = parentField->CreateChildField(childDef, String());
    }
    m_TokenStack.back().field = field;
    read.ApplyTo(field);
}

void XMLFieldInsertReaderImpl::EndField_()
{
    if (m_TokenStack.empty())
        Markwell::ErrElementNotOpen(kXMLField);
    const FieldPtr field = m_TokenStack.back().field;
    m_TokenStack.pop_back();
    if (m_TokenStack.empty()) {
        m_pFinishedField = field;
        m_nCompletionStatus = 1;
    }
}

// ---- placement ---------------------------------------------------------------------------

void XMLFieldInsertReaderImpl::FinishRead(bool succeeded)
{
    const FieldPtr field = m_pFinishedField;
    m_pFinishedField.Reset();
    try {
        if (succeeded && !field.IsNull())
            Place_(field);
    } catch (...) {
        m_pWorkDocument.Reset();
        throw;
    }
    m_pWorkDocument.Reset();
}

void XMLFieldInsertReaderImpl::Place_(const FieldPtr& field)
{
    if (m_pTargetBlock.IsNull())
        Faulter::ThrowAssertException("!m_pTargetBlock.IsEmpty()", kFile, __LINE__);
    const String tag = field->GetTagID();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = m_pTargetBlock->GetSegment();
    KelmarDef::FieldDefPtr rootDef;
    const bool atRoot =
        !segment.IsNull() && const_cast<KelmarDef::ISegment*>(segment.Get())->FindRootFieldDef(tag, rootDef);
    // The source leaves only once what was pasted stands in the target.
    bool reached = false;
    if (field->IsRepeated()) {
        // A member of a group cannot stand in the block on its own.
        if (!atRoot)
            Faulter::ThrowException(
                u"Could not insert child field in block, because block's segment %s does not "
                u"contain root field definition with TagID=%s",
                m_pTargetBlock->GetSegmentID().SQuote(), tag.SQuote());
        m_pTargetBlock->AddField(field);
        DoGotField(field);
        reached = true;
    } else if (!IsOwnBlock_()) {
        FieldPtr existing;
        bool replace = true;
        if (m_pTargetBlock->FindChildField(tag, existing, false) && !existing->IsEmpty() &&
            !OnReplaceFieldValue.IsEmpty())
            OnReplaceFieldValue(this, field, existing->GetValue(), replace);
        FieldPtr written;
        if (replace && atRoot && m_pTargetBlock->FindChildField(tag, written, true) && !written.IsNull()) {
            written->SetValue(field->GetValue());
            DoGotField(written);
            // Of a group only its own value is written: its members stay in the source.
            const Holdwell::AutoPtrC<KelmarDef::FieldDef> def = field->GetFieldDef();
            reached = def.IsNull() || def->GetChildFieldDefsCount() == 0;
        }
    }
    if (reached && GetEffectiveCut())
        m_pSession->GetDocumentService()->CutFieldFromDocument(m_SourceDocKey, m_SourceFieldPath, false);
}

} // namespace KelmarDoc
