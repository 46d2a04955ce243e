#include "ovvclx_reghelpers.h"

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>

#include <platform/syserror.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/vcl_strings.h>
#include <platform/winuser.h>

namespace orvBasePkg {

namespace {

constexpr unsigned kPlacementLength = 44;
static_assert(sizeof(platform::WINDOWPLACEMENT) == kPlacementLength);

void Require(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, "ovvclx_reghelpers", line);
}

class RegForm : public Holdwell::RefObject, public Hivemark::IRegForm
{
public:
    explicit RegForm(Vcl::TForm* form) : m_pForm(form)
    {
        Require(m_pForm != nullptr, "m_pForm != NULL", __LINE__);
    }

    void GetFormPlacement(int& left, int& top, int& right, int& bottom,
                          Hivemark::FormStateEnum& state) const override
    {
        platform::WINDOWPLACEMENT placement{};
        placement.length = kPlacementLength;
        if (!platform::GetWindowPlacement(m_pForm->Handle(), &placement))
            Faulter::CheckSysError(platform::GetLastError());
        left = placement.rcNormalPosition.left;
        top = placement.rcNormalPosition.top;
        right = placement.rcNormalPosition.right;
        bottom = placement.rcNormalPosition.bottom;
        state = placement.showCmd == platform::SW_SHOWMAXIMIZED   ? Hivemark::fsMaximized
                : placement.showCmd == platform::SW_SHOWMINIMIZED ? Hivemark::fsMinimized
                                                                  : Hivemark::fsNormal;
    }

    void SetFormPlacement(int left, int top, int right, int bottom, Hivemark::FormStateEnum state) override
    {
        platform::WINDOWPLACEMENT placement{};
        placement.length = kPlacementLength;
        placement.showCmd = state == Hivemark::fsMaximized   ? platform::SW_SHOWMAXIMIZED
                            : state == Hivemark::fsMinimized ? platform::SW_SHOWMINIMIZED
                                                             : platform::SW_SHOWNORMAL;
        placement.rcNormalPosition = {left, top, right, bottom};
        if (!platform::SetWindowPlacement(m_pForm->Handle(), &placement))
            Faulter::CheckSysError(platform::GetLastError());
    }

private:
    Vcl::TForm* m_pForm;
};

class RegStrings : public Holdwell::RefObject, public Hivemark::IRegStrings
{
public:
    explicit RegStrings(Vcl::TStrings* strings) : m_pStrings(strings)
    {
        Require(m_pStrings != nullptr, "m_pStrings != NULL", __LINE__);
    }

    void Add(const Textura::StringT<char16_t>& text) override { m_pStrings->Add(Vcl::AnsiString(text)); }
    void BeginUpdate() override { m_pStrings->BeginUpdate(); }
    void Empty() override { m_pStrings->Clear(); }
    void EndUpdate() override { m_pStrings->EndUpdate(); }
    int GetCount() const override { return m_pStrings->Count(); }
    Textura::StringT<char16_t> Get(int index) const override
    {
        return Textura::StringT<char16_t>(m_pStrings->Strings(index));
    }

private:
    Vcl::TStrings* m_pStrings;
};

} // namespace

Hivemark::IRegFormPtr GetRegFormInterface(Vcl::TForm* form)
{
    return Hivemark::IRegFormPtr(new RegForm(form));
}

Hivemark::IRegStringsPtr GetRegStringsInterface(Vcl::TStrings* strings)
{
    return Hivemark::IRegStringsPtr(new RegStrings(strings));
}

} // namespace orvBasePkg
