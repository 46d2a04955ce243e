// The base of writers of definitions: reports the start, the end and the progress
// of a write to optional handlers, the counterpart of the parsing library's reader
// base.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <vosk_Closures.h>

namespace KelmarDef {

// Single-threaded: handlers are called on the writing thread.
class DefWriterBase : public Holdwell::RefObject
{
public:
    DefWriterBase() = default;
    ~DefWriterBase() override = default;

    void DoBegin() { OnBegin(this); }
    void DoEnd() { OnEnd(this); }
    // Nothing is reported while the range is empty; the position is passed on as it is.
    void DoProgress(long long position, long long lower, long long upper)
    {
        if (upper != lower)
            OnProgress(this, position, lower, upper);
    }

    vosk::ClosureT<void(DefWriterBase*)> OnBegin;
    vosk::ClosureT<void(DefWriterBase*)> OnEnd;
    vosk::ClosureT<void(DefWriterBase*, long long, long long, long long)> OnProgress;
};

} // namespace KelmarDef
