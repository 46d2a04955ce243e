// The published properties that the edit's and the memo's class records share and
// that the class library and the control base do not declare with these defaults.
#pragma once

#include "ovedit.h"

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_controls.h>

namespace orvBasePkg::EditProps {

using Vcl::NoDefault;
using Vcl::Read;
using Vcl::StoredBy;
using Vcl::Write;

// Color and ParentColor as TOvWinControl starts and stores them: their defaults are
// the virtual getters' answers, so no fixed default applies.
inline constexpr Vcl::TPropInfo Color{"Color",
                                      &Vcl::kTColorTypeInfo,
                                      Read<&Vcl::TControl::Color>,
                                      Write<&Vcl::TControl::SetColor>,
                                      NoDefault,
                                      StoredBy<&TOvWinControl::_IsColorStored>};
inline constexpr Vcl::TPropInfo ParentColor{"ParentColor",
                                            &Vcl::kBooleanTypeInfo,
                                            Read<&Vcl::TControl::ParentColor>,
                                            Write<&Vcl::TControl::SetParentColor>,
                                            NoDefault,
                                            StoredBy<&TOvWinControl::_IsParentColorStored>};
// ReadOnly and ShowBorder with the defaults a new edit has, so that a form file keeps
// them only when they differ.
inline constexpr Vcl::TPropInfo ReadOnly{"ReadOnly", &Vcl::kBooleanTypeInfo,
                                         Read<&TOvWinControl::_GetReadOnly>,
                                         Write<&TOvControlBase::_SetReadOnly>, Vcl::Default(false)};
inline constexpr Vcl::TPropInfo ShowBorder{"ShowBorder", &Vcl::kBooleanTypeInfo,
                                           Read<&TOvControlBase::_GetShowBorder>,
                                           Write<&TOvControlBase::_SetShowBorder>, Vcl::Default(true)};
inline constexpr Vcl::TPropInfo OnGetAutoSize{"OnGetAutoSize", &kTGetAutoSizeEventTypeInfo,
                                              Read<&TOvWinControl::OnGetAutoSize>,
                                              Write<&TOvWinControl::OnGetAutoSize>};
inline constexpr Vcl::TPropInfo OnChange{"OnChange", &Vcl::kTNotifyEventTypeInfo,
                                         Read<&TOvWinControl::OnChange>, Write<&TOvWinControl::OnChange>};

} // namespace orvBasePkg::EditProps
