// The lines a document is laid out into: each line a run of pieces (a whole non-text
// item, or characters From ... To - 1 of a text item), in document coordinates.
#pragma once

#include "platform/richview/richview.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace RichView {

struct TRVPiece
{
    int Item = 0;
    int From = 0; // characters of a text item, 0-based; 0 ... 1 for any other item
    int To = 0;
    int Left = 0;
    int Width = 0;
    int TextTop = 0; // where its text's cell starts below the line's top
};

struct TRVLine
{
    int Top = 0;
    int Height = 0;
    int First = 0; // pieces First ... First + Count - 1
    int Count = 0;
    int Left = 0; // where the text may start and end
    int Right = 0;
};

// The widths of the words measured so far, per text style: a paragraph laid out
// again measures only its new words. Emptied when the sheet changes.
struct TRVWidthCache
{
    std::vector<std::unordered_map<std::u16string, int>> PerStyle;
};

struct TRVLayout
{
    std::shared_ptr<TRVWidthCache> Widths;
    bool Formatted = false;
    int Width = 0;     // the client width it was made for
    int Height = 0;    // of the content, without the margins
    int ItemCount = 0; // the document's when laid out
    std::vector<TRVPiece> Pieces;
    std::vector<TRVLine> Lines;
    std::vector<int> JumpItems; // jump point id -> item
};

// Text metrics of the sheet's text styles, measured on a memory device context.
class TRVMeasure
{
public:
    explicit TRVMeasure(const TRVStyle& sheet);
    ~TRVMeasure();
    TRVMeasure(const TRVMeasure&) = delete;
    TRVMeasure& operator=(const TRVMeasure&) = delete;

    // Selects style `styleNo`'s font (capitals at 80 % for small capitals when `small`).
    void Select(int styleNo);
    void SelectFont(const Vcl::TFont* font);
    int Width(const char16_t* text, int count);
    // The same through `cache` (short runs of a text style only).
    int CachedWidth(const char16_t* text, int count, TRVWidthCache* cache);
    int Ascent() const noexcept { return m_ascent; }
    int Descent() const noexcept { return m_descent; }
    Vcl::TCanvas& Canvas() noexcept { return m_canvas; }

private:
    const TRVStyle& m_sheet;
    Vcl::TCanvas m_canvas;
    platform::HDC m_dc;
    int m_styleNo = -2;
    int m_ascent = 0;
    int m_descent = 0;
};

// A style's font onto a class-library font.
void RVAssignFont(const TFontInfo& style, Vcl::TFont& font);
// The text of a text item as drawn: UTF-16, in capitals for rvfsAllCaps.
WideString RVDisplayText(const TRVStyle& sheet, const struct TRVItem& item);

} // namespace RichView
