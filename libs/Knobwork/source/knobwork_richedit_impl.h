// The objects behind the rich edit's IRichTextControl: the rich-text control itself,
// which shares the rich edit's count and lives exactly as long as the rich edit, and
// the font and paragraph property objects, which count their own references and may
// outlive it.
//
// A property object points to the rich edit whose format it shows. Every such link
// is registered with that rich edit's rich-text control, which cuts it when the rich
// edit ends: the object then answers as one without owner (reads false, empty, the
// system's window-text colour, 0; changes ignored; read-only).
#pragma once

#include "knobwork_richedit.h"

#include <Holdwell_ComObj.h>
#include <vosk_HashTables.h>

#include <platform/richedit.h>

namespace Knobwork::RichEdit_Implementation {

class RichTextControl;

// The paragraph format's alignment values: PFA_LEFT, PFA_CENTER, PFA_RIGHT and
// PFA_JUSTIFY for the four alignments (0 for any other value), and back (anything
// unknown reads as left).
WORD ParagraphAlignment(TextAlignmentEnum alignment);
TextAlignmentEnum ParagraphAlignmentOf(WORD value);

// A property object's link to its rich edit.
class OwnerLink
{
public:
    RichEdit* GetOwner_() const { return m_pOwner; }

protected:
    explicit OwnerLink(RichEdit* owner);
    ~OwnerLink();
    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    // Moves the link to another rich edit (or none).
    void SetOwner_(RichEdit* owner);

private:
    friend class RichTextControl;
    RichEdit* m_pOwner = nullptr;
};

class FontPropertiesImpl : public Holdwell::UnknownImplBase,
                           public IFontAttributes,
                           public IFontProperties,
                           public OwnerLink
{
public:
    // Scope 0: the default character format; 1: the selection's.
    FontPropertiesImpl(RichEdit* owner, int scope);
    ~FontPropertiesImpl() override;

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool GetAttribute(FontAttributeEnum attr) override;
    FontAttributeSet GetAttributes() override;
    Paneler::Color GetColor() override;
    StringW GetName() override;
    FontScriptEnum GetScript() override;
    int GetSize() override;
    int GetVerticalOffset() override;
    bool IsReadOnly() override;
    void SetAttribute(FontAttributeEnum attr, bool on) override;
    void SetAttributes(FontAttributeSet attrs) override;
    void SetColor(Paneler::Color color) override;
    void SetName(const StringW& name) override;
    void SetScript(FontScriptEnum script) override;
    void SetSize(int points) override;
    void SetVerticalOffset(int twips) override;
    void ToggleAttribute(FontAttributeEnum attr) override;
    bool SupportsAttribute(FontAttributeEnum attr) override;

    int GetScope_() const { return m_nScope; }
    // Takes the other object's control and scope, then copies its format through
    // itself: colour, face, offset, size, attributes.
    void Assign_(FontPropertiesImpl& source);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Read(platform::CHARFORMAT2W& cf) const;
    void Write(platform::CHARFORMAT2W& cf) const;

    int m_nScope;
};

class ParagraphPropertiesImpl : public Holdwell::UnknownImplBase,
                                public IParagraphProperties,
                                public OwnerLink
{
public:
    explicit ParagraphPropertiesImpl(RichEdit* owner);
    ~ParagraphPropertiesImpl() override;

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    TextAlignmentEnum GetAlignment() override;
    int GetFirstIndent() override;
    int GetLeftIndent() override;
    int GetRightIndent() override;
    ParagraphNumberingEnum GetNumbering() override;
    bool IsReadOnly() override;
    int GetTabPosition(int index) override;
    int GetTabCount() override;
    void SetAlignment(TextAlignmentEnum alignment) override;
    void SetFirstIndent(int points) override;
    void SetLeftIndent(int points) override;
    void SetRightIndent(int points) override;
    void SetNumbering(ParagraphNumberingEnum numbering) override;
    void SetTabPosition(int index, int points) override;
    void SetTabCount(int count) override;
    bool SupportsNumbering(ParagraphNumberingEnum numbering) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void Read(platform::PARAFORMAT2& pf) const;
    void Write(platform::PARAFORMAT2& pf) const;
};

class RichTextControl final : public IRichTextControl
{
public:
    explicit RichTextControl(RichEdit* owner);
    virtual ~RichTextControl();
    RichTextControl(const RichTextControl&) = delete;
    RichTextControl& operator=(const RichTextControl&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    int GetBottomMargin() override { return 0; }
    Holdwell::CoPtr<IFontProperties> GetDefaultFontProperties() override;
    Holdwell::CoPtrC<IFontProperties> GetDefaultFontProperties() const override;
    int GetLeftMargin() override;
    Holdwell::CoPtr<IParagraphProperties> GetParagraphProperties() override;
    Holdwell::CoPtrC<IParagraphProperties> GetParagraphProperties() const override;
    int GetRightMargin() override;
    StringW GetRichText() override;
    Holdwell::CoPtr<IFontProperties> GetSelectionFontProperties() override;
    Holdwell::CoPtrC<IFontProperties> GetSelectionFontProperties() const override;
    int GetTopMargin() override { return 0; }
    void SetDefaultFontProperties(Holdwell::CoPtr<IFontProperties> properties) override;
    void SetBottomMargin(int) override {}
    void SetLeftMargin(int margin) override;
    void SetRightMargin(int margin) override;
    void SetTopMargin(int) override {}

    // Makes the three property objects; the rich edit calls it once it holds this
    // object, with which they register.
    void CreateProperties_();

    // The property objects (of any rich edit) that point to this one's owner.
    void Link_(OwnerLink* link) { m_Links.Add(link); }
    void Unlink_(OwnerLink* link) { m_Links.Remove(link); }

private:
    Holdwell::AggregatedUnknown m_Unknown;
    RichEdit* m_pOwner;
    vosk::HashTableT<OwnerLink*> m_Links; // before the objects: they register in it
    Holdwell::CoPtr<FontPropertiesImpl> m_pDefaultFormat;
    Holdwell::CoPtr<FontPropertiesImpl> m_pSelectionFormat;
    Holdwell::CoPtr<ParagraphPropertiesImpl> m_pParagraph;
};

} // namespace Knobwork::RichEdit_Implementation

PLATFORM_DEFINE_UUID(Knobwork::RichEdit_Implementation::FontPropertiesImpl, 0x6A3B9029, 0x333F, 0x4F5F, 0xAC,
                     0x23, 0x5E, 0xBE, 0x59, 0x4C, 0x72, 0x5E);
PLATFORM_DEFINE_UUID(Knobwork::RichEdit_Implementation::ParagraphPropertiesImpl, 0x17698BE3, 0xCDBD, 0x4A81,
                     0x92, 0xBA, 0xEE, 0x93, 0x43, 0xED, 0x9C, 0x56);
