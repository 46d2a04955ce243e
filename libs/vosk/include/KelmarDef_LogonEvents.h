// The logon events that a session's environment passes to the services that listen.
// Declared here, beside the templates, because the users library implements it
// without linking the definition library, whose headers include this one.
#pragma once

#include <platform/com.h>

namespace KelmarDef {

struct ILogonEvents : public IUnknown
{
    virtual void AfterLogon() = 0;
    virtual void AfterLogoff() = 0;
    virtual void BeforeLogon() = 0;
    virtual void BeforeLogoff() = 0;

protected:
    ~ILogonEvents() = default;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ILogonEvents, 0x6E924D3C, 0xC7C9, 0x429E, 0xB0, 0x09, 0x2B, 0x6B, 0x1A, 0x35,
                     0x71, 0x46);
