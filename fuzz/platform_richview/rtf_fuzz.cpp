// RTF from outside into the kit's documents: anything loads or is refused without a
// crash, the document stays well-formed (every item's style is in the sheet, every
// paragraph starts with its first item), and what it holds is written as RTF that
// reads back whole.
#include "platform/richview/richview.h"
#include "platform/vcl/vcl_streams.h"

#include "well_formed.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace RichView;
using RichViewFuzz::CheckWellFormed;

namespace {

bool Load(TCustomRichView* rv, const void* data, std::size_t size)
{
    Vcl::TMemoryStream s;
    if (size)
        s.WriteBuffer(data, std::int32_t(size));
    s.SetPosition(0);
    return rv->LoadRTFFromStream(&s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    auto owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet = Vcl::Create<TRVStyle>(owner.get());
    TCustomRichView* rv = Vcl::Create<TCustomRichView>(owner.get());
    rv->SetStyle(sheet);
    rv->SetOptions(rv->Options() + TRVOptions{rvoTagsArePChars});
    rv->RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    rv->RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    Load(rv, data, size);
    CheckWellFormed(rv);

    Vcl::TMemoryStream out;
    rv->SaveRTFToStream(&out, false);
    TCustomRichView* back = Vcl::Create<TCustomRichView>(owner.get());
    back->SetStyle(sheet);
    back->SetOptions(rv->Options());
    back->RTFReadProperties() = rv->RTFReadProperties();
    if (!Load(back, out.Memory(), std::size_t(out.Size())))
        std::abort();
    CheckWellFormed(back);
    return 0;
}
