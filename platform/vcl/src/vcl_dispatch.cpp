// Message dispatch through the class records' message tables.
#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_messages.h"

namespace Vcl {

// The tables are short (a class names a handful of messages), so a scan beats any
// index; the search stops at the first class that names the number.
const TMessageEntry* FindMessageHandler(TClass cls, std::uint32_t msg)
{
    for (; cls; cls = cls->ParentClass())
        for (const TMessageEntry& entry : cls->Messages)
            if (entry.Msg == msg)
                return &entry;
    return nullptr;
}

namespace {

bool DispatchFrom(TObject* object, TClass cls, TMessage& message)
{
    const TMessageEntry* entry = FindMessageHandler(cls, message.Msg);
    if (!entry)
        return false;
    entry->Handler(object, message);
    return true;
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
