// Frames: TCustomFrame and TFrame, the roots of form files of their own that other
// form files hold.
//
// A class derived from TFrame reads its own form files when it is made
// (InitInheritedComponent from TFrame down to the class; EResNotFound "Resource %s
// not found" with the class's name when no class of the chain has one); TFrame
// itself reads none. A frame that a parent's form file holds `inline` is made so
// too, so it has its own children before the parent's file gives its values for
// them (`inherited` entries found among the frame's components).
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_scrolling.h"

namespace Vcl {

class TCustomFrame : public TScrollingWinControl
{
public:
    // 320 x 240, accepting controls.
    explicit TCustomFrame(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The form files are read here, where the most derived class is known, before
    // the component's insertion is announced.
    void AfterConstruction() override;

protected:
    // What a frame's form file makes is the frame's own, wherever the file is read.
    TComponent* GetChildOwner() override { return this; }
};

class TFrame : public TCustomFrame
{
public:
    explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}

    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
