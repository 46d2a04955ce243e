// Test frames whose form files (tests/forms) are compiled into the test program, and
// the controls those files hold.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

#include <string>
#include <vector>

namespace VclFrameTest {

using namespace Vcl;

// What the test frames' handlers did, in order ("btnOkClick from btnOk").
std::vector<std::string>& Log();

// The names of the labels whose Loaded ran, in order.
std::vector<std::string>& Loads();

// Registers the controls the form files name.
void RegisterFrameControls();

class TFrameLabel : public TGraphicControl
{
public:
    explicit TFrameLabel(TComponent* owner) : TGraphicControl(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void Loaded() override;
};

class TFrameButton : public TCustomControl
{
public:
    explicit TFrameButton(TComponent* owner);
    static TClass ClassInfo();
    TClass ClassType() const override;
    using TControl::Click;
};

class TFrameEdit : public TFrameButton
{
public:
    explicit TFrameEdit(TComponent* owner) : TFrameButton(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;
};

// tests/forms/test_frame.dfm: lblName, edtName and btnOk, whose OnClick is bound to
// btnOkClick.
class TTestFrame : public TFrame
{
public:
    explicit TTestFrame(TComponent* owner) : TFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TFrameLabel* lblName = nullptr;
    TFrameEdit* edtName = nullptr;
    TFrameButton* btnOk = nullptr;
    void btnOkClick(TObject* Sender);
};

// tests/forms/test_frame2.dfm, read after TTestFrame's: its values win, and it adds
// btnCancel.
class TTestFrame2 : public TTestFrame
{
public:
    explicit TTestFrame2(TComponent* owner) : TTestFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TFrameButton* btnCancel = nullptr;
};

// tests/forms/bogus_frame.dfm: lblName, then a property that btnOk does not have, on
// line 7.
class TBogusFrame : public TFrame
{
public:
    explicit TBogusFrame(TComponent* owner) : TFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;
};

// No form file of its own, and none above it.
class TNoResourceFrame : public TFrame
{
public:
    explicit TNoResourceFrame(TComponent* owner) : TFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;
};

// tests/forms/host_frame.dfm: a TTestFrame held inline as Inner, with its own
// caption for Inner's lblName.
class THostFrame : public TFrame
{
public:
    explicit THostFrame(TComponent* owner) : TFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TTestFrame* Inner = nullptr;
};

// tests/forms/scroll_frame.dfm: 100 x 100 with its vertical bar turned off and btnFar
// at top 300.
class TScrollFrame : public TFrame
{
public:
    explicit TScrollFrame(TComponent* owner) : TFrame(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TFrameButton* btnFar = nullptr;
};

} // namespace VclFrameTest
