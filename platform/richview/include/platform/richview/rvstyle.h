// The rich-text kit's style sheet: text styles, paragraph styles and list styles,
// each a collection of the class library, numbered from 0 in collection order.
//
// An item of a document names its styles by number, so a style that a document bound
// to the sheet still uses (that number or a higher one, which its going would
// renumber) cannot leave its collection by any way (Delete, Clear, Assign of fewer
// styles, the style's Free or SetCollection): that raises ERichViewError "Style %d is
// in use" and changes nothing.
//
// Sets are bit sets by ordinal: the order of every enumeration below is part of the
// contract (callers store and test the bits).
#pragma once

#include "platform/richview/rverror.h"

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

    // From a collection of styles: the styles beyond the source's count must be unused
    // (the others are replaced under their numbers).
    void Assign(Vcl::TPersistent* source) override;

protected:
    using TUsesStyle = bool (TCustomRichView::*)(int) const;
    TCustomRVInfos(TRVStyle* owner, Vcl::TClass itemClass, TUsesStyle uses);

    void Deleting(Vcl::TCollectionItem* item) override;

    TRVStyle* m_sheet;

private:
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

    AnsiString FontName = "Arial"; // narrow, as the kit keeps it; widened to draw
    int Size = 10;                 // points
    TFontCharset Charset = Vcl::DEFAULT_CHARSET;
    TFontStyles Style;
    TRVFontStyleEx StyleEx;
    TColor Color = Vcl::clWindowText;
    TColor BackColor = Vcl::clNone;
    TColor HoverColor = Vcl::clNone; // clNone: the text colour stays under the mouse
    TColor HoverBackColor = Vcl::clNone;
    bool Jump = false; // a hyperlink style
    TCursor JumpCursor = crJump;
    TRVProtectOptions Protection;
    bool Unicode = false; // items of the style hold UTF-16 text
    int VShift = 0;       // percent of the font's height, up positive
    bool Standard = true;
    AnsiString StyleName;
    int NextStyleNo = -1;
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

    TRVAlignment Alignment = rvaLeft;
    // Pixels at 96 dots per inch; a paragraph's first line starts at LeftIndent +
    // FirstIndent (FirstIndent may be negative).
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacing = 100; // percent
    TRVParaOptions Options;
    bool Standard = true;
    AnsiString StyleName;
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

// The font a marker is drawn in.
struct TRVMarkerFont
{
    AnsiString Name = "Arial";
    int Size = 10;
    TFontCharset Charset = Vcl::DEFAULT_CHARSET;
    TFontStyles Style;
    TColor Color = Vcl::clWindowText;

    bool operator==(const TRVMarkerFont& other) const;
};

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

    TRVListType ListType = rvlstBullet;
    // A bullet's character; for numbered kinds a pattern in which "%N:s" is the
    // counter of level N in that level's kind and "%%" is "%".
    AnsiString FormatString = "\xB7";
    TRVMarkerFont Font;
    int LeftIndent = 0; // of the text
    int MarkerIndent = 0;
    int FirstIndent = 0;
    int StartFrom = 1;
    TRVListLevelOptions Options = {rvloContinuous, rvloLevelReset};
};

class TRVListLevelCollection : public Vcl::TOwnedCollection
{
public:
    explicit TRVListLevelCollection(Vcl::TPersistent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TRVListLevel* Add() { return static_cast<TRVListLevel*>(TCollection::Add()); }
    TRVListLevel* Items(int index) const { return static_cast<TRVListLevel*>(TCollection::Items(index)); }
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

    TRVListLevelCollection* Levels() { return &m_levels; }
    const TRVListLevelCollection* Levels() const { return &m_levels; }
    bool OneLevelPreview = false;
    bool Standard = true;
    AnsiString StyleName;

private:
    TRVListLevelCollection m_levels;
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

    TColor Color = Vcl::clWindow;
    TColor SelColor = Vcl::clHighlight;
    TColor SelTextColor = Vcl::clHighlightText;
    TColor HoverColor = Vcl::clNone;
    TCursor JumpCursor = crJump;
    TRVDrawStyleTextEvent OnDrawStyleText;

    // The documents whose Style this sheet is (kept by TCustomRichView::SetStyle).
    void _AttachDocument(TCustomRichView* document);
    void _DetachDocument(TCustomRichView* document);
    // Raises "Style %d is in use" when a bound document's `uses(styleNo)` holds.
    void _CheckUnused(int styleNo, bool (TCustomRichView::*uses)(int) const) const;

private:
    TFontInfos m_textStyles;
    TParaInfos m_paraStyles;
    TRVListInfos m_listStyles;
    std::vector<TCustomRichView*> m_documents;
};

} // namespace RichView
