/*
 * Announces a process's main window under a name, so that a later process can find it. The
 * registering object keeps a named shared block open, so the name can be found for as long as that
 * object lives. PrevInstanceIsRunning opens the block, reads the window value and hands it to the
 * function set by SetActivateWindowFunc, if there is one.
 */
#include "Loomer_SingleInstance.h"

#include "Loomer_Kernel.h"

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <atomic>
#include <cstring>

namespace Loomer {

namespace {

std::atomic<ActivateWindowFunc> g_ActivateWindow{nullptr};

} // namespace

ActivateWindowFunc SetActivateWindowFunc(ActivateWindowFunc function)
{
    return g_ActivateWindow.exchange(function);
}

SingleInstance::SingleInstance(const Textura::StringT<char16_t>& name) : m_Name(name) {}

SingleInstance::~SingleInstance()
{
    if (m_hBlock)
        Kernel::CloseHandle(m_hBlock);
}

// The block (8 bytes, little-endian): the main window handle as a 64-bit value.
void SingleInstance::Register(void* mainWindow)
{
    Kernel::HANDLE block = Kernel::CreateFileMappingW(sizeof(std::uint64_t), m_Name.c_str());
    // Creating a block whose name exists also yields a handle, so the last error alone tells the
    // cases apart. It is saved before CloseHandle can change it.
    const std::uint32_t error = platform::GetLastError();
    if (error == platform::err::AlreadyExists) {
        Kernel::CloseHandle(block);
        Faulter::ThrowAssertException("::GetLastError() != ERROR_ALREADY_EXISTS",
                                      "source\\loomer_singleinstance", __LINE__);
    }
    if (!block)
        Kernel::ThrowSysError(error, platform::err::InvalidHandle);
    if (m_hBlock)
        Kernel::CloseHandle(m_hBlock);
    m_hBlock = block;
    const auto window = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(mainWindow));
    std::memcpy(Kernel::MapViewOfFile(block), &window, sizeof window);
}

bool SingleInstance::PrevInstanceIsRunning() const
{
    Kernel::HANDLE block = Kernel::OpenFileMappingW(m_Name.c_str());
    if (!block)
        return false;
    std::uint64_t window = 0;
    // The mapped bytes last only while the handle is open, so the value is copied out before the
    // close.
    std::memcpy(&window, Kernel::MapViewOfFile(block), sizeof window);
    Kernel::CloseHandle(block);
    if (ActivateWindowFunc activate = g_ActivateWindow.load())
        activate(window);
    return true;
}

} // namespace Loomer
