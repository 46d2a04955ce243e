// Message dispatch through the class records' message tables.
#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_messages.h"

namespace Vcl {

namespace {

// The tables are short (a class names a handful of messages), so a scan beats any
// index; the search stops at the first class that names the number.
bool DispatchFrom(TObject* object, TClass cls, TMessage& message)
{
    for (; cls; cls = cls->ParentClass())
        for (const TMessageEntry& entry : cls->Messages)
            if (entry.Msg == message.Msg) {
                entry.Handler(object, message);
                return true;
            }
    return false;
}

} // namespace

void TObject::Dispatch(TMessage& message)
{
    if (!DispatchFrom(this, ClassType(), message))
        DefaultHandler(message);
}

void TObject::Inherited(TClass cls, TMessage& message)
{
    if (!DispatchFrom(this, cls ? cls->ParentClass() : nullptr, message))
        DefaultHandler(message);
}

} // namespace Vcl
