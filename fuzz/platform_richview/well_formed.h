// What both fuzz targets check of a document after a load: every item's style is in
// the sheet, every paragraph starts with its first item and keeps one paragraph style.
#pragma once

#include "platform/richview/richview.h"

#include <cstdlib>

namespace RichViewFuzz {

inline void CheckWellFormed(RichView::TCustomRichView* rv)
{
    RichView::TRVStyle* sheet = rv->Style();
    for (int i = 0; i < rv->ItemCount(); ++i) {
        const int style = rv->GetItemStyle(i);
        if (style >= sheet->TextStyles()->Count() ||
            (style < 0 && style != RichView::rvsBreak && style != RichView::rvsListMarker))
            std::abort();
        if (rv->GetItemPara(i) >= sheet->ParaStyles()->Count() || (i == 0 && !rv->IsParaStart(0)))
            std::abort();
        if (style == RichView::rvsListMarker && !rv->IsParaStart(i))
            std::abort();
        if (i > 0 && !rv->IsParaStart(i) && rv->GetItemPara(i) != rv->GetItemPara(i - 1))
            std::abort();
    }
}

} // namespace RichViewFuzz
