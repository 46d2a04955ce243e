// The screenshot scene: a read-only editor (no caret) 200 x 100 at (40, 30) on a
// top-level window with a one-pixel border, holding two breaks and nothing else.
#pragma once

#include "platform/richview/rvedit.h"

#include <cstdint>
#include <vector>

namespace RichViewScene {

// An editor on a top-level window of its own.
class TPopupEditor : public RichView::TRichViewEdit
{
public:
    explicit TPopupEditor(Vcl::TComponent* owner) : TRichViewEdit(owner) {}

protected:
    void CreateParams(Vcl::TCreateParams& params) override;
};

inline constexpr int kX = 40;
inline constexpr int kY = 30;
inline constexpr int kWidth = 200;
inline constexpr int kHeight = 100;

// The editor, shown; `editor` receives it.
Vcl::TOwnedPtr<Vcl::TComponent> Make(RichView::TCustomRichViewEdit** editor);

// The window's pixels (0x00RRGGBB, top row first), border included, from the
// scene's coordinates.
std::vector<std::uint32_t> Expected();

} // namespace RichViewScene
