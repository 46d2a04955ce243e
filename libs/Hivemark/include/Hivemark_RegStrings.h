// The list of texts a key fills or reads when the list is kept elsewhere (a
// string list of the user interface).
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

namespace Hivemark {

class IRegStrings : public virtual Holdwell::RefObjectBase
{
public:
    virtual void Add(const Textura::StringT<char16_t>& text) = 0;
    virtual void BeginUpdate() = 0;
    virtual void Empty() = 0;
    virtual void EndUpdate() = 0;
    virtual int GetCount() const = 0;
    virtual Textura::StringT<char16_t> Get(int index) const = 0;

protected:
    ~IRegStrings() = default;
};

using IRegStringsPtr = Holdwell::AutoPtr<IRegStrings>;

} // namespace Hivemark
