// Index-term properties, the sources of generated terms and the index-term comparer.
#include <kelmardoc_indexterms_helpers.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexSection.h>
#include <vosk_HashTraits.h>

#include <cstdint>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_indexterms_helpers";

using String = Textura::StringT<char16_t>;

// The conversion keeps the 32 bits of a negative hash, -1 becoming 0xFFFFFFFF, so that the sum is
// carried out modulo 2^32.
std::uint32_t Unsigned(int hash)
{
    return static_cast<std::uint32_t>(hash);
}

} // namespace

// Unsigned addition: the sum of five non-negative string hashes overflows a signed
// 32-bit int, and the value wanted is that of wrapping addition.
int IndexTermContentHash(const String& indexDefID, const KelmarDef::DocKey& docKey, const String& location,
                         const String& value, const String& displayLabel, int adjacency)
{
    // The parts are added without weights, so their order leaves no trace: two terms whose value
    // and label are swapped hash alike. An equal hash is therefore only a hint, and a content
    // comparison has to tell such terms apart.
    std::uint32_t sum = Unsigned(indexDefID.GetHashValue());
    sum += Unsigned(docKey.GetText().GetHashValue());
    sum += Unsigned(location.GetHashValue());
    sum += Unsigned(value.GetHashValue());
    sum += Unsigned(vosk::HashTraits<unsigned int>::HashValue(static_cast<unsigned int>(adjacency)));
    sum += Unsigned(displayLabel.GetHashValue());
    // Clearing the top bit keeps the result in 0 to 0x7FFFFFFF; a sum of 0x80000005 gives 5.
    // PersistentIndexTerm relies on this, as it marks a hash not yet computed with -1.
    return static_cast<int>(sum & 0x7FFFFFFFu);
}

// ---- properties ---------------------------------------------------------------------------

IndexTermProperties* IndexTermProperties::Create(Holdwell::CoPtr<IIndexTermProperties>& holder)
{
    auto* object = new Holdwell::UnknownImplT<IndexTermProperties>;
    // The reference is kept by `holder`; the raw pointer returned beside it is for filling in the
    // members and carries no reference of its own.
    holder = Holdwell::CoPtr<IIndexTermProperties>(object);
    return object;
}

int IndexTermProperties::GetContentHashValue() const
{
    // Computed anew on each call, with the function a persistent term uses too, so that properties
    // and a term of the same content give the same hash.
    return IndexTermContentHash(m_IndexDefID, m_DocKey, m_TermLocation, m_TermValue, m_DisplayLabel,
                                m_TermAdjacency);
}

HRESULT IndexTermProperties::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexTermProperties>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- sources ------------------------------------------------------------------------------

IndexTermSource::IndexTermSource() = default;
IndexTermSource::~IndexTermSource() = default;

IndexTermSource* IndexTermSource::Create(IIndexTermSourcePtr& holder)
{
    auto* object = new Holdwell::UnknownImplT<IndexTermSource>;
    holder = IIndexTermSourcePtr(object);
    return object;
}

Holdwell::CoPtr<IIndexTermSource> IndexTermSource::CreateClone() const
{
    // `holder` keeps the clone alive while it is filled and is then handed out. The clone refers
    // to the same document, field, block and section; none of these is copied. A member added to
    // the class needs a line here and one in Clear_.
    IIndexTermSourcePtr holder;
    IndexTermSource* clone = Create(holder);
    clone->m_pDocument = m_pDocument;
    clone->m_pField = m_pField;
    clone->m_pBlock = m_pBlock;
    clone->m_pIndexSection = m_pIndexSection;
    clone->m_Kind = m_Kind;
    clone->m_TermAdjacency = m_TermAdjacency;
    clone->m_TermValue = m_TermValue;
    return holder;
}

Holdwell::AutoPtrC<Document> IndexTermSource::GetDocument() const
{
    return m_pDocument;
}

Holdwell::AutoPtrC<Field> IndexTermSource::GetField() const
{
    return m_pField;
}

Holdwell::AutoPtrC<KelmarDef::IndexSection> IndexTermSource::GetIndexSection() const
{
    return m_pIndexSection;
}

Holdwell::AutoPtrC<Block> IndexTermSource::GetTermBlock() const
{
    return m_pBlock;
}

// The field's own label (language 0: its definition set's); none for a field
// without definition.
String IndexTermSource::GetTagDisplayLabel(unsigned long language) const
{
    if (m_pField.IsNull() || m_pField->GetFieldDef().IsNull())
        return String();
    return m_pField->GetDisplayLabel(language);
}

String IndexTermSource::GetTagID() const
{
    return m_pField.IsNull() ? String() : m_pField->GetTagID();
}

String IndexTermSource::GetTermPath() const
{
    // A field's path wins. Without a field the path is that of the document's root block, whatever
    // block was set, so the document has to be set by then.
    if (!m_pField.IsNull())
        return m_pField->GetPathInBlock();
    return m_pDocument->GetRootBlock()->GetPath();
}

KelmarDef::FieldTypeEnum IndexTermSource::GetTermType() const
{
    // The index section decides the type only when there is no field, so one of the two must be
    // set before this is asked.
    if (!m_pField.IsNull())
        return m_pField->GetType();
    return m_pIndexSection->GetType();
}

bool IndexTermSource::IsReliable() const
{
    // Read from the document at each call, so the answer follows a later change of status. The
    // document must be set.
    const DocumentStatusEnum status = m_pDocument->GetDocumentStatus();
    return status == dsReviewed || status == dsPublished;
}

void IndexTermSource::SetDocument(const Holdwell::AutoPtrC<Document>& document)
{
    m_pDocument = document;
}

void IndexTermSource::SetField(const Holdwell::AutoPtrC<Field>& field)
{
    m_pField = field;
}

void IndexTermSource::SetBlock(const Holdwell::AutoPtrC<Block>& block)
{
    // Only the block is refused when null, and before the member changes, so an earlier block
    // stays in place. Clear_ empties the member directly because this setter would raise.
    if (block.IsNull())
        Faulter::ThrowAssertException("!m_pBlock.IsEmpty()", kFile, __LINE__);
    m_pBlock = block;
}

void IndexTermSource::SetIndexSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    m_pIndexSection = section;
}

void IndexTermSource::Clear_()
{
    m_pDocument = nullptr;
    m_pField = nullptr;
    m_pBlock = nullptr;
    m_pIndexSection = nullptr;
    m_Kind = itkAutomatic;
    m_TermAdjacency = 0;
    m_TermValue = String();
}

Holdwell::CoPtr<IIndexTermSource> IndexTermSource::Self()
{
    return Holdwell::CoPtr<IIndexTermSource>(this, true);
}

HRESULT IndexTermSource::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexTermSource>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- comparer -----------------------------------------------------------------------------

int IndexTermComparer::Compare(const IIndexTermPtrC& a, const IIndexTermPtrC& b) const
{
    int result = 0;
    // `a` does the comparing and `b` only supplies its text, so the order is the one that the
    // class of `a` implements.
    switch (m_CompareType) {
    case cmpByDisplayLabel:
        result = a->CompareDisplayLabel(b->GetDisplayLabel());
        break;
    case cmpByTermValue:
        result = a->CompareTermValue(b->GetTermValue());
        break;
    case cmpByTermLocation:
        result = a->CompareTermLocation(b->GetTermLocation());
        break;
    default:
        Faulter::ThrowAssertException("m_CompareType == cmpByTermLocation", kFile, __LINE__);
    }
    // Turning the sign reverses the order and leaves ties alone: -1 becomes 1, while 0 stays 0.
    return m_bDescending ? -result : result;
}

void IndexTermComparer::SetCompareType(IndexTermCompareTypeEnum compareType)
{
    // Choosing the current criterion again must not touch the direction. A different one starts
    // ascending: after a descending sort by label, changing to the value and back to the label
    // leaves the label ascending.
    if (compareType == m_CompareType)
        return;
    m_CompareType = compareType;
    m_bDescending = false;
}

} // namespace KelmarDoc
