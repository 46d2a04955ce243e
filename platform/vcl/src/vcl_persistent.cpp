/*
 * Provides the base for objects that can be copied into one another and named by a path. Assign
 * turns the call round to the source's AssignTo, whose base version reports an error through the
 * target, so a pair of classes that neither side handles ends in EConvertError.
 */
#include "platform/vcl/vcl_persistent.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

namespace Vcl {

TClass TPersistent::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TPersistent", &TObject::ClassInfo};
    return &kClass;
}

TClass TPersistent::ClassType() const
{
    return ClassInfo();
}

void TPersistent::Assign(TPersistent* source)
{
    if (!source)
        AssignError(nullptr);
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest)
{
    dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* source)
{
    Private::ErrRes<EConvertError>(Private::IDS_ASSIGN_ERROR,
                                   source ? source->ClassName() : AnsiString("nil"), ClassName());
}

// Builds the path from the outermost owner inwards: an owner with the path "Form1" and an object
// of class TFont give "Form1.TFont". An owner with an empty path adds nothing, not even the dot.
AnsiString TPersistent::GetNamePath()
{
    AnsiString path = ClassName();
    if (TPersistent* owner = GetOwner()) {
        const AnsiString ownerPath = owner->GetNamePath();
        if (!ownerPath.IsEmpty())
            path = ownerPath + "." + path;
    }
    return path;
}

} // namespace Vcl
