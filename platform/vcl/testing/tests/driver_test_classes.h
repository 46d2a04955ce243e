// Small test controls over the window layer's "Edit" and "Button" classes, a plain
// panel and a painted graphic control, and the login and main forms of tests/forms.
#pragma once

#include <platform/vcl/controls.h>
#include <platform/vcl/forms.h>

#include <functional>
#include <string>
#include <vector>

namespace VclDriverTest {

using namespace Vcl;

// An edit over "Edit" (ES_PASSWORD when PasswordChar is set); records the key and wheel
// messages its window receives.
class TTestEdit : public TWinControl
{
public:
    explicit TTestEdit(TComponent* owner);
    static TClass ClassInfo();
    TClass ClassType() const override;
    bool PasswordChar() const { return m_password; }
    void SetPasswordChar(bool value) { m_password = value; }
    void WndProc(TMessage& message) override;
    std::vector<TMessage> keys;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool m_password = false;
};

// A push button over "Button", clicked as a windowed control is (csClickEvents).
class TTestButton : public TWinControl
{
public:
    explicit TTestButton(TComponent* owner);
    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void CreateParams(TCreateParams& params) override;
};

// A windowed panel that paints its Color; records its mouse and drag messages.
class TTestPanel : public TCustomControl
{
public:
    explicit TTestPanel(TComponent* owner);
    static TClass ClassInfo();
    TClass ClassType() const override;
    void WndProc(TMessage& message) override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    std::vector<unsigned> mouse;
    // "enter", "move", "leave" and "drop from pnlFace", in order; moves only once
    // in a row.
    std::vector<std::string> drags;

protected:
    void Paint() override;
};

// A graphic control filled with its Color.
class TTestBlock : public TGraphicControl
{
public:
    explicit TTestBlock(TComponent* owner) : TGraphicControl(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

protected:
    void Paint() override;
};

// tests/forms/login_form.dfm. btnOk says "Wrong password." for any password but
// "geheim" and otherwise closes with mrOk.
class TfrmLogin : public TForm
{
public:
    explicit TfrmLogin(TComponent* owner) : TForm(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TTestEdit* edtUser = nullptr;
    TTestEdit* edtPassword = nullptr;
    TTestButton* btnOk = nullptr;
    TTestButton* btnCancel = nullptr;
    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
};

// tests/forms/main_form.dfm: btnLogin shows a login form modally and keeps its result.
class TfrmMain : public TForm
{
public:
    explicit TfrmMain(TComponent* owner) : TForm(owner) {}
    static TClass ClassInfo();
    TClass ClassType() const override;

    TTestButton* btnLogin = nullptr;
    TTestPanel* pnlFace = nullptr;
    TTestBlock* blkRed = nullptr;
    TTestEdit* edtCity = nullptr;
    TTestPanel* pnlTarget = nullptr;
    int loginResult = -1;
    // kRepost posts itself again on every delivery while `repost` holds.
    static constexpr unsigned kRepost = 0x8001;
    bool repost = false;
    void WndProc(TMessage& message) override;
    std::function<void()> onLogin; // extra work of btnLogin's handler
    void btnLoginClick(TObject* Sender);
};

void RegisterDriverTestClasses();

} // namespace VclDriverTest
