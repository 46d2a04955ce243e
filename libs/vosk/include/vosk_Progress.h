// IProgress: the progress and cancel channel that a caller hands to a long operation
// (a bulk update, an index export). The operation sets a range and moves the
// position through it, may show a message, and asks whether the user interrupted
// it; listeners (IProgressEvents) are asked in their turn when the user interrupts.
// The slot order is part of the contract: other libraries call through it.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace vosk {

struct IProgressEvents : public IUnknown
{
    // A listener sets `interrupt` to stop the operation.
    virtual void QueryInterrupt(bool& interrupt) = 0;

protected:
    ~IProgressEvents() = default;
};

struct IProgress : public IUnknown
{
    virtual void AddProgressEvents(Holdwell::CoPtr<IProgressEvents> events) = 0;
    virtual bool IsInterrupted() = 0;
    virtual int GetMaxPosition() = 0;
    virtual int GetMinPosition() = 0;
    virtual int GetPosition() = 0;
    virtual void SetRange(int minPosition, int maxPosition, int position) = 0;
    virtual void RemoveProgressEvents(Holdwell::CoPtr<IProgressEvents> events) = 0;
    virtual void SetMessage(Textura::StringT<char16_t> message) = 0;
    // Clamps the position into the range and writes the clamped value back.
    virtual void SetPosition(int& position) = 0;

protected:
    ~IProgress() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IProgress, 0x8573FAEE, 0x34BD, 0x407B, 0x96, 0xD0, 0x31, 0x90, 0x75, 0x70, 0x40,
                     0xF0);
PLATFORM_DEFINE_UUID(vosk::IProgressEvents, 0x4E0C8B52, 0x93A1, 0x4F6D, 0xB2, 0x47, 0x1D, 0x6E, 0x95, 0x0A,
                     0xC3, 0x38);
