// The image list object behind a handle, shared by the list's units.
#pragma once

#include "platform/comctl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::comctl {

// Pixels are 0x00RRGGBB words of the image strip, top row first; a mask bit is 1
// where the image is transparent (bit 7 of a byte the leftmost pixel, as a 1-bit DIB).
struct ImageList
{
    ~ImageList();

    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    int count = 0;
    int capacity = 0;
    COLORREF bk = CLR_NONE;
    int overlays[4] = {-1, -1, -1, -1};

    HBITMAP image = nullptr; // top-down 32-bit DIB section, capacity * cx wide
    std::uint32_t* bits = nullptr;
    // Counts the changes of the strips' pixels made here; `exposed` once the strips'
    // handles were handed out, through which they may change unseen.
    std::uint64_t generation = 0;
    bool exposed = false;
    HBITMAP mask = nullptr; // top-down 1-bit DIB section of black and white, with ILC_MASK
    std::uint8_t* maskBits = nullptr;
    std::size_t maskStride = 0;

    // A 32-bit DIB section selected into a memory DC of its own.
    struct Surface
    {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ old = nullptr;
        std::uint32_t* bits = nullptr;
    };
    // cx x cy, made on the first draw composed for itself alone.
    Surface scratch;
    // The whole strip composed for the drawing mode last used (the style without its
    // overlay, the background and foreground colours that shape the result), column by
    // column on a column's first draw, so that a draw of any image is one blit from its
    // column: the pixels a draw leaves alone hold a key colour that none of the
    // column's drawn pixels has. A change of the mode, of `generation` or of the
    // capacity starts it afresh; once the strips are exposed, a column's pixels and
    // mask bytes are compared with the copy it was composed from at each draw.
    struct Composed
    {
        Surface surface;
        int capacity = 0; // its width in images
        UINT style = 0;
        COLORREF bk = 0, fg = 0;
        std::uint64_t generation = 0;
        struct Column
        {
            bool made = false, holes = false;
            std::uint32_t key = 0;
        };
        std::vector<Column> columns;
        std::vector<std::uint32_t> pixels; // the source of the made columns: capacity * cx * cy
        std::vector<std::uint8_t> mask;    // their mask bytes: capacity * cy * MaskSpan()
    } composed;

    bool Masked() const { return (flags & ILC_MASK) != 0; }
    // The mask bytes one image's row touches at most.
    std::size_t MaskSpan() const { return (std::size_t(cx) + 7) / 8 + 1; }
    std::size_t Stride() const { return std::size_t(capacity) * std::size_t(cx); }
    // Pixel reads; PixelRef and SetTransparent write, and count the change.
    const std::uint32_t& Pixel(int i, int x, int y) const
    {
        return bits[std::size_t(y) * Stride() + std::size_t(i * cx + x)];
    }
    std::uint32_t& PixelRef(int i, int x, int y)
    {
        ++generation;
        return bits[std::size_t(y) * Stride() + std::size_t(i * cx + x)];
    }
    bool Transparent(int i, int x, int y) const;
    void SetTransparent(int i, int x, int y, bool value);

    // Room for `n` images (the strips made again, the images kept); false when out
    // of memory (error 8), with the list as it was.
    bool Reserve(int n);
    // Makes room for `more` images at the end, growing by `grow` at least.
    bool Make(int more);
    // Copies image `from` of `src` over image `to` of this list (same cell size).
    void CopyImage(int to, const ImageList& src, int from);
};

// The live list of a handle; null (error 87) for a destroyed or unknown one.
ImageList* Find(HIMAGELIST himl);
// Takes the list into the table and answers its new handle.
HIMAGELIST Insert(std::unique_ptr<ImageList> list);
// Makes a list as ImageList_Create does (null with the last error set).
std::unique_ptr<ImageList> Make(int cx, int cy, UINT flags, int initial, int grow);

// The procedures of the window classes.
LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The state of each window of a class, from WM_NCCREATE to WM_NCDESTROY; T has an
// `hwnd`. Whatever a window's parent does in answer to a notice may destroy the
// window, so handlers look again (Alive) after one.
template <typename T>
class WindowStates
{
public:
    T* Of(HWND hwnd) const
    {
        const auto it = states_.find(hwnd);
        return it == states_.end() ? nullptr : it->second.get();
    }
    // Whether the state is still a window's, by its address alone: a state whose
    // window went is not read. A gone window's state is kept until no message of the
    // class is being handled, so that no new window's state takes its address while
    // a handler may still hold it.
    bool Alive(const T& t) const { return live_.count(&t) != 0; }
    // The procedure's frame: the state is made at WM_NCCREATE and dropped at
    // WM_NCDESTROY; every other message of a window with a state goes to `handle`.
    template <typename Handle>
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Handle&& handle)
    {
        if (message == WM_NCCREATE) {
            auto t = std::make_unique<T>();
            t->hwnd = hwnd;
            live_.insert(t.get());
            states_[hwnd] = std::move(t);
        } else if (message == WM_NCDESTROY) {
            if (const auto it = states_.find(hwnd); it != states_.end()) {
                live_.erase(it->second.get());
                retired_.push_back(std::move(it->second));
                states_.erase(it);
            }
            if (depth_ == 0)
                retired_.clear();
        } else if (T* t = Of(hwnd)) {
            ++depth_;
            const LRESULT result = handle(*t, message, wParam, lParam);
            if (--depth_ == 0)
                retired_.clear();
            return result;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> states_;
    std::unordered_set<const T*> live_;
    std::vector<std::unique_ptr<T>> retired_;
    int depth_ = 0;
};

// What the window classes share (comctl_common).
// The text into a caller's buffer of `size` characters with the terminator, cut to
// fit; nothing without a buffer.
void CopyText(const std::u16string& text, char16_t* buffer, int size);
// An image list's cell size; 0 x 0 without a list.
SIZE IconSize(HIMAGELIST list);
void Fill(HDC dc, const RECT& r, COLORREF colour);
// The user locale's order ignoring case: < 0, 0 or > 0.
int CompareTexts(const std::u16string& a, const std::u16string& b);
// The window's font (null: the system font).
HFONT FontOr(HFONT font);
int TextWidth(HWND hwnd, HFONT font, const std::u16string& text);
TEXTMETRICW Metrics(HFONT font);
// Sends the notice to the window's parent with its id; 0 without a parent.
LRESULT NotifyParent(HWND hwnd, UINT code, NMHDR& header);

// Label editing: an "Edit" child of `owner` over `label`, widened to the text and
// one average character and at least 16 pixels beyond the label, holding `text`
// all selected; the caller gives it the focus once it has noted it. Enter, or the edit losing the focus,
// calls `end` with false, Escape with true; `end` decides whether the editing is still the owner's and ends
// it with EndLabelEdit. Null when the edit could not be made.
HWND BeginLabelEdit(HWND owner, const RECT& label, const std::u16string& text, HFONT font,
                    std::function<void(HWND edit, bool cancel)> end);
std::u16string LabelEditText(HWND edit);
// Destroys the edit, giving the focus back to the owner when the edit had it.
void EndLabelEdit(HWND owner, HWND edit);

} // namespace platform::comctl
