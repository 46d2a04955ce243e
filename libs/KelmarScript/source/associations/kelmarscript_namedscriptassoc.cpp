/*
 * Pairs a caller's automation object with a caller's key. An empty key or an unbound object is
 * accepted at construction and only makes IsComplete false.
 */
#include <kelmarscript_namedscriptassoc.h>

#include <Faulter_Errors.h>

namespace KelmarScript {

namespace {
constexpr const char* kFile = "source\\kelmarscript_namedscriptassoc";
}

NamedScriptAssoc::NamedScriptAssoc(const String& key, Holdwell::CoPtr<Actwell::DynamicObject> object)
    : ScriptAssoc(String()), m_pObject(object)
{
    SetKey(key);
}

Holdwell::CoPtr<Actwell::DynamicObject> NamedScriptAssoc::GetDispatchObject() const
{
    // The missing object is reported here, at first use, because the constructor lets it pass.
    if (m_pObject.IsNull())
        Faulter::ThrowAssertException("m_pObject.IsBound()", kFile, __LINE__);
    return m_pObject;
}

Holdwell::AutoPtr<NamedScriptAssoc> NewNamedScriptAssoc(const Textura::StringT<char16_t>& key,
                                                        Holdwell::CoPtr<Actwell::DynamicObject> object)
{
    return Holdwell::AutoPtr<NamedScriptAssoc>(
        new Holdwell::AutoObject<NamedScriptAssoc, Holdwell::RefObject>(key, object));
}

} // namespace KelmarScript
