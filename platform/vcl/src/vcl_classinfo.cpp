#include "platform/vcl/vcl_classinfo.h"

namespace Vcl {

AnsiString TTypeInfo::TypeName() const
{
    if (Name)
        return Name;
    return ClassType ? AnsiString(ClassType()->Name) : AnsiString();
}

platform::HMODULE TClassInfo::Module() const
{
    return platform::ModuleFromAddress(this);
}

const TFieldInfo* FindPublishedField(TClass cls, Textura::LightStringT<char> name)
{
    if (name.IsEmpty())
        return nullptr;
    for (; cls; cls = cls->ParentClass())
        for (const TFieldInfo& field : cls->Fields)
            if (SameText(field.Name, name))
                return &field;
    return nullptr;
}

} // namespace Vcl
