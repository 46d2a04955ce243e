/*
 * Translates font, paragraph and margin settings into Win32 rich edit messages and back. The
 * property objects keep no format of their own: a getter asks the window for its current format,
 * and a setter sends a zeroed structure whose mask names the fields to change. Both kinds reach
 * the window through an owner link, which registers itself with the owner's rich-text control.
 * That control must therefore exist before a property object is made for the owner, and its
 * destructor clears the registered links. Sizes and indents are points outside and twips in the
 * messages, while vertical offsets stay in twips.
 */
#include "knobwork_richedit_impl.h"

#include <Faulter_Errors.h>

#include <platform/gdi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace Knobwork::RichEdit_Implementation {

namespace p = platform;

namespace {

constexpr const char* kModule = "source\\knobwork_richedit_impl";
constexpr int kGetAttributeLine = 171;
constexpr int kSetAttributeLine = 242;
constexpr int kSetScriptLine = 442;
constexpr int kSetNumberingLine = 647;

constexpr int kTwipsPerPoint = 20;
constexpr int kScriptOffset = 30;      // twips above or below the base line
constexpr int kScriptShrink = 2;       // points taken from base-line text entering a script
constexpr int kScriptSmallestSize = 4; // points; text this small keeps its size
constexpr int kBulletIndent = 10;      // points of left indent that bullets get

struct AttributeBit
{
    FontAttributeEnum attr;
    DWORD bit;
};
// One bit serves both as effect and as mask, because the CFE_ and CFM_ values of these five
// attributes are equal; SetAttribute relies on that. An attribute added here must also go into
// kAttributeMask, or SetAttributes could not change it.
constexpr AttributeBit kAttributeBits[] = {{fntBold, p::CFE_BOLD},
                                           {fntItalic, p::CFE_ITALIC},
                                           {fntUnderline, p::CFE_UNDERLINE},
                                           {fntStrikeOut, p::CFE_STRIKEOUT},
                                           {fntLink, p::CFE_LINK}};
constexpr DWORD kAttributeMask =
    p::CFM_BOLD | p::CFM_ITALIC | p::CFM_UNDERLINE | p::CFM_STRIKEOUT | p::CFM_LINK; // 0x2F

// The effect bit of an attribute; 0 for a value outside the five.
DWORD EffectBit(FontAttributeEnum attr)
{
    for (const AttributeBit& a : kAttributeBits) {
        if (a.attr == attr)
            return a.bit;
    }
    return 0;
}

// Uses the 0 that EffectBit returns for an unknown value as the sign of a bad argument. The check
// comes before the owner test in its callers, so a bad attribute is reported even by an object
// without owner.
void CheckAttribute(FontAttributeEnum attr, int line)
{
    if (EffectBit(attr) == 0)
        Faulter::ThrowAssertException("attr == fntLink", kModule, line);
}

Paneler::Color WindowTextColor()
{
    return Paneler::Color(p::GetSysColor(p::COLOR_WINDOWTEXT));
}

// The zeroed mask means that a write changes nothing until the caller names a field in dwMask. The
// control tells the versions of the structure apart by cbSize, so it has to be set before the
// message is sent.
p::CHARFORMAT2W EmptyCharFormat()
{
    p::CHARFORMAT2W cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    return cf;
}

// Works like EmptyCharFormat. The zeroes also serve as the answer when Read has no owner to ask:
// the getters then return left alignment, no numbering, 0 indents and 0 tabs.
p::PARAFORMAT2 EmptyParaFormat()
{
    p::PARAFORMAT2 pf;
    std::memset(&pf, 0, sizeof pf);
    pf.cbSize = sizeof pf;
    return pf;
}

} // namespace

WORD ParagraphAlignment(TextAlignmentEnum alignment)
{
    switch (alignment) {
    case talLeftJustify:
        return p::PFA_LEFT;
    case talCenter:
        return p::PFA_CENTER;
    case talRightJustify:
        return p::PFA_RIGHT;
    case talJustify:
        return p::PFA_JUSTIFY;
    }
    return 0;
}

TextAlignmentEnum ParagraphAlignmentOf(WORD value)
{
    switch (value) {
    case p::PFA_CENTER:
        return talCenter;
    case p::PFA_RIGHT:
        return talRightJustify;
    case p::PFA_JUSTIFY:
        return talJustify;
    default:
        return talLeftJustify;
    }
}

// --- the links to the owner ---

OwnerLink::OwnerLink(RichEdit* owner)
{
    // Goes through SetOwner_ so that the link is registered as well as stored; m_pOwner is still
    // null here, so there is nothing to unregister.
    SetOwner_(owner);
}

OwnerLink::~OwnerLink()
{
    // Takes the link out of the control's table, which would otherwise keep a pointer to a
    // destroyed object and write through it when the control ends.
    SetOwner_(nullptr);
}

// Keeps the table and the pointer in step: a link is in the table of the control whose owner it
// points to, and in none while the pointer is null. The old control must be told before m_pOwner
// changes, as it is reached through that pointer.
void OwnerLink::SetOwner_(RichEdit* owner)
{
    if (m_pOwner == owner)
        return;
    if (m_pOwner)
        m_pOwner->GetRichTextControl_()->Unlink_(this);
    m_pOwner = owner;
    if (m_pOwner)
        m_pOwner->GetRichTextControl_()->Link_(this);
}

// --- FontPropertiesImpl ---

FontPropertiesImpl::FontPropertiesImpl(RichEdit* owner, int scope) : OwnerLink(owner), m_nScope(scope) {}

FontPropertiesImpl::~FontPropertiesImpl() = default;

HRESULT FontPropertiesImpl::QueryInterface_(REFIID iid, void** object)
{
    // The implementation class answers to its own id too, which lets SetDefaultFontProperties get
    // from an interface pointer back to the object behind it.
    if (Holdwell::AnswerInterface<IFontAttributes>(iid, this, object) ||
        Holdwell::AnswerInterface<IFontProperties>(iid, this, object) ||
        Holdwell::AnswerInterface<FontPropertiesImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Has no owner test of its own, so callers must check GetOwner_() first. Scope 1 addresses the
// selection; other values address the default format.
void FontPropertiesImpl::Read(p::CHARFORMAT2W& cf) const
{
    GetOwner_()->SendMessageA(p::EM_GETCHARFORMAT, m_nScope == 1 ? p::SCF_SELECTION : p::SCF_DEFAULT,
                              reinterpret_cast<p::LPARAM>(&cf));
}

void FontPropertiesImpl::Write(p::CHARFORMAT2W& cf) const
{
    GetOwner_()->SendMessageA(p::EM_SETCHARFORMAT, m_nScope == 1 ? p::SCF_SELECTION : p::SCF_DEFAULT,
                              reinterpret_cast<p::LPARAM>(&cf));
}

// Reads the format afresh and tests one effect bit; without an owner the answer is false.
bool FontPropertiesImpl::GetAttribute(FontAttributeEnum attr)
{
    CheckAttribute(attr, kGetAttributeLine);
    if (!GetOwner_())
        return false;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    return (cf.dwEffects & EffectBit(attr)) != 0;
}

FontAttributeSet FontPropertiesImpl::GetAttributes()
{
    FontAttributeSet set;
    if (!GetOwner_())
        return set;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    for (const AttributeBit& a : kAttributeBits) {
        if (cf.dwEffects & a.bit)
            set.Add(a.attr);
    }
    return set;
}

Paneler::Color FontPropertiesImpl::GetColor()
{
    if (!GetOwner_())
        return WindowTextColor();
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    // With the automatic colour in effect crTextColor does not hold the colour shown, so the
    // system's current text colour is returned instead.
    if (cf.dwEffects & p::CFE_AUTOCOLOR)
        return WindowTextColor();
    return Paneler::Color(cf.crTextColor);
}

StringW FontPropertiesImpl::GetName()
{
    if (!GetOwner_())
        return StringW();
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    // The search stops at the end of the array, so a face name that filled it without a terminator
    // would still be read within bounds.
    const auto* end = std::find(std::begin(cf.szFaceName), std::end(cf.szFaceName), u'\0');
    return StringW(cf.szFaceName, int(end - cf.szFaceName));
}

// Derives the script from the sign of the offset alone. An offset of 5 twips reads as superscript
// just like the 30 that SetScript writes, and an object without owner reads as fnsNone.
FontScriptEnum FontPropertiesImpl::GetScript()
{
    const int offset = GetVerticalOffset();
    if (offset < 0)
        return fnsSubscript;
    if (offset > 0)
        return fnsSuperscript;
    return fnsNone;
}

int FontPropertiesImpl::GetSize()
{
    if (!GetOwner_())
        return 0;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    // Integer division drops fractions of a point: 250 twips, which is 12.5 points, reads as 12.
    return int(cf.yHeight) / kTwipsPerPoint;
}

int FontPropertiesImpl::GetVerticalOffset()
{
    if (!GetOwner_())
        return 0;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    Read(cf);
    return int(cf.yOffset);
}

// Without an owner there is nothing to change, so the object reports itself read-only.
bool FontPropertiesImpl::IsReadOnly()
{
    return !GetOwner_() || GetOwner_()->GetReadOnly();
}

void FontPropertiesImpl::SetAttribute(FontAttributeEnum attr, bool on)
{
    CheckAttribute(attr, kSetAttributeLine);
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    // The mask limits the write to this one attribute, and the other four keep their state.
    // Switching off needs the mask bit set with the effect bit clear.
    cf.dwMask = EffectBit(attr);
    cf.dwEffects = on ? EffectBit(attr) : 0;
    Write(cf);
}

void FontPropertiesImpl::SetAttributes(FontAttributeSet attrs)
{
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    // The mask names all five attributes, so those missing from the set are switched off rather
    // than left as they were.
    cf.dwMask = kAttributeMask;
    for (const AttributeBit& a : kAttributeBits) {
        if (attrs.Contains(a.attr))
            cf.dwEffects |= a.bit;
    }
    Write(cf);
}

void FontPropertiesImpl::SetColor(Paneler::Color color)
{
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    // CFM_COLOR covers both crTextColor and the automatic flag. An explicit colour leaves
    // dwEffects at 0, which also ends an earlier automatic colour.
    cf.dwMask = p::CFM_COLOR;
    // The system's own text colour is kept as "automatic", so the text follows a
    // later change of it.
    if (color.ToRGB() == p::GetSysColor(p::COLOR_WINDOWTEXT))
        cf.dwEffects = p::CFE_AUTOCOLOR;
    else
        cf.crTextColor = color.ToRGB();
    Write(cf);
}

void FontPropertiesImpl::SetName(const StringW& name)
{
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    cf.dwMask = p::CFM_FACE;
    // Leaves room for the terminator: the array holds 32 characters, so a name of 40 is cut to its
    // first 31. An empty name gives n = 0, skips the copy and writes just the terminator.
    const int n = std::min(name.Length(), int(std::size(cf.szFaceName)) - 1);
    if (n > 0)
        std::copy_n(name.c_str(), n, cf.szFaceName);
    cf.szFaceName[n] = u'\0';
    Write(cf);
}

// Moves the text off the base line by a fixed offset and adjusts its size with it. Text of 12
// points made superscript gets offset 30 and 10 points; going on to subscript changes the offset
// to -30 and keeps 10; fnsNone restores offset 0 and 12 points. Returning early for the current
// script keeps repeated calls from changing the size again.
void FontPropertiesImpl::SetScript(FontScriptEnum script)
{
    const FontScriptEnum current = GetScript();
    if (script == current)
        return;
    switch (script) {
    case fnsSubscript:
    case fnsSuperscript: {
        SetVerticalOffset(script == fnsSubscript ? -kScriptOffset : kScriptOffset);
        // Between sub- and superscript the size stays; entering from the base line
        // takes two points off text that has them to spare.
        if (current == fnsNone) {
            const int size = GetSize();
            // Text of 5 points becomes 3, while text of 4 or less is not reduced.
            if (size > kScriptSmallestSize)
                SetSize(size - kScriptShrink);
        }
        break;
    }
    case fnsNone:
        SetVerticalOffset(0);
        SetSize(GetSize() + kScriptShrink);
        break;
    default:
        Faulter::ThrowAssertException("newValue == fnsNone", kModule, kSetScriptLine);
    }
}

void FontPropertiesImpl::SetSize(int points)
{
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    cf.dwMask = p::CFM_SIZE;
    // The height goes out in twips, so 12 points are sent as 240.
    cf.yHeight = LONG(points * kTwipsPerPoint);
    Write(cf);
}

void FontPropertiesImpl::SetVerticalOffset(int twips)
{
    if (!GetOwner_())
        return;
    p::CHARFORMAT2W cf = EmptyCharFormat();
    cf.dwMask = p::CFM_OFFSET;
    cf.yOffset = LONG(twips);
    Write(cf);
}

// Built from GetAttribute and SetAttribute, so it costs one read and one write. Without an owner
// the read gives false and the write is ignored.
void FontPropertiesImpl::ToggleAttribute(FontAttributeEnum attr)
{
    SetAttribute(attr, !GetAttribute(attr));
}

bool FontPropertiesImpl::SupportsAttribute(FontAttributeEnum attr)
{
    return EffectBit(attr) != 0;
}

void FontPropertiesImpl::Assign_(FontPropertiesImpl& source)
{
    if (&source == this)
        return;
    SetOwner_(source.GetOwner_());
    m_nScope = source.m_nScope;
    SetColor(source.GetColor());
    SetName(source.GetName());
    SetVerticalOffset(source.GetVerticalOffset());
    SetSize(source.GetSize());
    SetAttributes(source.GetAttributes());
}

// --- ParagraphPropertiesImpl ---

ParagraphPropertiesImpl::ParagraphPropertiesImpl(RichEdit* owner) : OwnerLink(owner) {}

ParagraphPropertiesImpl::~ParagraphPropertiesImpl() = default;

HRESULT ParagraphPropertiesImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IParagraphProperties>(iid, this, object) ||
        Holdwell::AnswerInterface<ParagraphPropertiesImpl>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void ParagraphPropertiesImpl::Read(p::PARAFORMAT2& pf) const
{
    // Tests the owner here, unlike the font object's Read, so the getters need no test. Without an
    // owner pf stays as the caller prepared it.
    if (GetOwner_())
        GetOwner_()->SendMessageA(p::EM_GETPARAFORMAT, 0, reinterpret_cast<p::LPARAM>(&pf));
}

void ParagraphPropertiesImpl::Write(p::PARAFORMAT2& pf) const
{
    if (GetOwner_())
        GetOwner_()->SendMessageA(p::EM_SETPARAFORMAT, 0, reinterpret_cast<p::LPARAM>(&pf));
}

TextAlignmentEnum ParagraphPropertiesImpl::GetAlignment()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return ParagraphAlignmentOf(pf.wAlignment);
}

int ParagraphPropertiesImpl::GetFirstIndent()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return int(pf.dxStartIndent) / kTwipsPerPoint;
}

// dxOffset is the field that rich edit defines as the indent of the lines after the first,
// relative to the first line's.
int ParagraphPropertiesImpl::GetLeftIndent()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return int(pf.dxOffset) / kTwipsPerPoint;
}

int ParagraphPropertiesImpl::GetRightIndent()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return int(pf.dxRightIndent) / kTwipsPerPoint;
}

ParagraphNumberingEnum ParagraphPropertiesImpl::GetNumbering()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    // Formats other than the bullet, numbered lists included, read as pnsNone.
    return pf.wNumbering == p::PFN_BULLET ? pnsBullet : pnsNone;
}

bool ParagraphPropertiesImpl::IsReadOnly()
{
    return !GetOwner_() || GetOwner_()->GetReadOnly();
}

int ParagraphPropertiesImpl::GetTabPosition(int index)
{
    // The bound is the size of the array, not the number of tabs in use, so an index past
    // GetTabCount() is still read from the structure.
    if (index < 0 || index >= p::MAX_TAB_STOPS)
        return 0;
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return int(pf.rgxTabs[index]) / kTwipsPerPoint;
}

int ParagraphPropertiesImpl::GetTabCount()
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    return pf.cTabCount;
}

void ParagraphPropertiesImpl::SetAlignment(TextAlignmentEnum alignment)
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    // Just the masked field is applied, so the zeroes in the rest of the structure leave indents,
    // tabs and numbering alone. The other paragraph setters work the same way.
    pf.dwMask = p::PFM_ALIGNMENT;
    pf.wAlignment = ParagraphAlignment(alignment);
    Write(pf);
}

void ParagraphPropertiesImpl::SetFirstIndent(int points)
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    pf.dwMask = p::PFM_STARTINDENT;
    pf.dxStartIndent = LONG(points * kTwipsPerPoint);
    Write(pf);
}

void ParagraphPropertiesImpl::SetLeftIndent(int points)
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    pf.dwMask = p::PFM_OFFSET;
    pf.dxOffset = LONG(points * kTwipsPerPoint);
    Write(pf);
}

void ParagraphPropertiesImpl::SetRightIndent(int points)
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    pf.dwMask = p::PFM_RIGHTINDENT;
    pf.dxRightIndent = LONG(points * kTwipsPerPoint);
    Write(pf);
}

void ParagraphPropertiesImpl::SetNumbering(ParagraphNumberingEnum numbering)
{
    // Numbered paragraphs are refused before anything is sent, in line with SupportsNumbering.
    if (numbering == pnsNumber)
        Faulter::ThrowAssertException("Value != pnsNumber", kModule, kSetNumberingLine);
    // Bullets need room at the left: a paragraph without it gets some, one with it
    // gives it up to the bullet's own indent.
    if (numbering == pnsBullet)
        SetLeftIndent(GetLeftIndent() < kBulletIndent ? kBulletIndent : 0);
    p::PARAFORMAT2 pf = EmptyParaFormat();
    pf.dwMask = p::PFM_NUMBERING;
    pf.wNumbering = numbering == pnsBullet ? p::PFN_BULLET : 0;
    Write(pf);
}

void ParagraphPropertiesImpl::SetTabPosition(int index, int points)
{
    if (index < 0 || index >= p::MAX_TAB_STOPS)
        return;
    p::PARAFORMAT2 pf = EmptyParaFormat();
    // Tab stops are written as one block, count and positions together, so the present ones have
    // to be read first or the others would be replaced by zeroes.
    Read(pf);
    // Read leaves its own mask in the structure; replacing it keeps the other fields just read
    // from being written back.
    pf.dwMask = p::PFM_TABSTOPS;
    pf.rgxTabs[index] = LONG(points * kTwipsPerPoint);
    // The count grows to take in the new stop but does not shrink: index 3 with one tab in use
    // gives a count of 4, while index 0 leaves the count at 1.
    if (pf.cTabCount < index + 1)
        pf.cTabCount = SHORT(index + 1);
    Write(pf);
}

void ParagraphPropertiesImpl::SetTabCount(int count)
{
    p::PARAFORMAT2 pf = EmptyParaFormat();
    Read(pf);
    pf.dwMask = p::PFM_TABSTOPS;
    // Limits the count to what the array can hold, so -1 gives 0 and 40 gives 32. The positions
    // read above go back unchanged.
    pf.cTabCount = SHORT(std::clamp(count, 0, p::MAX_TAB_STOPS));
    Write(pf);
}

bool ParagraphPropertiesImpl::SupportsNumbering(ParagraphNumberingEnum numbering)
{
    return numbering == pnsNone || numbering == pnsBullet;
}

// --- RichTextControl ---

RichTextControl::RichTextControl(RichEdit* owner) : m_Unknown(owner->GetUnknown_()), m_pOwner(owner) {}

RichTextControl::~RichTextControl()
{
    // Every property object still pointing to the rich edit, whoever holds it, loses
    // its owner now; the three of our own go with their last reference.
    std::vector<OwnerLink*> links;
    // The links are copied out and the table emptied before the first one is changed. The pointers
    // are then cleared directly, since SetOwner_ would call back into this control while it is
    // being destroyed. A property object released later finds a null owner and does not try to
    // unregister.
    for (auto it = m_Links.GetFirst(); !it.AtEnd(); it.Next())
        links.push_back(it.c_At());
    m_Links.RemoveAll();
    for (OwnerLink* link : links)
        link->m_pOwner = nullptr;
}

// Kept apart from the constructor because each new object registers through the owner's
// GetRichTextControl_(), which must already return this control.
void RichTextControl::CreateProperties_()
{
    m_pDefaultFormat =
        Holdwell::CoPtr<FontPropertiesImpl>(new Holdwell::UnknownImplT<FontPropertiesImpl>(m_pOwner, 0));
    m_pSelectionFormat =
        Holdwell::CoPtr<FontPropertiesImpl>(new Holdwell::UnknownImplT<FontPropertiesImpl>(m_pOwner, 1));
    m_pParagraph = Holdwell::CoPtr<ParagraphPropertiesImpl>(
        new Holdwell::UnknownImplT<ParagraphPropertiesImpl>(m_pOwner));
}

Holdwell::CoPtr<IFontProperties> RichTextControl::GetDefaultFontProperties()
{
    return Holdwell::CoPtr<IFontProperties>(m_pDefaultFormat);
}

Holdwell::CoPtrC<IFontProperties> RichTextControl::GetDefaultFontProperties() const
{
    return Holdwell::CoPtrC<IFontProperties>(m_pDefaultFormat);
}

Holdwell::CoPtr<IFontProperties> RichTextControl::GetSelectionFontProperties()
{
    return Holdwell::CoPtr<IFontProperties>(m_pSelectionFormat);
}

Holdwell::CoPtrC<IFontProperties> RichTextControl::GetSelectionFontProperties() const
{
    return Holdwell::CoPtrC<IFontProperties>(m_pSelectionFormat);
}

Holdwell::CoPtr<IParagraphProperties> RichTextControl::GetParagraphProperties()
{
    return Holdwell::CoPtr<IParagraphProperties>(m_pParagraph);
}

Holdwell::CoPtrC<IParagraphProperties> RichTextControl::GetParagraphProperties() const
{
    return Holdwell::CoPtrC<IParagraphProperties>(m_pParagraph);
}

int RichTextControl::GetLeftMargin()
{
    // One message returns both margins in pixels, the left one in the low word and the right one
    // in the high word.
    return int(p::LOWORD(std::uintptr_t(m_pOwner->SendMessageA(p::EM_GETMARGINS, 0, 0))));
}

int RichTextControl::GetRightMargin()
{
    return int(p::HIWORD(std::uintptr_t(m_pOwner->SendMessageA(p::EM_GETMARGINS, 0, 0))));
}

void RichTextControl::SetLeftMargin(int margin)
{
    // The flag selects the side to set, so the 0 passed for the right margin is ignored.
    // SetRightMargin does the same with the words swapped.
    m_pOwner->SendMessageA(p::EM_SETMARGINS, p::EC_LEFTMARGIN, p::MAKELPARAM(margin, 0));
}

void RichTextControl::SetRightMargin(int margin)
{
    m_pOwner->SendMessageA(p::EM_SETMARGINS, p::EC_RIGHTMARGIN, p::MAKELPARAM(0, margin));
}

StringW RichTextControl::GetRichText()
{
    return m_pOwner->GetText();
}

void RichTextControl::SetDefaultFontProperties(Holdwell::CoPtr<IFontProperties> properties)
{
    // Properties of another implementation fail the cast.
    const Holdwell::CoPtr<FontPropertiesImpl> source(properties);
    m_pDefaultFormat->Assign_(*source);
}

} // namespace Knobwork::RichEdit_Implementation
