// TPdf: a windowed control that shows a PDF document's pages, one below the other.
//
// The pages are drawn from the first, each scaled to the client width less 8 pixels
// on either side (or to Zoom percent of its size at 96 dots per inch), 8 pixels
// between them, white inside a one-pixel clBtnShadow frame, on Color
// (clAppWorkSpace). A page is rendered when it first shows and kept for its drawn
// size; no page image exceeds 16,384 pixels on a side or 256 MiB (a larger size is
// cut back, keeping the page's proportions). The vertical scroll bar, the mouse
// wheel (three lines of 20 pixels a notch) and, with the focus, PageUp/PageDown (a
// client height) and Home/End (first and last page) scroll.
//
// LoadFile reads the file whole (up to 1 GiB), so no file stays open while it
// shows. A file that does not open gives false, shows LastError centred in clWindowText and raises
// nothing. QtPdf is loaded at the first LoadFile (a module beside the library): where it
// cannot be, that call raises EOSError "The PDF component is not available" and the
// control stays empty.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/vcl/controls.h>

#include <memory>
#include <vector>

namespace MediaView {

namespace Private {
class PagePicture;
class PdfRenderer;
} // namespace Private

class TPdf : public Vcl::TCustomControl
{
public:
    explicit TPdf(Vcl::TComponent* owner);
    ~TPdf() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // True when the document opened; the earlier one is gone either way. EOSError
    // without QtPdf (see above).
    bool LoadFile(const Vcl::WideString& fileName);
    void Clear();
    // The loaded path; empty when none.
    const Vcl::WideString& FileName() const noexcept { return m_fileName; }
    // "The file could not be opened.", "The file is not a PDF document." or "The
    // document is protected by a password." in the program's language; empty after
    // a success.
    const Vcl::AnsiString& LastError() const noexcept { return m_lastError; }
    int PageCount() const;
    // 1-based: the page at the top of the client (0 without document).
    int CurrentPage() const noexcept { return m_currentPage; }
    void SetCurrentPage(int page);
    void GotoFirstPage() { SetCurrentPage(1); }
    void GotoPreviousPage() { SetCurrentPage(m_currentPage - 1); }
    void GotoNextPage() { SetCurrentPage(m_currentPage + 1); }
    void GotoLastPage() { SetCurrentPage(PageCount()); }
    // Percent of the page's size at 96 dots per inch; 0 fits the width.
    int Zoom() const noexcept { return m_zoom; }
    void SetZoom(int value);
    // The scroll position in pixels.
    int ScrollTop() const noexcept { return m_top; }

    // The drawn rectangle of the 0-based page in client coordinates (after the
    // scroll), for callers that point at a page.
    Vcl::TRect PageRect(int page);

protected:
    void Paint() override;
    void Resize() override;
    void WndProc(Vcl::TMessage& message) override;
    void KeyDown(std::uint16_t& key, Vcl::TShiftState shift) override;
    bool DoMouseWheel(Vcl::TShiftState shift, int wheelDelta, Vcl::TPoint mousePos) override;
    void Destroy() override;

private:
    struct Page
    {
        double widthPoints = 0;
        double heightPoints = 0;
        Vcl::TRect rect{};                             // in document coordinates
        std::unique_ptr<Private::PagePicture> picture; // null until rendered at its size
    };

    // The pages' places for the current client size and zoom; rendered pages of
    // another size are dropped.
    void Layout_();
    void DrawnSize_(const Page& page, int clientWidth, int& width, int& height) const;
    // The document's height when laid out for this client width.
    int HeightAt_(int clientWidth) const;
    int DocumentHeight_() const;
    void ScrollTo_(int top, bool keepPage = false);
    void UpdateScrollBar_();
    void Fail_(unsigned id);

    std::unique_ptr<Private::PdfRenderer> m_renderer;
    std::vector<Page> m_pages;
    Vcl::WideString m_fileName;
    Vcl::AnsiString m_lastError;
    int m_zoom = 0;
    int m_top = 0;
    int m_currentPage = 0;
    int m_layoutWidth = -1;
    bool m_barShown = false;
};

} // namespace MediaView
