// The rich-text interfaces that every rich-text editor of the system offers: the
// entry point IRichTextControl (from the control's QueryInterface), the character
// format of the selection or of the whole control (IFontProperties, whose objects
// also answer the attribute part alone, IFontAttributes) and the paragraph format of
// the selection (IParagraphProperties). The objects behind them hold no format of
// their own: reads ask the control, changes go to it at once.
//
// Units: sizes and indents in points, the vertical offset in twips, margins in
// pixels.
#pragma once

#include "knobwork_editbase.h"

#include <Holdwell_CoPtr.h>
#include <Paneler_Color.h>
#include <ZEPT_EnumSet.h>

#include <platform/com.h>

namespace Knobwork {

enum FontAttributeEnum : int
{
    fntBold = 0,
    fntItalic = 1,
    fntUnderline = 2,
    fntStrikeOut = 3,
    fntLink = 4,
};

enum FontScriptEnum : int
{
    fnsNone = 0, // on the base line
    fnsSubscript = 1,
    fnsSuperscript = 2,
};

enum ParagraphNumberingEnum : int
{
    pnsNone = 0,
    pnsNumber = 1, // numbered paragraphs
    pnsBullet = 2,
};

using FontAttributeSet = ZEPT::EnumSet<FontAttributeEnum>;

struct IFontAttributes : public IUnknown
{
    virtual bool GetAttribute(FontAttributeEnum attr) = 0;
    virtual FontAttributeSet GetAttributes() = 0;
    virtual bool IsReadOnly() = 0;
    virtual void SetAttribute(FontAttributeEnum attr, bool on) = 0;
    virtual void SetAttributes(FontAttributeSet attrs) = 0;
    virtual void ToggleAttribute(FontAttributeEnum attr) = 0;
    // Whether the object can show the attribute at all.
    virtual bool SupportsAttribute(FontAttributeEnum attr) = 0;

protected:
    ~IFontAttributes() = default;
};

// The second attribute interface of the field editors; the native rich edit does
// not answer it.
struct IFontAttributes2 : public IUnknown
{
protected:
    ~IFontAttributes2() = default;
};

struct IFontProperties : public IUnknown
{
    virtual bool GetAttribute(FontAttributeEnum attr) = 0;
    virtual FontAttributeSet GetAttributes() = 0;
    virtual Paneler::Color GetColor() = 0;
    virtual StringW GetName() = 0; // the face name
    virtual FontScriptEnum GetScript() = 0;
    virtual int GetSize() = 0;           // points
    virtual int GetVerticalOffset() = 0; // twips, positive above the base line
    virtual bool IsReadOnly() = 0;
    virtual void SetAttribute(FontAttributeEnum attr, bool on) = 0;
    virtual void SetAttributes(FontAttributeSet attrs) = 0;
    virtual void SetColor(Paneler::Color color) = 0;
    virtual void SetName(const StringW& name) = 0;
    virtual void SetScript(FontScriptEnum script) = 0;
    virtual void SetSize(int points) = 0;
    virtual void SetVerticalOffset(int twips) = 0;
    virtual void ToggleAttribute(FontAttributeEnum attr) = 0;

protected:
    ~IFontProperties() = default;
};

struct IParagraphProperties : public IUnknown
{
    virtual TextAlignmentEnum GetAlignment() = 0;
    virtual int GetFirstIndent() = 0; // points
    virtual int GetLeftIndent() = 0;  // points, of the later lines against the first
    virtual int GetRightIndent() = 0; // points
    virtual ParagraphNumberingEnum GetNumbering() = 0;
    virtual bool IsReadOnly() = 0;
    virtual int GetTabPosition(int index) = 0; // points
    virtual int GetTabCount() = 0;
    virtual void SetAlignment(TextAlignmentEnum alignment) = 0;
    virtual void SetFirstIndent(int points) = 0;
    virtual void SetLeftIndent(int points) = 0;
    virtual void SetRightIndent(int points) = 0;
    virtual void SetNumbering(ParagraphNumberingEnum numbering) = 0;
    virtual void SetTabPosition(int index, int points) = 0;
    virtual void SetTabCount(int count) = 0;
    virtual bool SupportsNumbering(ParagraphNumberingEnum numbering) = 0;

protected:
    ~IParagraphProperties() = default;
};

struct IRichTextControl : public IUnknown
{
    virtual int GetBottomMargin() = 0;
    virtual Holdwell::CoPtr<IFontProperties> GetDefaultFontProperties() = 0;
    virtual Holdwell::CoPtrC<IFontProperties> GetDefaultFontProperties() const = 0;
    virtual int GetLeftMargin() = 0; // pixels
    virtual Holdwell::CoPtr<IParagraphProperties> GetParagraphProperties() = 0;
    virtual Holdwell::CoPtrC<IParagraphProperties> GetParagraphProperties() const = 0;
    virtual int GetRightMargin() = 0; // pixels
    virtual StringW GetRichText() = 0;
    virtual Holdwell::CoPtr<IFontProperties> GetSelectionFontProperties() = 0;
    virtual Holdwell::CoPtrC<IFontProperties> GetSelectionFontProperties() const = 0;
    virtual int GetTopMargin() = 0;
    virtual void SetDefaultFontProperties(Holdwell::CoPtr<IFontProperties> properties) = 0;
    virtual void SetBottomMargin(int margin) = 0;
    virtual void SetLeftMargin(int margin) = 0;
    virtual void SetRightMargin(int margin) = 0;
    virtual void SetTopMargin(int margin) = 0;

protected:
    ~IRichTextControl() = default;
};

// The footnote references of a rich-text editor: links "file://an@" with a name of
// letters (alphabetic footnotes) and "file://fn@" with a number (numeric footnotes),
// inserted at the caret with the next free name or number and opened through the
// owner's IFootnotesUI.
struct IFootnotes : public IUnknown
{
    virtual bool CanEditAlphaFootnote() = 0;
    virtual bool CanEditNumericFootnote() = 0;
    virtual bool CanInsertAlphaFootnote() = 0;
    virtual bool CanInsertNumericFootnote() = 0;
    // A longer name is always the greater; names of one length compare as text.
    virtual int CompareAlphaFootnotes(const StringW& a, const StringW& b) = 0;
    virtual int CompareNumericFootnotes(int a, int b) = 0;
    // Opens the footnote under the caret, or inserts a new one where there is none.
    virtual void EditAlphaFootnote() = 0;
    virtual void EditNumericFootnote() = 0;
    virtual void InsertAlphaFootnote() = 0;
    virtual void InsertNumericFootnote() = 0;
    virtual bool HasAlphaFootnotes() = 0;
    virtual bool HasNumericFootnotes() = 0;

protected:
    ~IFootnotes() = default;
};

// What an owner offers a rich-text editor for its footnotes.
struct IFootnotesUI : public IUnknown
{
    virtual bool CanEditAlphaFootnote() = 0;
    virtual bool CanEditNumericFootnote() = 0;
    // The greatest name and number in use.
    virtual StringW GetLastAlphaFootnote() = 0;
    virtual int GetLastNumericFootnote() = 0;
    virtual void EditAlphaFootnote(const StringW& name) = 0;
    virtual void EditNumericFootnote(int number) = 0;
    // True while the owner's footnote editor is open (for the owners' own use).
    virtual bool IsEditingFootnote() = 0;
    virtual bool HasAlphaFootnotes() = 0;
    virtual bool HasNumericFootnotes() = 0;

protected:
    ~IFootnotesUI() = default;
};

// Offered every clicked link first; true means it was handled.
struct ILinkNavigator : public IUnknown
{
    virtual bool NavigateLink(const StringW& link) = 0;

protected:
    ~ILinkNavigator() = default;
};

// An empty pointer detaches the previous one.
struct IAcceptFootnotesUI : public IUnknown
{
    virtual void SetFootnotesUI(Holdwell::CoPtr<IFootnotesUI> ui) = 0;

protected:
    ~IAcceptFootnotesUI() = default;
};

struct IAcceptLinkNavigator : public IUnknown
{
    virtual void SetLinkNavigator(Holdwell::CoPtr<ILinkNavigator> navigator) = 0;

protected:
    ~IAcceptLinkNavigator() = default;
};

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::IRichTextControl, 0x55FEBCD3, 0x858F, 0x4089, 0x93, 0x54, 0x3A, 0x42, 0x1E,
                     0x8E, 0x5D, 0x4C);
PLATFORM_DEFINE_UUID(Knobwork::IFontProperties, 0x7DD7A061, 0x3AD1, 0x4746, 0xBD, 0x1A, 0xCA, 0xF2, 0x77,
                     0x70, 0xF6, 0x2F);
PLATFORM_DEFINE_UUID(Knobwork::IFontAttributes, 0xB0D53947, 0xEE9A, 0x4056, 0x8F, 0x1B, 0x24, 0x3A, 0xE3,
                     0x0E, 0x21, 0x43);
PLATFORM_DEFINE_UUID(Knobwork::IFontAttributes2, 0x20EC765D, 0xA4FD, 0x462F, 0xA0, 0x3E, 0x9A, 0x93, 0x34,
                     0x16, 0xEA, 0xD7);
PLATFORM_DEFINE_UUID(Knobwork::IParagraphProperties, 0x92FE7AF7, 0x0EE0, 0x4BCC, 0xAB, 0xE9, 0xE8, 0xC9, 0x97,
                     0x23, 0x7A, 0x74);
PLATFORM_DEFINE_UUID(Knobwork::IFootnotes, 0xACE4647F, 0xA0C9, 0x455E, 0xB4, 0xFD, 0x9D, 0xF8, 0x45, 0xC7,
                     0x44, 0x8C);
PLATFORM_DEFINE_UUID(Knobwork::IFootnotesUI, 0x5B21EC28, 0x8753, 0x4D31, 0x92, 0xE7, 0x67, 0xC2, 0x4D, 0x3F,
                     0x0E, 0xF6);
PLATFORM_DEFINE_UUID(Knobwork::ILinkNavigator, 0x30161022, 0x8AAC, 0x4B48, 0xA3, 0xD7, 0xFF, 0x71, 0x43, 0x0D,
                     0x48, 0x59);
PLATFORM_DEFINE_UUID(Knobwork::IAcceptFootnotesUI, 0x961A1FC5, 0xF5B2, 0x4035, 0x86, 0x72, 0x8A, 0x44, 0xE7,
                     0xAB, 0xBE, 0xC7);
PLATFORM_DEFINE_UUID(Knobwork::IAcceptLinkNavigator, 0x3DBDC3BF, 0xBC05, 0x4C30, 0xB3, 0xF6, 0x3F, 0xA9, 0x2A,
                     0x44, 0x05, 0xDF);
