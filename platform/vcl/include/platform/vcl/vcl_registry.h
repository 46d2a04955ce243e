// The registry of classes that can be made by name.
//
// A class record is not registered by existing: only what is registered is found by
// name (the form reader makes components of the classes it finds here or among the
// classes of its root's published fields). Registering a class registers its
// ancestors up to TPersistent as well. Names are compared ignoring ASCII case. The
// registry is filled at start-up on the user-interface thread and guarded by a
// mutex, so that GetClass may also be read from other threads.
#pragma once

#include "platform/vcl/vcl_classinfo.h"

#include <initializer_list>
#include <vector>

namespace Vcl {

// Registering the same class again is quiet; another class under a name already
// taken raises EFilerError "A class named %s already exists". Only persistent classes
// are registered (a Faulter assertion).
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
// Takes the class (not its ancestors) out again; an unregistered class is left alone.
void UnRegisterClass(TClass cls);
// Null when absent.
TClass GetClass(Textura::LightStringT<char> name);
// EClassNotFound "Class %s not found" when absent.
TClass FindClass(Textura::LightStringT<char> name);

// Registers the classes and records them on the palette page, in order (the
// designer's data).
void RegisterComponents(const AnsiString& page, std::initializer_list<TClass> classes);

struct TPaletteEntry
{
    AnsiString Page;
    TClass Class;
};
// Every class RegisterComponents recorded, in the order recorded.
std::vector<TPaletteEntry> GetPaletteEntries();
// Takes one recorded entry of each given page and class off the palette again (the
// designer's unloading of a package); the classes stay registered.
void UnRegisterPaletteEntries(const std::vector<TPaletteEntry>& entries);

} // namespace Vcl
