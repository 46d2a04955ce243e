// HTML from outside into the kit's documents: any page loads or is refused with the
// kit's error, without a crash, and the document stays well-formed (every item's
// style is in the sheet, every paragraph starts with its first item); a refused page
// leaves the document as it was.
#include "platform/richview/richview.h"
#include "platform/richview/rverror.h"
#include "platform/richview/rvhtmlimporter.h"

#include "well_formed.h"

#include <cstdint>
#include <cstdlib>

using namespace RichView;
using RichViewFuzz::CheckWellFormed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    auto owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet = Vcl::Create<TRVStyle>(owner.get());
    TCustomRichView* rv = Vcl::Create<TCustomRichView>(owner.get());
    rv->SetStyle(sheet);
    rv->SetOptions(rv->Options() + TRVOptions{rvoTagsArePChars});
    rv->AddNL("kept", 0, 0);
    TRvHtmlImporter* importer = Vcl::Create<TRvHtmlImporter>(owner.get());
    importer->SetRichView(rv);
    // The first byte picks the code page.
    const int codePages[] = {1252, 65001, 1200};
    const int codePage = codePages[data[0] % 3];
    try {
        importer->LoadHtml(AnsiString(reinterpret_cast<const char*>(data + 1), int(size - 1)), codePage);
    } catch (const ERichViewError&) {
        if (rv->ItemCount() != 1)
            std::abort();
    }
    CheckWellFormed(rv);
    return 0;
}
