#include "KelmarDef_ParagraphDef.h"

#include "support/KelmarDef_Assert.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_paragraphdef";

} // namespace

IParagraphDefPtr CreateParagraph(bool threadSafe, Holdwell::AutoPtr<FieldDef> fieldDef)
{
    return ParagraphDef::Create(threadSafe, fieldDef.Get());
}

ParagraphDef::ParagraphDef(FieldDef* fieldDef) : m_pFieldDef(fieldDef)
{
    KELMARDEF_ASSERT(fieldDef != nullptr, "pFieldDef != NULL");
    m_ID = fieldDef->GetTagID();
}

IParagraphDefPtr ParagraphDef::Create(bool, FieldDef* fieldDef)
{
    const Holdwell::CoPtr<ParagraphDef> paragraph(new Holdwell::UnknownImplT<ParagraphDef>(fieldDef));
    const IParagraphDefPtr result(static_cast<IParagraphDef*>(paragraph.Get()), true);
    fieldDef->SetParagraphDef(result);
    return result;
}

HRESULT ParagraphDef::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object) ||
        Holdwell::AnswerInterface<IParagraphDef>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<ParagraphDef>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int ParagraphDef::CompareID(const LightString& id) const
{
    return Private::OrdinalCompare(m_ID, id);
}

int ParagraphDef::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    KELMARDEF_ASSERT(!other.IsNull(), "!pObj.IsEmpty()");
    return Private::OrdinalCompare(m_ID, other->GetID());
}

int ParagraphDef::CompareID(const Holdwell::CoPtrC<IParagraphDef>& other) const
{
    KELMARDEF_ASSERT(!other.IsNull(), "!pObj.IsEmpty()");
    return Private::OrdinalCompare(m_ID, other->GetTagID());
}

bool ParagraphDef::ContainsFieldDef(const LightString& tagID) const
{
    KELMARDEF_ASSERT(tagID.Length() > 0, "!tagID.IsEmpty()");
    return std::any_of(m_Views.begin(), m_Views.end(),
                       [&](const Holdwell::AutoPtr<View>& view) { return view->ContainsFieldDef(tagID); });
}

bool ParagraphDef::RequiredViewContainsFieldDef(const LightString& tagID) const
{
    KELMARDEF_ASSERT(tagID.Length() > 0, "!tagID.IsEmpty()");
    return !m_pRequiredView.IsNull() && m_pRequiredView->ContainsFieldDef(tagID);
}

Textura::StringT<char16_t> ParagraphDef::GetDisplayLabel(unsigned long lcid) const
{
    return m_pFieldDef ? m_pFieldDef->GetDisplayLabel(lcid) : String();
}

Holdwell::AutoPtrC<FieldDef> ParagraphDef::GetFieldDef() const
{
    return m_pFieldDef ? Holdwell::AutoPtrC<FieldDef>(m_pFieldDef->Self()) : Holdwell::AutoPtrC<FieldDef>();
}

vosk::IteratorT_<Holdwell::AutoPtr<View>> ParagraphDef::GetViews() const
{
    return Private::Snapshot(m_Views);
}

void ParagraphDef::WriteXML(Markwell::XMLWriteStream& stream) const
{
    if (!m_pFieldDef)
        Faulter::ThrowException(
            u"The paragraph of field definition %s cannot be written: the field definition "
            u"no longer exists.",
            m_ID.SQuote());
    stream.BeginWriteElement(u"kx:Paragraph", false);
    stream.WriteAttribute(u"FieldDef", m_pFieldDef->GetTagID());
    if (m_Location != CurrentLevel)
        stream.WriteAttribute(u"Location", EnumToStringW(m_Location));
    for (const auto& view : m_Views) {
        KELMARDEF_ASSERT(!view.IsNull(), "!pView.IsEmpty()");
        stream.BeginWriteElement(u"kx:ViewRef", false);
        stream.WriteAttribute(u"Tag", view->GetID());
        if (view.Get() == m_pRequiredView.Get())
            stream.WriteAttribute(u"Required", true);
        stream.EndWriteElement(u"kx:ViewRef");
    }
    stream.EndWriteElement(u"kx:Paragraph");
}

void ParagraphDef::AddView(Holdwell::AutoPtr<View> view)
{
    KELMARDEF_ASSERT(!view.IsNull(), "!pView.IsEmpty()");
    const String id = view->GetID();
    if (std::none_of(m_Views.begin(), m_Views.end(), [&](const Holdwell::AutoPtr<View>& v) {
            return Private::OrdinalCompare(v->GetID(), id) == 0;
        }))
        m_Views.push_back(view);
}

void ParagraphDef::SetRequiredView(Holdwell::AutoPtr<View> view)
{
    AddView(view);
    m_pRequiredView = view;
}

void ParagraphDef::RemoveRequiredView(Holdwell::AutoPtr<View> view)
{
    RemoveView(view);
}

void ParagraphDef::RemoveView(Holdwell::AutoPtr<View> view)
{
    KELMARDEF_ASSERT(!view.IsNull(), "!pView.IsEmpty()");
    const String id = view->GetID();
    const auto it = std::find_if(m_Views.begin(), m_Views.end(), [&](const Holdwell::AutoPtr<View>& v) {
        return Private::OrdinalCompare(v->GetID(), id) == 0;
    });
    if (it != m_Views.end())
        m_Views.erase(it);
    m_pRequiredView = Holdwell::AutoPtr<View>();
}

bool ParagraphDef::IsRequiredView(Holdwell::AutoPtr<View> view) const
{
    return !m_pRequiredView.IsNull() && view.Get() == m_pRequiredView.Get();
}

} // namespace KelmarDef
