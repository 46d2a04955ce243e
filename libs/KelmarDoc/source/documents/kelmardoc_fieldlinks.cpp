// Master and dependent fields, and the field's answers about references.
//
// Propagation ends by itself: a dependent changes only while it holds its master's
// old value, SetValue announces and passes on nothing for an unchanged value, and the
// definitions' masters never form a cycle.
#include <kelmardoc_field.h>

#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>

#include <Faulter_Errors.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <Textura_Compare.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;

// The block's child field of the definition's tag (first repetition, never made).
FieldPtr ChildOfBlock(Block* block, const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef)
{
    FieldPtr field;
    if (block && !fieldDef.IsNull())
        block->FindChildField(Textura::LightStringT<char16_t>(fieldDef->GetTagID()), field, false);
    return field;
}

// Calls `visit` with each dependent field the block holds, in the order of the
// definition's dependents. Only a child field of a block has dependents: a group's
// member takes no part, whatever its definition says.
template <class Visit>
void ForEachDependent(const Field& field, Visit visit)
{
    Block* block = field.GetParentBlock_();
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    if (!block || !fieldDef)
        return;
    // A copy taken under the definition's lock, as a visit may change values; most
    // definitions have no dependents, and an empty copy allocates nothing.
    vosk::ArrayT<KelmarDef::FieldDef::Ptr> dependents;
    vosk::ArrayInserterT<KelmarDef::FieldDef::Ptr> inserter(&dependents);
    fieldDef->GetDependentFieldDefs(inserter);
    for (int i = 0; i < dependents.Count(); ++i) {
        const FieldPtr dependent = ChildOfBlock(block, dependents[i]);
        if (!dependent.IsNull())
            visit(*dependent);
    }
}

} // namespace

bool Private::HasLinkedFieldDefs(const KelmarDef::FieldDef& fieldDef)
{
    if (!fieldDef.GetMasterFieldDef().IsNull())
        return true;
    vosk::ArrayT<KelmarDef::FieldDef::Ptr> dependents;
    vosk::ArrayInserterT<KelmarDef::FieldDef::Ptr> inserter(&dependents);
    fieldDef.GetDependentFieldDefs(inserter);
    return !dependents.IsEmpty();
}

// ---- master and dependents ------------------------------------------------------------------

FieldPtr Field::GetMasterField()
{
    if (m_pFieldDef.IsNull())
        return FieldPtr();
    return ChildOfBlock(GetParentBlock_(), m_pFieldDef->GetMasterFieldDef());
}

FieldPtr Field::GetMasterField() const
{
    return const_cast<Field*>(this)->GetMasterField();
}

void Field::SetLinkState(LinkState state)
{
    if (state != lsLinked) {
        m_LinkState = lsNotLinked;
        return;
    }
    m_LinkState = lsLinked;
    const FieldPtr master = GetMasterField();
    if (!master.IsNull())
        SetValue(master->GetValue());
}

void Field::UpdateLink(const String& value)
{
    const FieldPtr master = GetMasterField();
    if (master.IsNull())
        return;
    const String masterValue = master->GetValue();
    if (Textura::StrCompare(masterValue.c_str(), masterValue.Length(), value.c_str(), value.Length()) == 0)
        m_LinkState = lsLinked;
}

void Field::UpdateDependentFields(const String& oldValue, const String& newValue)
{
    ForEachDependent(*this, [&](Field& dependent) {
        if (dependent.CompareValue(oldValue) != 0)
            return;
        dependent.SetValue(newValue);
        dependent.m_LinkState = lsLinked;
    });
}

void Field::ApplyLinkStateForDependentFields(LinkState state)
{
    const String value = GetValue();
    ForEachDependent(*this, [&](Field& dependent) {
        if (state != lsLinked) {
            dependent.m_LinkState = lsNotLinked;
            return;
        }
        if (dependent.CompareValue(value) == 0)
            return;
        dependent.SetValue(value);
        dependent.m_LinkState = lsLinked;
    });
}

// ---- references -----------------------------------------------------------------------------

bool Field::IsReferenceKey() const
{
    // The definition's own test needs its segment.
    return !m_pFieldDef.IsNull() && m_pFieldDef->GetSegmentImpl_() != nullptr &&
           m_pFieldDef->IsReferenceKey();
}

Holdwell::AutoPtrC<KelmarDef::Reference> Field::GetKeyReference() const
{
    Holdwell::AutoPtrC<KelmarDef::Reference> reference;
    if (IsReferenceKey())
        m_pFieldDef->GetSegment()->FindReference(m_pFieldDef->GetTagPath(), reference);
    return reference;
}

bool Field::IsPrimaryRefField() const
{
    return !m_pFieldDef.IsNull() && m_pFieldDef->IsPrimaryRefField();
}

bool Field::FindReferenceKeyField(FieldPtr& out)
{
    out.Reset();
    if (!IsReference())
        Faulter::ThrowAssertException("IsReference()", kFile, __LINE__);
    return false;
}

bool Field::FindReferenceKeyField(FieldPtrC& out) const
{
    out.Reset();
    if (!IsReference())
        Faulter::ThrowAssertException("IsReference()", kFile, __LINE__);
    return false;
}

String Field::GetReferenceValue() const
{
    if (!IsReferenceKey() && !GetFieldDef()->IsPrimaryRefField())
        Faulter::ThrowAssertException("IsReferenceKey() || GetFieldDef()->IsPrimaryRefField()", kFile,
                                      __LINE__);
    if (IsKeyField())
        return GetParentBlock_()->GetKey().GetText();
    return GetValue();
}

Textura::StringT<char> Field::GetReferenceValueA() const
{
    return Textura::StringT<char>(GetReferenceValue());
}

Field::RealizeReferenceLock::RealizeReferenceLock(const FieldPtr& field)
    : m_pCount(&field->m_RealizeReferenceCount)
{
    ++*m_pCount;
}

Field::RealizeReferenceLock::~RealizeReferenceLock()
{
    --*m_pCount;
}

} // namespace KelmarDoc
