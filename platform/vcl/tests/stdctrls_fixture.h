// A shown test form for the standard controls, with typing, clicks and pixels.
#pragma once

#include "focus_test_classes.h"
#include "winuser_test_util.h"

#include <platform/vcl/stdctrls.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VclStdTest {

using namespace Vcl;

// Handlers that record "<sender's name> <event>".
class TEventLog : public TObject
{
public:
    std::vector<std::string> lines;
    void Click(TObject* sender) { Add(sender, "OnClick"); }
    void Change(TObject* sender) { Add(sender, "OnChange"); }
    void Select(TObject* sender) { Add(sender, "OnSelect"); }
    void DblClick(TObject* sender) { Add(sender, "OnDblClick"); }
    TNotifyEvent OnClick() { return TNotifyEvent(this, &TEventLog::Click); }
    TNotifyEvent OnChange() { return TNotifyEvent(this, &TEventLog::Change); }
    TNotifyEvent OnSelect() { return TNotifyEvent(this, &TEventLog::Select); }
    // What was recorded, in order, then forgotten.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

private:
    void Add(TObject* sender, const char* event);
};

// The form F at (100, 100), 400 x 300, shown, with the standard controls registered
// and typed keys translated into characters.
class StdControlsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T* Make(const char* name, TWinControl* parent, int x, int y)
    {
        T* c = Create<T>(owner_.get());
        c->SetName(name);
        c->SetText(AnsiString()); // the name became the caption
        c->SetLeft(x);
        c->SetTop(y);
        c->SetParent(parent);
        return c;
    }
    // Types the text (letters and digits) through SendInput, then runs the loop.
    static void Type(const std::string& text);
    // A click at the client point of the window, then the loop.
    static void ClickAt(platform::HWND window, int x, int y);
    // A press at the client point `from` of the window, a move to `to` and the
    // release there, the loop run after each.
    static void DragAt(platform::HWND window, platform::POINT from, platform::POINT to);
    static ::DWORD Style(platform::HWND window);
    TEventLog log_;
    TOwnedPtr<TComponent> owner_;
    VclFocusTest::TFocusForm* form_ = nullptr;

private:
    bool translating_ = false;
};

} // namespace VclStdTest
