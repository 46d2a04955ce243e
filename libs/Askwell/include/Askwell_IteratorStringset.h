// A string set read from an iterator while the set is read: each element becomes text
// through Traits::ToText when it is peeked. GetCount counts from the cursor on, on a
// clone of the iterator.
//
//     struct KeyText { static Textura::StringT<char16_t> ToText(const DocKey& key); };
//     Holdwell::CoPtr<Askwell::IStringset> keys =
//         Askwell::IteratorStringsetT<DocKey, KeyText>::Create(it);
#pragma once

#include "Askwell_Object.h"

#include <Askwell_RequestInterfaces.h>
#include <vosk_Iterators.h>

#include <utility>

namespace Askwell {

// The identity for wide strings.
template <class T>
struct IteratorStringsetTraits
{
    static Textura::StringT<char16_t> ToText(const T& value) { return Textura::StringT<char16_t>(value); }
};

template <class T, class Traits = IteratorStringsetTraits<T>>
class IteratorStringsetT : public Holdwell::UnknownImplBase, public IStringset
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit IteratorStringsetT(vosk::IteratorT_<T> it) : m_It(std::move(it)) {}

    static Holdwell::CoPtr<IStringset> Create(vosk::IteratorT_<T> it)
    {
        return Holdwell::CoPtr<IStringset>(new IteratorStringsetT(std::move(it)));
    }

    bool AtEnd() const override { return m_It.AtEnd(); }
    int GetCount() const override
    {
        int count = 0;
        for (vosk::IteratorT_<T> it(m_It); !it.AtEnd(); it.Next())
            ++count;
        return count;
    }
    Textura::StringT<char16_t> Peek() const override { return Traits::ToText(m_It.c_At()); }
    void Next() override { m_It.Next(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IStringset>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    vosk::IteratorT_<T> m_It;
};

} // namespace Askwell
