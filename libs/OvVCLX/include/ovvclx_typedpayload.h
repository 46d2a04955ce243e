// The payload of a typed parcel of data between controls, shared by the data-exchange
// parcels and the drop items: a link one carries a map of names and values (keys,
// titles), made empty with it; an object one a reference-counted object, empty until
// SetObject. The type is fixed at construction, and every typed access checks it
// first, raising "Object must have dataType <required>, but currently it has dataType
// <current>" ("Link", "Object", "Undefined" for any other value) when it differs.
#pragma once

#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <ZEPT_PropertyMap.h>

#include <utility>

namespace orvBasePkg {

// The type error of a parcel of type `current` asked for `required`.
[[noreturn]] void ThrowDataTypeMismatch(int required, int current);

template <class TypeEnum, TypeEnum Link, TypeEnum Object>
class TypedPayloadT
{
public:
    explicit TypedPayloadT(TypeEnum type)
        : m_type(type), m_pPropertyMap(type == Link ? new ZEPT::PropertyMap : nullptr)
    {}

    TypeEnum GetType() const noexcept { return m_type; }
    // Link parcels only.
    Holdwell::RefPtr<ZEPT::PropertyMap> GetPropertyMap()
    {
        MustHaveType(Link);
        return m_pPropertyMap;
    }
    Holdwell::RefPtrC<ZEPT::PropertyMap> GetPropertyMap() const
    {
        MustHaveType(Link);
        return Holdwell::RefPtrC<ZEPT::PropertyMap>(m_pPropertyMap);
    }
    // The empty string for a name never set.
    Textura::StringT<char16_t> GetProperty(const Textura::StringT<char16_t>& name) const
    {
        MustHaveType(Link);
        return m_pPropertyMap->GetProperty(name);
    }
    void SetProperty(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value)
    {
        MustHaveType(Link);
        m_pPropertyMap->SetProperty(name, value);
    }
    // Object parcels only; a new pointer each time.
    Holdwell::RefObjectPtr GetObject() const
    {
        MustHaveType(Object);
        return m_pObject;
    }
    void SetObject(Holdwell::RefObjectPtr object)
    {
        MustHaveType(Object);
        m_pObject = std::move(object);
    }
    // The type error unless this parcel has `type`.
    void MustHaveType(TypeEnum type) const
    {
        if (m_type != type)
            ThrowDataTypeMismatch(type, m_type);
    }

private:
    TypeEnum m_type;
    Holdwell::RefObjectPtr m_pObject;
    Holdwell::RefPtr<ZEPT::PropertyMap> m_pPropertyMap;
};

} // namespace orvBasePkg
