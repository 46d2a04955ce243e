// The rich-text kit's style sheet: text styles, paragraph styles and list styles,
// each a collection of the class library, numbered from 0 in collection order.
//
// An item of a document names its styles by number, so a style that a document bound
// to the sheet still uses (that number or a higher one, which its going would
// renumber) cannot leave its collection by any way (Delete, Clear, Assign of fewer
// styles, the style's Free or SetCollection), nor can a style move (SetIndex, Insert
// before the end) across one in use: that raises ERichViewError "Style %d is in use"
// and changes nothing.
//
// The fields of the sheet and of its styles are published properties (a getter and a
// setter of the field's name): the component model reads and writes them by name, a
// sheet is held in a form file with its three collections, and a field set to another
// value, like every change of a collection, reaches each bound document as one change
// notice (TCustomRichView::DoStyleChanged).
//
// Sets are bit sets by ordinal: the order of every enumeration below is part of the
// contract (callers store and test the bits).
#pragma once

#include "platform/richview/rverror.h"

#include "platform/richview/rvformats.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

namespace RichView {

using Vcl::AnsiString;
using Vcl::TColor;
using Vcl::TCursor;
using Vcl::TFontCharset;
using Vcl::TFontStyles;

class TCustomRichView;
class TRVStyle;

inline constexpr TCursor crJump = Vcl::crHandPoint;

// The sheet's three collections: each asks, before a style goes, whether the bound
// documents still use it.
class TCustomRVInfos : public Vcl::TOwnedCollection
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // From a collection of styles: those the source lacks must be unused; the others
    // become copies of the source's under the same numbers.
    void Assign(Vcl::TPersistent* source) override;

protected:
    using TUsesStyle = bool (TCustomRichView::*)(int, int) const;
    TCustomRVInfos(TRVStyle* owner, Vcl::TClass itemClass, TUsesStyle uses);

    void Deleting(Vcl::TCollectionItem* item) override;
    // A move renumbers the styles between the two places.
    void Moving(Vcl::TCollectionItem* item, int index) override;
    // Passed on to the sheet's documents.
    void Update(Vcl::TCollectionItem* item) override;

private:
    TRVStyle* m_sheet;
    TUsesStyle m_uses;
    bool m_replacing = false; // inside an Assign that has asked already
};

// ---- text styles ---------------------------------------------------------------------

enum class TRVFontStyle
{
    rvfsOverline,
    rvfsAllCaps,
    rvfsSmallCaps
};
using enum TRVFontStyle;
using TRVFontStyleEx = Vcl::Set<TRVFontStyle>;

enum class TRVProtectOption
{
    rvprStyleProtect,
    rvprModifyProtect, // the item is read-only
    rvprDeleteProtect,
    rvprConcateProtect, // never merged with a neighbour
    rvprRVFInsertProtect,
    rvprDoNotAutoSwitch,
    rvprParaStartProtect,
    rvprSticking,
    rvprStickToTop,
    rvprStickToBottom
};
using enum TRVProtectOption;
using TRVProtectOptions = Vcl::Set<TRVProtectOption>;

// One member per field of TFontInfo, in field order.
enum class TRVFontInfoProperty
{
    rvfiFontName,
    rvfiSize,
    rvfiCharset,
    rvfiStyle,
    rvfiStyleEx,
    rvfiColor,
    rvfiBackColor,
    rvfiHoverColor,
    rvfiHoverBackColor,
    rvfiJump,
    rvfiJumpCursor,
    rvfiProtection,
    rvfiUnicode,
    rvfiVShift,
    rvfiStandard,
    rvfiStyleName,
    rvfiNextStyleNo
};
using enum TRVFontInfoProperty;
using TRVFontInfoProperties = Vcl::Set<TRVFontInfoProperty>;
inline constexpr TRVFontInfoProperties RVAllFontInfoProperties =
    TRVFontInfoProperties::FromBits((1u << (static_cast<unsigned>(rvfiNextStyleNo) + 1)) - 1);

class TFontInfo : public Vcl::TCollectionItem
{
public:
    explicit TFontInfo(Vcl::TCollection* collection);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // From another TFontInfo: every field.
    void Assign(Vcl::TPersistent* source) override;
    // The fields of `mask` are the same. Font names compare ignoring ASCII case.
    bool IsEqual(const TFontInfo* other, TRVFontInfoProperties mask) const;

    // ---- published ----
    // Narrow, as the kit keeps it; widened to draw.
    const AnsiString& FontName() const noexcept { return m_fontName; }
    void SetFontName(const AnsiString& value);
    // Points.
    int Size() const noexcept { return m_size; }
    void SetSize(int value);
    TFontCharset Charset() const noexcept { return m_charset; }
    void SetCharset(TFontCharset value);
    TFontStyles Style() const noexcept { return m_style; }
    void SetStyle(TFontStyles value);
    TRVFontStyleEx StyleEx() const noexcept { return m_styleEx; }
    void SetStyleEx(TRVFontStyleEx value);
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);
    TColor BackColor() const noexcept { return m_backColor; }
    void SetBackColor(TColor value);
    // clNone: the text colour stays under the mouse.
    TColor HoverColor() const noexcept { return m_hoverColor; }
    void SetHoverColor(TColor value);
    TColor HoverBackColor() const noexcept { return m_hoverBackColor; }
    void SetHoverBackColor(TColor value);
    // A hyperlink style.
    bool Jump() const noexcept { return m_jump; }
    void SetJump(bool value);
    TCursor JumpCursor() const noexcept { return m_jumpCursor; }
    void SetJumpCursor(TCursor value);
    TRVProtectOptions Protection() const noexcept { return m_protection; }
    void SetProtection(TRVProtectOptions value);
    // Items of the style hold UTF-16 text.
    bool Unicode() const noexcept { return m_unicode; }
    void SetUnicode(bool value);
    // Percent of the font's height, up positive.
    int VShift() const noexcept { return m_vShift; }
    void SetVShift(int value);
    bool Standard() const noexcept { return m_standard; }
    void SetStandard(bool value);
    const AnsiString& StyleName() const noexcept { return m_styleName; }
    void SetStyleName(const AnsiString& value);
    int NextStyleNo() const noexcept { return m_nextStyleNo; }
    void SetNextStyleNo(int value);

private:
    AnsiString m_fontName = "Arial";
    int m_size = 10;
    TFontCharset m_charset = Vcl::DEFAULT_CHARSET;
    TFontStyles m_style;
    TRVFontStyleEx m_styleEx;
    TColor m_color = Vcl::clWindowText;
    TColor m_backColor = Vcl::clNone;
    TColor m_hoverColor = Vcl::clNone;
    TColor m_hoverBackColor = Vcl::clNone;
    bool m_jump = false;
    TCursor m_jumpCursor = crJump;
    TRVProtectOptions m_protection;
    bool m_unicode = false;
    int m_vShift = 0;
    bool m_standard = true;
    AnsiString m_styleName;
    int m_nextStyleNo = -1;
};

class TFontInfos : public TCustomRVInfos
{
public:
    explicit TFontInfos(TRVStyle* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TFontInfo* Add() { return static_cast<TFontInfo*>(TCollection::Add()); }
    TFontInfo* Insert(int index) { return static_cast<TFontInfo*>(TCollection::Insert(index)); }
    TFontInfo* Items(int index) const { return static_cast<TFontInfo*>(TCollection::Items(index)); }
    // The number of a style equal to `style` in the fields of `mask` (Standard and
    // StyleName never count): `baseStyle` first, then the others from 0 up; -1 when
    // none is.
    int FindSuchStyle(int baseStyle, const TFontInfo* style, TRVFontInfoProperties mask) const;
};

// ---- paragraph styles ----------------------------------------------------------------

enum class TRVAlignment
{
    rvaLeft,
    rvaRight,
    rvaCenter,
    rvaJustify
};
using enum TRVAlignment;

enum class TRVParaOption
{
    rvpaoNoWrap,
    rvpaoReadOnly,
    rvpaoStyleProtect,
    rvpaoDoNotWantReturns,
    rvpaoKeepLinesTogether,
    rvpaoKeepWithNext
};
using enum TRVParaOption;
using TRVParaOptions = Vcl::Set<TRVParaOption>;

enum class TRVParaInfoProperty
{
    rvpiAlignment,
    rvpiFirstIndent,
    rvpiLeftIndent,
    rvpiRightIndent,
    rvpiSpaceBefore,
    rvpiSpaceAfter,
    rvpiLineSpacing,
    rvpiOptions,
    rvpiStandard,
    rvpiStyleName
};
using enum TRVParaInfoProperty;
using TRVParaInfoProperties = Vcl::Set<TRVParaInfoProperty>;
inline constexpr TRVParaInfoProperties RVAllParaInfoProperties =
    TRVParaInfoProperties::FromBits((1u << (static_cast<unsigned>(rvpiStyleName) + 1)) - 1);

class TParaInfo : public Vcl::TCollectionItem
{
public:
    explicit TParaInfo(Vcl::TCollection* collection);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Assign(Vcl::TPersistent* source) override;
    bool IsEqual(const TParaInfo* other, TRVParaInfoProperties mask) const;

    // ---- published ----
    TRVAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TRVAlignment value);
    // Pixels at 96 dots per inch; a paragraph's first line starts at LeftIndent +
    // FirstIndent (FirstIndent may be negative).
    int FirstIndent() const noexcept { return m_firstIndent; }
    void SetFirstIndent(int value);
    int LeftIndent() const noexcept { return m_leftIndent; }
    void SetLeftIndent(int value);
    int RightIndent() const noexcept { return m_rightIndent; }
    void SetRightIndent(int value);
    int SpaceBefore() const noexcept { return m_spaceBefore; }
    void SetSpaceBefore(int value);
    int SpaceAfter() const noexcept { return m_spaceAfter; }
    void SetSpaceAfter(int value);
    // Percent.
    int LineSpacing() const noexcept { return m_lineSpacing; }
    void SetLineSpacing(int value);
    TRVParaOptions Options() const noexcept { return m_options; }
    void SetOptions(TRVParaOptions value);
    bool Standard() const noexcept { return m_standard; }
    void SetStandard(bool value);
    const AnsiString& StyleName() const noexcept { return m_styleName; }
    void SetStyleName(const AnsiString& value);

private:
    TRVAlignment m_alignment = rvaLeft;
    int m_firstIndent = 0;
    int m_leftIndent = 0;
    int m_rightIndent = 0;
    int m_spaceBefore = 0;
    int m_spaceAfter = 0;
    int m_lineSpacing = 100;
    TRVParaOptions m_options;
    bool m_standard = true;
    AnsiString m_styleName;
};

class TParaInfos : public TCustomRVInfos
{
public:
    explicit TParaInfos(TRVStyle* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TParaInfo* Add() { return static_cast<TParaInfo*>(TCollection::Add()); }
    TParaInfo* Insert(int index) { return static_cast<TParaInfo*>(TCollection::Insert(index)); }
    TParaInfo* Items(int index) const { return static_cast<TParaInfo*>(TCollection::Items(index)); }
    int FindSuchStyle(int baseStyle, const TParaInfo* para, TRVParaInfoProperties mask) const;
};

// ---- list styles ---------------------------------------------------------------------

enum class TRVListType
{
    rvlstBullet,
    rvlstPicture,
    rvlstImageList,
    rvlstDecimal,
    rvlstLowerAlpha,
    rvlstUpperAlpha,
    rvlstLowerRoman,
    rvlstUpperRoman
};
using enum TRVListType;

enum class TRVListLevelOption
{
    rvloContinuous, // numbering goes on across paragraphs outside the list
    rvloLevelReset  // a marker of a level restarts the levels below it
};
using enum TRVListLevelOption;
using TRVListLevelOptions = Vcl::Set<TRVListLevelOption>;

class TRVListLevel : public Vcl::TCollectionItem
{
public:
    explicit TRVListLevel(Vcl::TCollection* collection);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Assign(Vcl::TPersistent* source) override;
    bool IsSimpleEqual(const TRVListLevel* other) const;
    // Not a bullet, picture or image.
    bool HasNumbering() const;

    // ---- published ----
    TRVListType ListType() const noexcept { return m_listType; }
    void SetListType(TRVListType value);
    // A bullet's character; for numbered kinds a pattern in which "%N:s" is the counter of
    // level N in that level's kind and "%%" is "%".
    const AnsiString& FormatString() const noexcept { return m_formatString; }
    void SetFormatString(const AnsiString& value);
    // The marker's font (first Arial, 10 points, clWindowText); a change of it is a
    // change of the level.
    Vcl::TFont* Font() { return &m_font; }
    const Vcl::TFont* Font() const { return &m_font; }
    void SetFont(Vcl::TFont* value) { m_font.Assign(value); }
    // Of the text.
    int LeftIndent() const noexcept { return m_leftIndent; }
    void SetLeftIndent(int value);
    int MarkerIndent() const noexcept { return m_markerIndent; }
    void SetMarkerIndent(int value);
    int FirstIndent() const noexcept { return m_firstIndent; }
    void SetFirstIndent(int value);
    int StartFrom() const noexcept { return m_startFrom; }
    void SetStartFrom(int value);
    TRVListLevelOptions Options() const noexcept { return m_options; }
    void SetOptions(TRVListLevelOptions value);

private:
    void FontChanged_(Vcl::TObject* sender);

    TRVListType m_listType = rvlstBullet;
    AnsiString m_formatString = "\xB7";
    int m_leftIndent = 0;
    int m_markerIndent = 0;
    int m_firstIndent = 0;
    int m_startFrom = 1;
    TRVListLevelOptions m_options = {rvloContinuous, rvloLevelReset};
    Vcl::TFont m_font;
};

class TRVListLevelCollection : public Vcl::TOwnedCollection
{
public:
    explicit TRVListLevelCollection(Vcl::TPersistent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TRVListLevel* Add() { return static_cast<TRVListLevel*>(TCollection::Add()); }
    TRVListLevel* Items(int index) const { return static_cast<TRVListLevel*>(TCollection::Items(index)); }

protected:
    void Update(Vcl::TCollectionItem* item) override;
};

class TRVListInfo : public Vcl::TCollectionItem
{
public:
    explicit TRVListInfo(Vcl::TCollection* collection);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Assign(Vcl::TPersistent* source) override;
    // The same levels (kind, format, font, indents, start value, options); the
    // collection ID unless `ignoreId`, StyleName unless `ignoreName`.
    bool IsSimpleEqual(const TRVListInfo* other, bool ignoreId, bool ignoreName) const;
    bool HasNumbering() const;
    bool AllNumbered() const;

    // ---- published ----
    TRVListLevelCollection* Levels() { return &m_levels; }
    const TRVListLevelCollection* Levels() const { return &m_levels; }
    void SetLevels(TRVListLevelCollection* value) { m_levels.Assign(value); }
    bool OneLevelPreview() const noexcept { return m_oneLevelPreview; }
    void SetOneLevelPreview(bool value);
    bool Standard() const noexcept { return m_standard; }
    void SetStandard(bool value);
    const AnsiString& StyleName() const noexcept { return m_styleName; }
    void SetStyleName(const AnsiString& value);

    // A change of a level is a change of the list style.
    void _LevelsChanged() { Changed(false); }

private:
    TRVListLevelCollection m_levels;
    bool m_oneLevelPreview = false;
    bool m_standard = true;
    AnsiString m_styleName;
};

class TRVListInfos : public TCustomRVInfos
{
public:
    explicit TRVListInfos(TRVStyle* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TRVListInfo* Add() { return static_cast<TRVListInfo*>(TCollection::Add()); }
    TRVListInfo* Insert(int index) { return static_cast<TRVListInfo*>(TCollection::Insert(index)); }
    TRVListInfo* Items(int index) const { return static_cast<TRVListInfo*>(TCollection::Items(index)); }
    // The first style IsSimpleEqual to `list` (IDs and names ignored); else -1, or with
    // `addIfNotFound` the number of a new copy that is not Standard.
    int FindSuchStyle(const TRVListInfo* list, bool addIfNotFound);
};

// ---- the sheet -----------------------------------------------------------------------

enum class TRVTextDrawState
{
    rvtsSelected,
    rvtsHover,
    rvtsItemStart,
    rvtsItemEnd,
    rvtsParaStart,
    rvtsControlFocused
};
using enum TRVTextDrawState;
using TRVTextDrawStates = Vcl::Set<TRVTextDrawState>;

using TRVDrawStyleTextEvent = Vcl::TEvent<void(TRVStyle* Sender, const AnsiString& s, Vcl::TCanvas* Canvas,
                                               int StyleNo, int SpaceBefore, int Left, int Top, int Width,
                                               int Height, TRVTextDrawStates DrawState, bool& DoDefault)>;

class TRVStyle : public Vcl::TComponent
{
public:
    // One text style ("Normal text": Arial 10 points) and one paragraph style
    // ("Paragraph Style": left, no indents), both Standard; no list style.
    explicit TRVStyle(Vcl::TComponent* owner);
    ~TRVStyle() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TFontInfos* TextStyles() { return &m_textStyles; }
    TParaInfos* ParaStyles() { return &m_paraStyles; }
    TRVListInfos* ListStyles() { return &m_listStyles; }
    const TFontInfos* TextStyles() const { return &m_textStyles; }
    const TParaInfos* ParaStyles() const { return &m_paraStyles; }
    const TRVListInfos* ListStyles() const { return &m_listStyles; }
    // From another sheet's collection (Assign: refused when it drops styles in use).
    void SetTextStyles(TFontInfos* value) { m_textStyles.Assign(value); }
    void SetParaStyles(TParaInfos* value) { m_paraStyles.Assign(value); }
    void SetListStyles(TRVListInfos* value) { m_listStyles.Assign(value); }

    // ---- published, with the collections above ----
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);
    TColor SelColor() const noexcept { return m_selColor; }
    void SetSelColor(TColor value);
    TColor SelTextColor() const noexcept { return m_selTextColor; }
    void SetSelTextColor(TColor value);
    TColor HoverColor() const noexcept { return m_hoverColor; }
    void SetHoverColor(TColor value);
    TCursor JumpCursor() const noexcept { return m_jumpCursor; }
    void SetJumpCursor(TCursor value);
    TRVDrawStyleTextEvent OnDrawStyleText;
    // The sheet as CSS: a body rule (the sheet's Color and style 0's font; left out
    // with rvsoNoDefCSSStyle), .rvtsN per text style and .rvpsN per paragraph style,
    // one property a line, 7-bit text.
    void SaveCSSToStream(Vcl::TStream* stream, TRVSaveOptions options) const;

    // The documents whose Style this sheet is (kept by TCustomRichView::SetStyle).
    void _AttachDocument(TCustomRichView* document);
    void _DetachDocument(TCustomRichView* document);
    // Raises "Style <first> is in use" when a bound document uses a style numbered
    // first ... last.
    void _CheckUnused(int first, int last, bool (TCustomRichView::*uses)(int, int) const) const;

    // A style of the sheet changed: a change notice to every bound document.
    void _StylesChanged();

private:
    TFontInfos m_textStyles;
    TParaInfos m_paraStyles;
    TRVListInfos m_listStyles;
    std::vector<TCustomRichView*> m_documents;
    TColor m_color = Vcl::clWindow;
    TColor m_selColor = Vcl::clHighlight;
    TColor m_selTextColor = Vcl::clHighlightText;
    TColor m_hoverColor = Vcl::clNone;
    TCursor m_jumpCursor = crJump;
};

} // namespace RichView
