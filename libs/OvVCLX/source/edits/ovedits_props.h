// The published properties that the edit's and the memo's class records share and
// that the class library and the control base do not declare with these defaults.
#pragma once

#include "controls/ovvclx_publishedprops.h"
#include "ovedit.h"

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_controls.h>

#include <array>
#include <cstddef>

namespace orvBasePkg::EditProps {

using Vcl::NoDefault;
using Vcl::Read;
using Vcl::StoredBy;
using Vcl::Write;

// Color, ParentColor, OnChange and OnGetAutoSize as TOvWinControl declares them (the
// rows every concrete control of the library shares).
using PublishedProps::Color;
using PublishedProps::OnChange;
using PublishedProps::OnGetAutoSize;
using PublishedProps::ParentColor;

// ReadOnly and ShowBorder with the defaults a new edit has, so that a form file keeps
// them only when they differ.
inline constexpr Vcl::TPropInfo ReadOnly{"ReadOnly", &Vcl::kBooleanTypeInfo,
                                         Read<&TOvWinControl::_GetReadOnly>,
                                         Write<&TOvControlBase::_SetReadOnly>, Vcl::Default(false)};
inline constexpr Vcl::TPropInfo ShowBorder{"ShowBorder", &Vcl::kBooleanTypeInfo,
                                           Read<&TOvControlBase::_GetShowBorder>,
                                           Write<&TOvControlBase::_SetShowBorder>, Vcl::Default(true)};

// A text control's published properties: the ones both controls publish (AutoSize
// with the class's default), then the class's own, then the events.
// (OnEnter and OnExit come from the control base's own record.)
inline constexpr std::size_t kSharedCount = 17;
inline constexpr std::size_t kEventCount = 12;
template <std::size_t N>
std::array<Vcl::TPropInfo, kSharedCount + N + kEventCount> Record(bool autoSize,
                                                                  const std::array<Vcl::TPropInfo, N>& own)
{
    namespace P = Vcl::ControlProps;
    namespace B = ControlBaseProps;
    const Vcl::TPropInfo shared[] = {
        P::Align,
        P::Anchors,
        {"AutoSize", &Vcl::kBooleanTypeInfo, Read<&TOvWinControl::_GetAutoSize>,
         Write<&TOvWinControl::_SetAutoSize>, Vcl::Default(autoSize)},
        Color,
        P::Constraints,
        P::Enabled,
        P::Font,
        ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        ReadOnly,
        ShowBorder,
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        B::Text,
        P::Visible,
    };
    const Vcl::TPropInfo events[] = {
        B::OnCanResize2, OnChange,       P::OnClick,      P::OnDblClick,  OnGetAutoSize, P::OnKeyDown,
        P::OnKeyPress,   P::OnMouseDown, B::OnMouseLeave, P::OnMouseMove, P::OnMouseUp,  P::OnResize,
    };
    static_assert(std::size(shared) == kSharedCount && std::size(events) == kEventCount);
    std::array<Vcl::TPropInfo, kSharedCount + N + kEventCount> all{};
    std::size_t at = 0;
    for (const Vcl::TPropInfo& p : shared)
        all[at++] = p;
    for (const Vcl::TPropInfo& p : own)
        all[at++] = p;
    for (const Vcl::TPropInfo& p : events)
        all[at++] = p;
    return all;
}

} // namespace orvBasePkg::EditProps
