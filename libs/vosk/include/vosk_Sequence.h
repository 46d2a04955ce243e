// ISequence: a stream of COM-style elements handed out one by one, in the order of
// the comparer the sequence was built with. The query engine's sequences yield
// doc-pointer objects; the sorted-sequence operations merge, filter and make them
// unique.
#pragma once

#include <vosk_QueryTerminateStatus.h>

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace vosk {

struct ISequence : public IUnknown
{
    // Whether no element is left.
    virtual bool AtEnd() const = 0;

    // A new sequence that continues from the same place, independently of this one.
    virtual Holdwell::CoPtr<ISequence> Clone() const = 0;

    // Moves the next element into element and steps past it; false when none is left
    // (or the query was stopped), leaving element as it was.
    virtual bool GetNext(Holdwell::CoPtr<IUnknown>& element) = 0;

    // The next element without stepping past it; false as for GetNext.
    virtual bool Peek(Holdwell::CoPtr<IUnknown>& element) const = 0;

    // Exchanges the state of two sequences of the same class.
    virtual void Swap(const Holdwell::CoPtr<ISequence>& other) = 0;

    // Attaches the cancellation flag polled before each element; an empty pointer
    // detaches the one attached.
    virtual void SetTerminateStatus(Holdwell::CoPtr<IQueryTerminateStatus> status) = 0;

protected:
    ~ISequence() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::ISequence, 0x9D3F2A6E, 0x47B1, 0x4C0A, 0x8E, 0x55, 0x21, 0xB7, 0xC9, 0x03, 0x6F,
                     0xD4);
