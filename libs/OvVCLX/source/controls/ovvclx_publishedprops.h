// The rows of the properties TOvWinControl declares, for the class records of the
// library's concrete controls (TOvWinControl's own record publishes none of them).
#pragma once

#include "ovwincontrol.h"

#include <platform/vcl/vcl_classinfo.h>

namespace orvBasePkg::PublishedProps {

using Vcl::Read;
using Vcl::Write;

inline constexpr Vcl::TTypeInfo kTGetAutoSizeEventTypeInfo =
    Vcl::MethodType<TGetAutoSizeEvent>("TGetAutoSizeEvent");

// The colour and the parent colour are stored as the windowed control decides (its
// defaults come from virtual getters, so no fixed default fits every class).
inline constexpr Vcl::TPropInfo Color{"Color",
                                      &Vcl::kTColorTypeInfo,
                                      Read<&Vcl::TControl::Color>,
                                      Write<&Vcl::TControl::SetColor>,
                                      Vcl::NoDefault,
                                      Vcl::StoredBy<&TOvWinControl::_IsColorStored>};
inline constexpr Vcl::TPropInfo ParentColor{"ParentColor",
                                            &Vcl::kBooleanTypeInfo,
                                            Read<&Vcl::TControl::ParentColor>,
                                            Write<&Vcl::TControl::SetParentColor>,
                                            Vcl::NoDefault,
                                            Vcl::StoredBy<&TOvWinControl::_IsParentColorStored>};
inline constexpr Vcl::TPropInfo OnAdjustSize{"OnAdjustSize", &Vcl::kTNotifyEventTypeInfo,
                                             Read<&TOvWinControl::OnAdjustSize>,
                                             Write<&TOvWinControl::OnAdjustSize>};
inline constexpr Vcl::TPropInfo OnChange{"OnChange", &Vcl::kTNotifyEventTypeInfo,
                                         Read<&TOvWinControl::OnChange>, Write<&TOvWinControl::OnChange>};
inline constexpr Vcl::TPropInfo OnGetAutoSize{"OnGetAutoSize", &kTGetAutoSizeEventTypeInfo,
                                              Read<&TOvWinControl::OnGetAutoSize>,
                                              Write<&TOvWinControl::OnGetAutoSize>};

} // namespace orvBasePkg::PublishedProps
