// The one implementation of IParagraphDef.
#pragma once

#include <KelmarDef_DefinitionObjects.h>

#include <Holdwell_ComObj.h>
#include <vosk_ObjectWithID.h>

#include <vector>

namespace KelmarDef {

class ParagraphDef : public Holdwell::UnknownImplBase, public vosk::IObjectWithID, public IParagraphDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // Takes the field definition's tag ID as its ID; fails "pFieldDef != NULL".
    explicit ParagraphDef(FieldDef* fieldDef);
    // A paragraph that the field definition holds.
    static IParagraphDefPtr Create(bool threadSafe, FieldDef* fieldDef);

    // The field definition is going away: the paragraph keeps its ID and no pointer.
    void ForgetFieldDef_(const FieldDef* fieldDef)
    {
        if (m_pFieldDef == fieldDef)
            m_pFieldDef = nullptr;
    }
    void SetLocation(ParagraphLocationEnum location) { m_Location = location; }

    // vosk::IObjectWithID and IParagraphDef
    int CompareID(const LightString& id) const override;
    int CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const override;
    String GetID() const override { return m_ID; }
    int GetIDHashValue() const override { return m_ID.GetHashValue(); }
    int CompareID(const Holdwell::CoPtrC<IParagraphDef>& other) const override;
    int GetHashValue() const override { return m_ID.GetHashValue(); }
    bool ContainsFieldDef(const LightString& tagID) const override;
    bool RequiredViewContainsFieldDef(const LightString& tagID) const override;
    bool HasRequiredView() const override { return !m_pRequiredView.IsNull(); }
    String GetDisplayLabel(unsigned long lcid) const override;
    Holdwell::AutoPtrC<FieldDef> GetFieldDef() const override;
    String GetTagID() const override { return m_ID; }
    ParagraphLocationEnum GetLocation() const override { return m_Location; }
    Holdwell::AutoPtrC<View> GetRequiredView() const override { return m_pRequiredView; }
    vosk::IteratorT_<Holdwell::AutoPtr<View>> GetViews() const override;
    int GetViewCount() const override { return static_cast<int>(m_Views.size()); }
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    void AddView(Holdwell::AutoPtr<View> view) override;
    void SetRequiredView(Holdwell::AutoPtr<View> view) override;
    void RemoveRequiredView(Holdwell::AutoPtr<View> view) override;
    void RemoveView(Holdwell::AutoPtr<View> view) override;
    bool IsRequiredView(Holdwell::AutoPtr<View> view) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    FieldDef* m_pFieldDef; // not owned: the field definition holds the paragraph and clears this
    String m_ID;
    std::vector<Holdwell::AutoPtr<View>> m_Views; // one per view ID, in the order added
    Holdwell::AutoPtr<View> m_pRequiredView;
    ParagraphLocationEnum m_Location = CurrentLevel;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ParagraphDef, 0x1785C462, 0x4A67, 0x4A98, 0xB0, 0x26, 0xC7, 0x71, 0x19, 0xA5,
                     0x25, 0x9F);
