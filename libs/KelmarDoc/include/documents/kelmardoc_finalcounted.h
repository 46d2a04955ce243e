#pragma once

#include <Loomer_MTRefObject.h>

namespace KelmarDoc {

// The counted base of fields, blocks and documents. Its counting functions are final,
// so that pointers to these objects (Holdwell::AutoPtr, which looks for
// FinalCountingProtocol) call them directly and the empty notifications cost nothing,
// instead of going through the object's table from the shared routine.
class FinalCountedObject : public Loomer::MTRefObject
{
public:
    using FinalCountingProtocol = FinalCountedObject;
    using Loomer::MTRefObject::MTRefObject;

    int AddRef_() final { return MTRefObject::AddRef_(); }
    int Release_() final { return MTRefObject::Release_(); }
    void AttachedToPointer_(void*) final {}
    void DetachedFromPointer_(void*) final {}
};

} // namespace KelmarDoc
