// Two concrete standard controls of the tests: THostedEdit over a native edit, with a
// read-only flag of its own and the edit's change notice passed on (it records the
// calls the tests follow in Log), and THostedLabel over the owner-drawn static text,
// whose window answers the WM_DRAWITEM it receives with the native drawing so that
// its colours can be read as pixels.
#pragma once

#include "ovstandardcontrolbase.h"

#include <knobwork_edit.h>
#include <knobwork_statictext.h>

#include <string>
#include <vector>

namespace OvVclxTest {

class THostedEdit : public orvBasePkg::TOvStandardControlBase
{
public:
    explicit THostedEdit(Vcl::TComponent* owner) : TOvStandardControlBase(owner) {}
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override { return ClassInfo(); }

    bool _GetReadOnly() const override { return m_readOnly; }
    void _SetReadOnly(bool value) override;
    void ApplyColorToControl() override;
    Knobwork::Edit* NativeEdit() const { return static_cast<Knobwork::Edit*>(NativeControl()); }
    // The native edit's EN_CHANGE, which its parent receives, goes to the native
    // DoChanged, as the library's edit does it.
    void Dispatch(Vcl::TMessage& message) override;

    std::vector<std::string> Log;
    // Set before construction ends (by a subclass's constructor): CreateControl
    // makes nothing.
    bool MakeNothing = false;

protected:
    void CreateControl() override;
    void DoChanged() override
    {
        Log.push_back("DoChanged");
        TOvStandardControlBase::DoChanged();
    }

private:
    bool m_readOnly = false;
};

// A THostedEdit whose CreateControl makes no native control.
class TEmptyHostedEdit : public THostedEdit
{
public:
    explicit TEmptyHostedEdit(Vcl::TComponent* owner) : THostedEdit(owner) { MakeNothing = true; }
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override { return ClassInfo(); }
};

class THostedLabel : public orvBasePkg::TOvStandardControlBase
{
public:
    explicit THostedLabel(Vcl::TComponent* owner) : TOvStandardControlBase(owner) {}
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override { return ClassInfo(); }

    bool _GetReadOnly() const override { return m_readOnly; }
    void _SetReadOnly(bool value) override
    {
        m_readOnly = value;
        TOvStandardControlBase::_SetReadOnly(value);
    }
    void Dispatch(Vcl::TMessage& message) override;

protected:
    void CreateControl() override;

private:
    bool m_readOnly = false;
};

} // namespace OvVclxTest
