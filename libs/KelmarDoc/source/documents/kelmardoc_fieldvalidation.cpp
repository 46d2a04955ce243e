// A field's input check and what it tells about editing: whether it is required and
// whether the session's user may edit it.
//
// Validate checks the field's own input, then its children in tree order; the first
// error ends the check. An error of the field's own check becomes a node error on
// the field: "Input error in field 'label'. " and the error's message.
#include <kelmardoc_field.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_evalcontextforexpr.h>

#include <Faulter_Errors.h>
#include <KelmarLtm_TimeRange.h>
#include <Textura_Resources.h>
#include <zunt_Functor.h>

#include <platform/resources.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

enum : unsigned
{
    IDS_ERROR_IN_FIELD = 1071,
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_ERROR_IN_FIELD, u"Eingabefehler im Feld %s. %s", u"Input error in field %s. %s"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// The field's own check run through the error guard: what it raises lands in `error`.
void GuardedValidate(Field& field, Faulter::ExceptionInfoPtr& error)
{
    struct Call final : zunt::IFunctor
    {
        void Invoke(void* parameter) const override { static_cast<Field*>(parameter)->Validate_(); }
    };
    const Call call;
    error = nullptr;
    Faulter::SafeExecute_(&call, &field, error);
}

} // namespace

void Field::Validate()
{
    if (m_pFieldDef.IsNull())
        return;
    // Only a time range has an input check of its own, and only a field with children
    // has more to check: a field with neither, as most are, is done before the guard
    // against checking itself again. An empty child list is left alone: walking it
    // would make the list of a leaf field, one allocation for every field of a
    // document saved the first time. The child array, which lists the same members,
    // answers for a leaf from the cache line of the definition: the tree's list lies
    // in a line of the field that a save reads nothing else of.
    const bool timeRange = m_pFieldDef->GetType() == KelmarDef::ttTimeRange;
    const FieldArray* members = ChildArray_();
    if (!timeRange && (!members || members->IsEmpty()))
        return;
    const auto& children = GetChildren();
    if (m_bIsValidating)
        return;
    m_bIsValidating = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } const clear{m_bIsValidating};
    if (timeRange) {
        const FieldPtr self = Self();
        Faulter::ExceptionInfoPtr error;
        GuardedValidate(*this, error);
        if (!error.IsNull()) {
            const Textura::StringT<char> format(Textura::_DbgLoadResStrFromModuleW(
                PLATFORM_THIS_MODULE(), IDS_ERROR_IN_FIELD, "IDS_ERROR_IN_FIELD", kFile, __LINE__));
            const Textura::StringT<char> label(
                m_pFieldDef->GetTag()->GetDisplayLabel(GetLanguage()).SQuote());
            const Textura::StringT<char> message(error->GetMessage(), error->GetMessageLength());
            ThrowNodeException(DocNodePtr(self), format.c_str(), label, message);
        }
    }
    if (children.IsEmpty())
        return;
    for (auto it = children.GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->Validate();
}

void Field::Validate_()
{
    if (m_pFieldDef.IsNull() || GetType() != KelmarDef::ttTimeRange)
        return;
    const String value = GetValue();
    if (value.IsEmpty())
        return;
    const Document* document = GetDocument_();
    if (!document)
        return;
    const DocumentSessionPtr session = document->GetDocumentSession_();
    if (session.IsNull() || !session->GetCheckTimeRanges_())
        return;
    const KelmarLtm::TimeRange range(value, GetLanguage());
    range.Validate();
}

bool Field::IsRequired() const
{
    const Holdwell::AutoPtrC<Block> block = GetBlock();
    if (block.IsNull() || m_pFieldDef.IsNull())
        return false;
    // An inherited group shows an ancestor's value: its members are never required.
    if (m_bIsHierarchical && GetParentField_())
        return false;
    // A definition without a condition is never required: no context for it.
    if (!m_pFieldDef->HasRequiredCondition())
        return false;
    const EvalContextPtr context(new EvalContext(block));
    context->SetField(Self());
    return m_pFieldDef->IsRequired(*context);
}

bool Field::IsEditingAllowed() const
{
    if (IsKeyField())
        return false;
    Holdwell::CoPtrC<KelmarDef::IUserInfoProvider> user;
    if (const Block* block = GetBlock_()) {
        const Document* document = block->GetDocument_();
        const DocumentSessionPtr session = document ? document->GetDocumentSession_() : DocumentSessionPtr();
        if (!session.IsNull())
            user = session->GetDocumentUserInfo_();
    }
    return m_pFieldDef->IsEditingAllowed(user);
}

} // namespace KelmarDoc
