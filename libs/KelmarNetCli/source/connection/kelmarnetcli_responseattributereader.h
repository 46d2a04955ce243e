// What every request kind's body reader does with a start element, once:
//
//   - the element's place against the reader's stack of open elements (MustBeRoot,
//     MustBeChildOf);
//   - the walk of its attributes by index into the element's slots (exact, case-
//     sensitive names, any order, a later value of a name winning; any other name
//     raises "Unrecognized attribute 'a' of 'e' element.");
//   - then, slot by slot in the kind's order: a required slot that is empty (absent or
//     given empty) raises "Missing attribute 'a' for element 'e'.", an optional empty
//     one keeps its target's default, and a text that does not convert raises
//     "Attribute 'a' of element 'e' may not have value 'v'.".
//
// Conversions: integers from the first digits after blanks, an optional "-" and the
// number's own radix prefix ("0x" hexadecimal, a leading "0" octal, "<n>r" radix n),
// text after the number ignored, no digits a failure; booleans by the runtime's words
// ("true", "yes", "false", "no", a single t, y, f or n, or a number, non-zero true);
// enumerations by their exact text forms; texts as they are. A kind with a rule of its
// own (a least value, a fixed form) gives its own conversion.
//
// The targets are the reader's: it stores them into its request only after Read has
// returned, so a failing attribute leaves the request as it was.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_Errors.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

#include <platform/typename.h>

#include <type_traits>

namespace KelmarNetCli {

class ResponseAttributeReader
{
public:
    using Text = Textura::LightStringT<char16_t>;
    // Converts a non-empty text into the target; false when it does not convert (the
    // target then keeps its value).
    using Convert = bool (*)(const Text& text, void* target);

    // Takes the value where it stands in the element's list, as a kind that reads it
    // as the parser's bytes does (a value of megabytes, never made into UTF-16).
    using Take = bool (*)(const Markwell::XMLElementAttributes& attributes, int index, void* target);

    class Slot
    {
    public:
        Slot(const Text& name, bool required, Convert convert, void* target)
            : m_Name(name), m_bRequired(required), m_Convert(convert), m_pTarget(target)
        {}
        Slot(const Text& name, bool required, Take take, void* target)
            : m_Name(name), m_bRequired(required), m_Take(take), m_pTarget(target)
        {}

    private:
        friend class ResponseAttributeReader;
        Text m_Name;
        bool m_bRequired;
        Convert m_Convert = nullptr;
        Take m_Take = nullptr;
        void* m_pTarget;
        int m_nIndex = -1; // the walk's attribute; valid during the start-element call
    };

    // Slots over the ordinary conversions.
    static Slot Required(const Text& name, int& target)
    {
        return Slot(name, true, &Call<int, ToInt>, &target);
    }
    static Slot Optional(const Text& name, int& target)
    {
        return Slot(name, false, &Call<int, ToInt>, &target);
    }
    static Slot Required(const Text& name, long long& target)
    {
        return Slot(name, true, &Call<long long, ToInt64>, &target);
    }
    static Slot Optional(const Text& name, long long& target)
    {
        return Slot(name, false, &Call<long long, ToInt64>, &target);
    }
    static Slot Required(const Text& name, bool& target)
    {
        return Slot(name, true, &Call<bool, ToBool>, &target);
    }
    static Slot Optional(const Text& name, bool& target)
    {
        return Slot(name, false, &Call<bool, ToBool>, &target);
    }
    static Slot Required(const Text& name, Textura::StringT<char16_t>& target)
    {
        return Slot(name, true, &Call<Textura::StringT<char16_t>, ToText>, &target);
    }
    static Slot Optional(const Text& name, Textura::StringT<char16_t>& target)
    {
        return Slot(name, false, &Call<Textura::StringT<char16_t>, ToText>, &target);
    }
    // An enumeration of the network vocabulary (KelmarNet::StringWToEnum).
    template <class E>
    requires std::is_enum_v<E>
    static Slot Required(const Text& name, E& target)
    {
        return Slot(name, true, &Call<E, ToEnum<E>>, &target);
    }
    template <class E>
    requires std::is_enum_v<E>
    static Slot Optional(const Text& name, E& target)
    {
        return Slot(name, false, &Call<E, ToEnum<E>>, &target);
    }
    // A conversion of the kind's own.
    template <class T, bool (*F)(const Text&, T&)>
    static Slot With(const Text& name, bool required, T& target)
    {
        return Slot(name, required, &Call<T, F>, &target);
    }
    // The same of the value where it stands (see Take); called for a value that is not
    // empty, which F may read as its bytes or its text.
    template <class T, bool (*F)(const Markwell::XMLElementAttributes&, int, T&)>
    static Slot WithAttribute(const Text& name, bool required, T& target)
    {
        return Slot(name, required, &CallTaking<T, F>, &target);
    }

    // The walk and the checks (see above) for the element's slots.
    static void Read(const Text& element, const Markwell::XMLElementAttributes& attributes, Slot* slots,
                     int count);
    template <int N>
    static void Read(const Text& element, const Markwell::XMLElementAttributes& attributes, Slot (&slots)[N])
    {
        Read(element, attributes, slots, N);
    }

    // The element's place: the root of the body (nothing open), or a child of `parent`
    // (the innermost open element).
    static void MustBeRoot(const Text& element, const vosk::ArrayT<Markwell::XMLToken>& open);
    static void MustBeChildOf(const Text& element, const Text& parent,
                              const vosk::ArrayT<Markwell::XMLToken>& open);

    // The ordinary conversions.
    static bool ToInt(const Text& text, int& value);
    static bool ToInt64(const Text& text, long long& value);
    static bool ToBool(const Text& text, bool& value);
    static bool ToText(const Text& text, Textura::StringT<char16_t>& value);
    template <class E>
    static bool ToEnum(const Text& text, E& value)
    {
        return StringWToEnum(text, value); // found with E, in the vocabulary's namespace
    }

private:
    template <class T, bool (*F)(const Text&, T&)>
    static bool Call(const Text& text, void* target)
    {
        return F(text, *static_cast<T*>(target));
    }
    template <class T, bool (*F)(const Markwell::XMLElementAttributes&, int, T&)>
    static bool CallTaking(const Markwell::XMLElementAttributes& attributes, int index, void* target)
    {
        return F(attributes, index, *static_cast<T*>(target));
    }
};

// The base reader's request down-cast to the kind's class; a request of another
// class raises the cast error ("Could not cast from %s to %s") with the module's name.
template <class To, class From>
To* CastRequest(From* request, const char* module, int line)
{
    To* to = dynamic_cast<To*>(request);
    if (request && !to)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<From*>().c_str(),
                                          platform::TypeName<To*>().c_str(), module, line);
    return to;
}

// The base reader's request as the kind's class, held, with CastRequest's check: the
// body of every kind's GetRequest().
template <class To, class From>
Holdwell::AutoPtr<To> HeldRequest(From* request, const char* module, int line)
{
    Holdwell::AutoPtr<To> held;
    held.Attach(CastRequest<To>(request, module, line), true);
    return held;
}
template <class To, class From>
Holdwell::AutoPtrC<To> HeldRequestC(const From* request, const char* module, int line)
{
    Holdwell::AutoPtrC<To> held;
    held.Attach(CastRequest<const To>(request, module, line), true);
    return held;
}

} // namespace KelmarNetCli
