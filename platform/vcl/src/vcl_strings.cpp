/*
 * Implements string lists in two layers. The base class builds searching, text and comma-text
 * conversion, name=value access and streaming on a few basic operations such as Get, Insert and
 * Delete, so a descendant has to supply just the storage. TStringList is such a descendant: it
 * keeps items in a vector, can hold them sorted for binary search, and reports changes through a
 * pair of events. Both share an update count, which silences those events until the outermost
 * update ends.
 */
#include "platform/vcl/vcl_strings.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_writer.h"
#include "vcl_resources.h"
#include "vcl_update.h"

#include <limits>
#include <utility>

namespace Vcl {

namespace {

// The position of the first "=", or -1.
int EqualsAt(const AnsiString& line)
{
    for (int i = 0; i < line.Length(); ++i)
        if (line[i] == '=')
            return i;
    return -1;
}

// A character that makes a comma-text item need quotes: control characters, blank,
// quote and comma.
bool NeedsQuotes(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast.
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || c == '"' || c == ',';
}

bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // NUL is left out, so the skipping loops stop at it; SetCommaText steps over it separately.
    return u >= 1 && u <= ' ';
}

} // namespace

// ---- TStrings ------------------------------------------------------------------------

TClass TStrings::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TStrings", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TStrings::ClassType() const
{
    return ClassInfo();
}

// Appends through Insert, which suits a list without an order of its own. TStringList replaces
// this, as its Insert refuses a sorted list.
int TStrings::Add(const AnsiString& s)
{
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const AnsiString& s, TObject* object)
{
    // The object is attached at the index Add returns, which need not be the end of the list.
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(TStrings* strings)
{
    Private::WithinUpdate(*this, [&] {
        for (int i = 0; i < strings->GetCount(); ++i)
            AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::Assign(TPersistent* source)
{
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        Private::WithinUpdate(*this, [&] {
            Clear();
            AddStrings(strings);
        });
        return;
    }
    // A source that is not a string list is left to the inherited Assign.
    TPersistent::Assign(source);
}

void TStrings::BeginUpdate()
{
    // The state change is announced before the count rises, because TStringList::Changing stays
    // silent once the count is above zero. Nested calls just raise the count.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TStrings::EndUpdate()
{
    // A surplus call is ignored, which keeps the count from going negative.
    if (m_updateCount == 0)
        return;
    // The count drops first, so that Changed sees zero and fires. After two BeginUpdate calls, the
    // second EndUpdate is the one that reports.
    if (--m_updateCount == 0)
        SetUpdateState(false);
}

void TStrings::InsertObject(int index, const AnsiString& s, TObject* object)
{
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2)
{
    Private::WithinUpdate(*this, [&] {
        // The first line and its object are saved because the Put below overwrites that line.
        TObject* object = GetObject(index1);
        const AnsiString s = Get(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, object);
    });
}

// The new index counts in the list after the removal: moving 0 to 2 in A, B, C, D gives B, C, A,
// D.
void TStrings::Move(int currentIndex, int newIndex)
{
    if (currentIndex == newIndex)
        return;
    Private::WithinUpdate(*this, [&] {
        const AnsiString s = Get(currentIndex);
        TObject* object = GetObject(currentIndex);
        Delete(currentIndex);
        InsertObject(newIndex, s, object);
    });
}

// Returns the first match or -1. Equality is decided by CompareStrings, so a descendant controls
// whether case matters.
int TStrings::IndexOf(const AnsiString& s)
{
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const AnsiString& name)
{
    for (int i = 0; i < GetCount(); ++i) {
        const AnsiString line = Get(i);
        const int at = EqualsAt(line);
        // A line without an equals sign has no name and is passed over, even if its whole text
        // equals the name sought.
        if (at >= 0 && CompareStrings(line.Left(at), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* object)
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

// Replaces a line by deleting and reinserting it. The object is fetched first, since it would be
// lost with the deleted line.
void TStrings::Put(int index, const AnsiString& s)
{
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

int TStrings::CompareStrings(const AnsiString& s1, const AnsiString& s2) const
{
    return AnsiCompareText(s1, s2);
}

// The last line gets a line break too: a and b give a CRLF b CRLF, while an empty list gives an
// empty text.
AnsiString TStrings::GetTextStr() const
{
    AnsiString text;
    for (int i = 0; i < GetCount(); ++i) {
        text += Get(i);
        text += "\r\n";
    }
    return text;
}

// Accepts CRLF, a lone CR and a lone LF as line ends. A break at the very end adds no empty line,
// which matches what GetTextStr writes; two LFs between a and b give three lines, the middle one
// empty.
void TStrings::SetTextStr(const AnsiString& text)
{
    Private::WithinUpdate(*this, [&] {
        Clear();
        const int length = text.Length();
        int i = 0;
        while (i < length) {
            const int start = i;
            while (i < length && text[i] != '\r' && text[i] != '\n')
                ++i;
            Add(AnsiString(text.c_str() + start, i - start));
            // CR is tested before LF so that the pair is taken as one break.
            if (i < length && text[i] == '\r')
                ++i;
            if (i < length && text[i] == '\n')
                ++i;
        }
    });
}

AnsiString TStrings::CommaText() const
{
    const int count = GetCount();
    // A single empty line is written as a pair of quotes, because an empty text reads back as a
    // list without lines.
    if (count == 1 && Get(0).IsEmpty())
        return "\"\"";
    AnsiString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        // An item is quoted if it holds at least one character that needs it: the lines "a b" and
        // "c" become "a b",c.
        const AnsiString item = Get(i);
        bool quote = false;
        for (int k = 0; k < item.Length() && !quote; ++k)
            quote = NeedsQuotes(item[k]);
        text += quote ? item.Quote('"', '"') : item;
    }
    return text;
}

// Items are separated by commas with blanks around them; a quoted item ends at its
// closing quote (doubled quotes inside stand for one), an unquoted one at a blank or a
// comma; a comma at the very end adds an empty item.
void TStrings::SetCommaText(const AnsiString& text)
{
    // The text a, "b ""c""" , yields three items: a, then b "c", then an empty one for the final
    // comma.
    Private::WithinUpdate(*this, [&] {
        Clear();
        const int length = text.Length();
        int i = 0;
        while (i < length && IsBlank(text[i]))
            ++i;
        while (i < length) {
            AnsiString item;
            if (text[i] == '"') {
                ++i;
                // Without a closing quote the item runs to the end of the text, blanks and commas
                // included.
                while (i < length) {
                    if (text[i] == '"') {
                        if (i + 1 < length && text[i + 1] == '"') {
                            item += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    item += text[i++];
                }
            } else {
                const int start = i;
                while (i<length&& static_cast<unsigned char>(text[i])> ' ' && text[i] != ',')
                    ++i;
                item = AnsiString(text.c_str() + start, i - start);
            }
            Add(item);
            while (i < length && IsBlank(text[i]))
                ++i;
            if (i < length && text[i] == ',') {
                // The loop ends once the comma is passed, so the empty item after a final comma
                // has to be added here.
                if (i + 1 == length)
                    Add(AnsiString());
                do
                    ++i;
                while (i < length && IsBlank(text[i]));
            } else if (i < length && text[i] == '\0') {
                // Without this step the scan would stand still at the NUL and add empty items
                // without end.
                ++i; // a NUL byte separates like a blank
            }
        }
    });
}

// Gives the part before the first equals sign, or an empty string if the line has none.
AnsiString TStrings::Names(int index) const
{
    const AnsiString line = Get(index);
    const int at = EqualsAt(line);
    return at < 0 ? AnsiString() : line.Left(at);
}

AnsiString TStrings::Values(const AnsiString& name)
{
    const int index = IndexOfName(name);
    if (index < 0)
        return {};
    const AnsiString line = Get(index);
    const int at = EqualsAt(line);
    // IndexOfName matches just lines with an equals sign, so the position is valid here. The value
    // runs from the first sign to the end: a=b=c gives b=c for a.
    return AnsiString(line.c_str() + at + 1, line.Length() - at - 1);
}

// An empty value deletes the line for that name, and does nothing if there is none. Otherwise the
// line is rewritten, or an empty one is added first to give Put a place to write.
void TStrings::SetValues(const AnsiString& name, const AnsiString& value)
{
    int index = IndexOfName(name);
    if (!value.IsEmpty()) {
        if (index < 0)
            index = Add(AnsiString());
        Put(index, name + "=" + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

// Reads from the stream's current position to its end, so a caller that wants the whole stream
// must rewind it first.
void TStrings::LoadFromStream(TStream* stream)
{
    const std::int64_t left = stream->Size() - stream->Position();
    AnsiString text;
    if (left > 0) {
        // AnsiString lengths are int, so a larger remainder is refused before the casts below
        // could cut it.
        if (left > std::numeric_limits<int>::max())
            Private::ErrRes<EReadError>(Private::IDS_READ_ERROR);
        text.Alloc(static_cast<int>(left));
        stream->ReadBuffer(text.str(), static_cast<std::int32_t>(left));
    }
    SetTextStr(text);
}

void TStrings::SaveToStream(TStream* stream)
{
    const AnsiString text = GetTextStr();
    stream->WriteBuffer(text.c_str(), text.Length());
}

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TStrings::SaveToFile(const AnsiString& fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// Compares the lines byte by byte and in order, so case matters here even though IndexOf may
// ignore it. The attached objects play no part.
bool TStrings::Equals(TStrings* strings)
{
    if (GetCount() != strings->GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (!SameBytes(Get(i), strings->Get(i)))
            return false;
    return true;
}

void TStrings::DefineProperties(TFiler* filer)
{
    // With an ancestor list, the lines are stored when they differ from it, even if this list is
    // empty; without one, they are stored when there are any. Objects are not written.
    auto* ancestor = dynamic_cast<TStrings*>(filer->Ancestor());
    filer->DefineProperty("Strings", {this, &TStrings::ReadData_}, {this, &TStrings::WriteData_},
                          ancestor ? !Equals(ancestor) : GetCount() > 0);
}

void TStrings::ReadData_(TReader* reader)
{
    reader->ReadListBegin();
    Private::WithinUpdate(*this, [&] {
        Clear();
        // The old lines are gone before the first is read, and each new one passes through Add, so
        // a sorted list puts it in its place.
        while (!reader->EndOfList())
            Add(reader->ReadString());
    });
    reader->ReadListEnd();
}

void TStrings::WriteData_(TWriter* writer)
{
    writer->WriteListBegin();
    for (int i = 0; i < GetCount(); ++i)
        writer->WriteString(Get(i));
    writer->WriteListEnd();
}

void TStrings::ErrListIndex(int index)
{
    Private::ErrRes<EStringListError>(Private::IDS_LIST_INDEX_ERROR, index);
}

// ---- TStringList ---------------------------------------------------------------------

TClass TStringList::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TStringList", &TStrings::ClassInfo};
    return &kClass;
}

TClass TStringList::ClassType() const
{
    return ClassInfo();
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        ErrListIndex(index);
}

// Called before a change, as Changed is called after it. During an update both stay silent, and
// SetUpdateState reports once at either end.
void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::Add(const AnsiString& s)
{
    return AddObject(s, nullptr);
}

// Adds at the end of an unsorted list, where duplicates are not looked for. In a sorted list Find
// supplies the place; an ignored duplicate returns the index of the line already there, and the
// object passed in is dropped.
int TStringList::AddObject(const AnsiString& s, TObject* object)
{
    int index = GetCount();
    if (m_sorted && Find(s, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            Private::ErrRes<EStringListError>(Private::IDS_DUPLICATE_STRING);
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Clear()
{
    // Clearing an empty list raises no events.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    // Both indexes are checked before Changing, so a bad one raises without a change having been
    // announced.
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
    Changed();
}

void TStringList::Insert(int index, const AnsiString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object)
{
    // A caller may not choose the place in a sorted list, as that could break the order Find
    // depends on.
    if (m_sorted)
        Private::ErrRes<EStringListError>(Private::IDS_SORTED_LIST_ERROR);
    if (index < 0 || index > GetCount())
        ErrListIndex(index);
    InsertItem(index, s, object);
}

// Does no checks: the index must already be within 0 to the count, and right for the order if the
// list is sorted. AddObject comes here directly, past the refusal in InsertObject.
void TStringList::InsertItem(int index, const AnsiString& s, TObject* object)
{
    Changing();
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
}

AnsiString TStringList::Get(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].string;
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].object;
}

// Changes the text in place and keeps the object. It is refused on a sorted list, where new text
// could belong elsewhere.
void TStringList::Put(int index, const AnsiString& s)
{
    if (m_sorted)
        Private::ErrRes<EStringListError>(Private::IDS_SORTED_LIST_ERROR);
    CheckIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].string = s;
    Changed();
}

// Allowed on a sorted list as well, since Find orders by text alone.
void TStringList::PutObject(int index, TObject* object)
{
    CheckIndex(index);
    Changing();
    m_items[static_cast<std::size_t>(index)].object = object;
    Changed();
}

int TStringList::CompareStrings(const AnsiString& s1, const AnsiString& s2) const
{
    return m_caseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

int TStringList::IndexOf(const AnsiString& s)
{
    if (!m_sorted)
        return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

// Binary search, valid only while the lines are in CompareStrings order. On a miss, index is the
// place to insert: looking for e in b, d, f gives 2.
bool TStringList::Find(const AnsiString& s, int& index) const
{
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = CompareStrings(m_items[static_cast<std::size_t>(middle)].string, s);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // High is already below middle, so this ends the search at the match. With
                // dupAccept it goes on to the left and gives the first of the equal lines: b in b,
                // b, c gives 0.
                if (m_duplicates != dupAccept)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort()
{
    CustomSort(nullptr);
}

void TStringList::CustomSort(TStringListSortCompare compare)
{
    // A sorted list is left alone, because another order would defeat Find. With fewer than two
    // lines there is nothing to do and no event is raised.
    if (m_sorted || GetCount() < 2)
        return;
    Changing();
    QuickSort(0, GetCount() - 1, compare);
    Changed();
}

// Hoare's partition around the middle line, as the class library sorts, so that a
// comparison of line indexes sees the list as it is at that moment. The smaller part
// is sorted by recursion and the larger by the loop, which bounds the depth by log n.
void TStringList::QuickSort(int left, int right, TStringListSortCompare compare)
{
    // Despite its name this returns a three-way result: negative, zero or positive. A null compare
    // falls back to CompareStrings.
    const auto less = [&](int a, int b) {
        return compare ? compare(this, a, b)
                       : CompareStrings(m_items[static_cast<std::size_t>(a)].string,
                                        m_items[static_cast<std::size_t>(b)].string);
    };
    while (left < right) {
        int i = left;
        int j = right;
        int pivot = left + (right - left) / 2;
        do {
            // The bounds keep both scans inside the part even if a caller's comparison is
            // inconsistent.
            while (i < right && less(i, pivot) < 0)
                ++i;
            while (j > left && less(j, pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(m_items[static_cast<std::size_t>(i)], m_items[static_cast<std::size_t>(j)]);
                // The pivot is an index, not a copy, so it must follow its line through a swap. In
                // C, A, B the pivot is A at 1; swapping 0 and 1 moves it to 0.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - left < right - i) {
            QuickSort(left, j, compare);
            left = i;
        } else {
            QuickSort(i, right, compare);
            right = j;
        }
    }
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // Sorting comes before the flag is set, since CustomSort returns at once for a sorted list.
    // Duplicates already present stay, and switching the flag off leaves the order as it is.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    // Set before sorting, because CompareStrings reads it to choose the comparison.
    m_caseSensitive = caseSensitive;
    if (m_sorted) {
        // The flag is lowered for the time of the sort; otherwise CustomSort would return early
        // and leave the lines in the order of the old comparison.
        m_sorted = false;
        Sort();
        m_sorted = true;
    }
}

} // namespace Vcl
