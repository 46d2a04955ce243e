// HTML pages into the kit's documents.
//
// LoadHtml appends a page's content to the target's document, adding the text, list
// styles it needs to the sheet (not standard), without undo; the caller formats.
// The page is read whole into a document of its own first: a page refused (elements
// nested deeper than kMaxHtmlDepth raise ERichViewError "HTML nested too deeply")
// leaves the target's document as it was. The parser never reaches a file or the
// network.
#pragma once

#include "platform/richview/richview.h"
#include "platform/richview/rvformats.h"

#include "platform/vcl/classes.h"

namespace RichView {

inline constexpr int kMaxHtmlDepth = 256;

class TRvHtmlImporter : public Vcl::TComponent
{
public:
    explicit TRvHtmlImporter(Vcl::TComponent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // The target; cleared when it is destroyed.
    TCustomRichView* RichView() const noexcept { return m_richView; }
    void SetRichView(TCustomRichView* view);

    Vcl::AnsiString DefaultFontName = "Times New Roman";
    Vcl::AnsiString DefaultCodeFontName = "Courier New";
    int DefaultFontSize = 10;
    int DefaultCodeFontSize = 10;
    Vcl::AnsiString BasePath;

    // `text` in `codePage`: 1252, 65001 (UTF-8) or 1200 (UTF-16 little-endian). A
    // hyperlink raises the target's OnReadHyperlink with DocFormat rvlfHTML. Raises
    // ERichViewError without a target.
    void LoadHtml(const Vcl::AnsiString& text, int codePage = 1252);

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    TCustomRichView* m_richView = nullptr;
};

} // namespace RichView
