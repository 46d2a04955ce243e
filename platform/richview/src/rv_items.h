// A document's items as the kit's units see them.
#pragma once

#include "platform/richview/richview.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace RichView {

// A tag and whether it is an owned string (rvoTagsArePChars): a copy of an owned tag
// is a string of its own, and the slot frees what it owns.
class TRVTagSlot
{
public:
    TRVTagSlot() = default;
    TRVTagSlot(const TRVTagSlot& other);
    TRVTagSlot& operator=(const TRVTagSlot& other);
    TRVTagSlot(TRVTagSlot&& other) noexcept
        : m_value(std::exchange(other.m_value, 0)), m_owned(std::exchange(other.m_owned, false))
    {}
    TRVTagSlot& operator=(TRVTagSlot&& other) noexcept
    {
        std::swap(m_value, other.m_value);
        std::swap(m_owned, other.m_owned);
        return *this;
    }
    ~TRVTagSlot();

    TRVTag Value() const noexcept { return m_value; }
    // Takes over `tag` (owned when `owned`), freeing what it held unless it is the same.
    void Set(TRVTag tag, bool owned);

private:
    TRVTag m_value = 0;
    bool m_owned = false;
};

// Whether two tags are the same link's: owned strings (rvoTagsArePChars) by their text.
bool SameTag(bool pchars, TRVTag a, TRVTag b);
// A tag as the text of a link's target.
AnsiString TagText(bool pchars, TRVTag tag);

struct TRVCheckpoint
{
    TRVTagSlot Tag;
    AnsiString Name;
    bool RaiseEvent = false;
    // On an item, or waiting for the next item added; false once its item is gone.
    bool Attached = true;
};

struct TRVItem
{
    int StyleNo = 0;
    int ParaNo = 0;
    bool ParaStart = false;
    bool LineBreak = false; // begins a line inside its paragraph
    bool Wide = false;      // the text is in TextW
    AnsiString Text;
    WideString TextW;
    TRVTagSlot Tag;
    AnsiString Name;
    TRVCheckpoint* Checkpoint = nullptr; // the document's
    // A break's line.
    int BreakWidth = 1;
    TRVBreakStyle BreakStyle = rvbsLine;
    TColor BreakColor = Vcl::clNone;
    // A list marker's list.
    int ListNo = 0;
    int ListLevel = 0;
    int StartFrom = 1;
    bool UseStartFrom = false;
    int DeleteProtect = 0;

    bool IsText() const noexcept { return StyleNo >= 0; }
    bool FromNewLine() const noexcept { return ParaStart || LineBreak; }
    int TextLength() const noexcept { return Wide ? TextW.Length() : Text.Length(); }
};

// Every byte a stream has from its position on (the kit's loads take whole texts).
std::string RVReadAll(Vcl::TStream* stream);

struct TRVItemData : TRVDocumentData
{
    std::vector<TRVItem> Items;
    // Every checkpoint ever made, so that a handle stays valid after its item goes.
    std::vector<std::unique_ptr<TRVCheckpoint>> Checkpoints;
    // The checkpoint the next item added takes.
    TRVCheckpoint* Pending = nullptr;

    TRVCheckpoint* NewCheckpoint();
    void Detach(TRVCheckpoint* checkpoint);
};

} // namespace RichView
