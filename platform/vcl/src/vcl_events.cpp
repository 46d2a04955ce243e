/*
 * Turns a method name into a bound method value and back by walking the object's class record and
 * then its parent classes. The nearest class is searched first, so an entry of a derived class
 * hides one of the same name further up.
 */
#include "platform/vcl/vcl_events.h"

#include "platform/vcl/vcl_classinfo.h"

namespace Vcl {

namespace Private {

void ErrSignature(const std::type_info& wanted, const std::type_info* given)
{
    const AnsiString text = AnsiString::_Format("method of signature %s for an event of signature %s",
                                                given ? given->name() : "(none)", wanted.name());
    Faulter::ThrowAssertException(text.c_str(), "vcl_events", __LINE__);
}

} // namespace Private

TMethod MethodAddress(TObject* object, Textura::LightStringT<char> name)
{
    if (!object || name.IsEmpty())
        return {};
    for (TClass cls = object->ClassType(); cls; cls = cls->ParentClass())
        for (const TMethodInfo& method : cls->Methods)
            if (SameText(method.Name, name))
                return {method.Code(), object, method.Signature};
    return {};
}

AnsiString MethodName(const TMethod& method)
{
    if (!method.Assigned())
        return {};
    // Signatures are compared by value; a method value that carries none gets no name even where
    // its code matches.
    for (TClass cls = method.Data->ClassType(); cls; cls = cls->ParentClass())
        for (const TMethodInfo& entry : cls->Methods)
            if (method.Signature && *entry.Signature == *method.Signature && entry.Code() == method.Code)
                return entry.Name;
    return {};
}

} // namespace Vcl
