// Persistent objects: what can be assigned and has a place in a form file.
#pragma once

#include "platform/vcl/vcl_object.h"

namespace Vcl {

class TFiler; // the filer of the streaming units

class TPersistent : public TObject
{
public:
    static TClass ClassInfo();
    TClass ClassType() const override;

    // Copies `source` into this object: source->AssignTo(this), which raises
    // EConvertError "Cannot assign a <source class> to a <this class>" unless a class
    // on either side knows the other ("nil" for a null source).
    virtual void Assign(TPersistent* source);

    // The object's path as the designer and error texts name it ("Grid1.Columns[1]"):
    // the class name, after its owner's path and a dot when it has an owner with one.
    virtual AnsiString GetNamePath();

    // The object's owner for the name path; null here.
    virtual TPersistent* GetOwner() { return nullptr; }

protected:
    friend class TFiler;
    friend class TReader;
    friend class TWriter;

    virtual void AssignTo(TPersistent* dest);
    // Declares the properties a form file holds beside the published ones; the filer
    // calls it. Nothing here.
    virtual void DefineProperties(TFiler* filer) {}
    // Raises the assignment error for `source` (null: "nil") into this object.
    [[noreturn]] void AssignError(TPersistent* source);
};

} // namespace Vcl
