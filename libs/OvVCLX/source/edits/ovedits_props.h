// The published properties and events that the edit and the memo share, in their
// order; each class record inserts its own after "ReadOnly" and "WordWrap".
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
inline constexpr Vcl::TPropInfo OnGetAutoSize{"OnGetAutoSize", &kTGetAutoSizeEventTypeInfo,
                                              Read<&TOvWinControl::OnGetAutoSize>,
                                              Write<&TOvWinControl::OnGetAutoSize>};
inline constexpr Vcl::TPropInfo OnChange{"OnChange", &Vcl::kTNotifyEventTypeInfo,
                                         Read<&TOvWinControl::OnChange>, Write<&TOvWinControl::OnChange>};

} // namespace orvBasePkg::EditProps
