// The fixed type names of value payloads and conversion targets: what GetTypeName
// answers, what CreateValue accepts and what the conversion errors name. They are
// written here, never taken from run-time type information, so they are the same on
// every compiler and in every library.
//
// A library that keeps its own classes in pointer values names them once with
// ZEPT_DEFINE_TYPE_NAME(Kelmar::Block, "Kelmar::Block"); the pointer types then
// name themselves ("Holdwell::AutoPtr<Kelmar::Block>").
#pragma once

#include "ZEPT_ConversionIds.h"

#include <Holdwell_RefDataPtr.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace ZEPT {

template <class T>
struct TypeNameT; // Get(): the name, a string made once

namespace Private {

// Prefix, the argument's name and ">", with a blank between two closing brackets.
inline Textura::StringT<char> TemplateName(const char* prefix, const Textura::StringT<char>& argument)
{
    Textura::StringT<char> name(prefix);
    name += argument;
    if (!argument.IsEmpty() && argument[argument.Length() - 1] == '>')
        name += ' ';
    name += '>';
    return name;
}

} // namespace Private

} // namespace ZEPT

#define ZEPT_DEFINE_TYPE_NAME(Type, Text)                                                                    \
    template <>                                                                                              \
    struct ZEPT::TypeNameT<Type>                                                                             \
    {                                                                                                        \
        static const Textura::StringT<char>& Get()                                                           \
        {                                                                                                    \
            static const Textura::StringT<char> name(Text);                                                  \
            return name;                                                                                     \
        }                                                                                                    \
    }

#define ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Template, Prefix)                                                     \
    template <class T>                                                                                       \
    struct ZEPT::TypeNameT<Template<T>>                                                                      \
    {                                                                                                        \
        static const Textura::StringT<char>& Get()                                                           \
        {                                                                                                    \
            static const Textura::StringT<char> name =                                                       \
                ZEPT::Private::TemplateName(Prefix, ZEPT::TypeNameT<T>::Get());                              \
            return name;                                                                                     \
        }                                                                                                    \
    }

ZEPT_DEFINE_TYPE_NAME(Textura::StringT<char>, "Textura::StringT<char>");
// The wide string keeps the name the system has always given it: names are stored.
ZEPT_DEFINE_TYPE_NAME(Textura::StringT<char16_t>, "Textura::StringT<wchar_t>");
ZEPT_DEFINE_TYPE_NAME(signed char, "signed char");
ZEPT_DEFINE_TYPE_NAME(unsigned char, "unsigned char");
ZEPT_DEFINE_TYPE_NAME(short, "short");
ZEPT_DEFINE_TYPE_NAME(unsigned short, "unsigned short");
ZEPT_DEFINE_TYPE_NAME(int, "int");
ZEPT_DEFINE_TYPE_NAME(unsigned int, "unsigned int");
ZEPT_DEFINE_TYPE_NAME(long long, "__int64");
ZEPT_DEFINE_TYPE_NAME(unsigned long long, "unsigned __int64");
ZEPT_DEFINE_TYPE_NAME(float, "float");
ZEPT_DEFINE_TYPE_NAME(double, "double");
ZEPT_DEFINE_TYPE_NAME(bool, "bool");
ZEPT_DEFINE_TYPE_NAME(Chronel::DateTime, "Chronel::DateTime");
ZEPT_DEFINE_TYPE_NAME(vosk::ArrayT<unsigned char>, "vosk::ArrayT<unsigned char>");
ZEPT_DEFINE_TYPE_NAME(IUnknown, "IUnknown");
ZEPT_DEFINE_TYPE_NAME(Holdwell::RefObjectBase, "Holdwell::RefObjectBase");
ZEPT_DEFINE_TYPE_NAME(Holdwell::RefCounted, "Holdwell::RefCounted");
ZEPT_DEFINE_TYPE_NAME(ZEPT::IValue, "ZEPT::IValue");
ZEPT_DEFINE_TYPE_NAME(ZEPT::IProperties, "ZEPT::IProperties");
ZEPT_DEFINE_TYPE_NAME(ZEPT::VariantValue, "ZEPT::VariantValue");

ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::CoPtr, "Holdwell::CoPtr<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::CoPtrC, "Holdwell::CoPtrC<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::AutoPtr, "Holdwell::AutoPtr<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::AutoPtrC, "Holdwell::AutoPtrC<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::RefPtr, "Holdwell::RefPtr<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::RefPtrC, "Holdwell::RefPtrC<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(Holdwell::RefDataPtr, "Holdwell::RefDataPtr<");
ZEPT_DEFINE_TEMPLATE_TYPE_NAME(vosk::IteratorT_, "vosk::IteratorT_<");
