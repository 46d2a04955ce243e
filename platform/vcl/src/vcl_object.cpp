#include "platform/vcl/vcl_object.h"

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <Faulter_Errors.h>

namespace Vcl {

TObject::~TObject() = default;

TClass TObject::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TObject", nullptr};
    return &kClass;
}

TClass TObject::ClassType() const
{
    return ClassInfo();
}

AnsiString TObject::ClassName() const
{
    return ClassType()->Name;
}

TClass TObject::ClassParent() const
{
    return ClassType()->ParentClass();
}

bool TObject::InheritsFrom(TClass ancestor) const
{
    return Vcl::InheritsFrom(ClassType(), ancestor);
}

bool TObject::GetInterface(const IID& iid, void** out)
{
    FAULTER_ASSERT(out != nullptr, "vcl_object", __LINE__);
    for (TClass cls = ClassType(); cls; cls = cls->ParentClass())
        for (const TInterfaceEntry& entry : cls->Interfaces)
            if (entry.Id() == iid) {
                IUnknown* face = entry.Face(this);
                face->AddRef();
                *out = face;
                return true;
            }
    *out = nullptr;
    return false;
}

void TObject::Free()
{
    if (DeferFree_())
        return;
    BeginFree_();
    BeforeDestruction();
    Destroy();
    delete this;
}

bool InheritsFrom(TClass cls, TClass ancestor)
{
    for (; cls; cls = cls->ParentClass())
        if (cls == ancestor)
            return true;
    return false;
}

namespace Private {

void Constructed(TObject* object, TClass expected, bool owned)
{
    const char* broken = nullptr;
    if (object->ClassType() != expected)
        broken = "object->ClassType() == T::ClassInfo()";
    else if (owned && !object->HasOwner_())
        broken = "an owner (Create; CreateOwned for an object without one)";
    if (broken) {
        object->Free();
        Faulter::ThrowAssertException(broken, "vcl_object", __LINE__);
    }
    try {
        object->AfterConstruction();
    } catch (...) {
        object->Free();
        throw;
    }
}

void ErrInvalidCast()
{
    ErrRes<EInvalidCast>(IDS_INVALID_CAST);
}

} // namespace Private

} // namespace Vcl
