// SingleInstance: lets a second start of a program find the first one and bring its
// main window to the front. The first instance registers a named shared block of
// 8 bytes holding its main window's handle, the whole of it: a window handle here
// carries its process in its upper half, which another process needs to reach the
// window. The block lives exactly as long as the registering object (or its process).
#pragma once

#include <Textura_String.h>

#include <cstdint>

namespace Loomer {

class SingleInstance
{
public:
    explicit SingleInstance(const Textura::StringT<char16_t>& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Only for an instance that found no earlier one: a block that exists already is
    // a broken assumption and raises.
    void Register(void* mainWindow);
    // True when an instance has registered the name and is still alive; that
    // instance's window is then handed to the activation function.
    bool PrevInstanceIsRunning() const;

private:
    Textura::StringT<char16_t> m_Name;
    void* m_hBlock = nullptr;
};

// Brings the window of the first instance to the front (restoring it when
// minimised). The user interface installs it; by default nothing happens.
using ActivateWindowFunc = void (*)(std::uint64_t window);
ActivateWindowFunc SetActivateWindowFunc(ActivateWindowFunc function);

} // namespace Loomer
