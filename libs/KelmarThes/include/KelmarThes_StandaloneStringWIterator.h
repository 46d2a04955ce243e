// An iterator over wide strings that owns them: made from any iterator of wide
// strings, it copies them all into an array of its own, which its copies and clones
// share, each with its own position. It needs nothing of where the strings came from.
#pragma once

#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <memory>

namespace KelmarThes {

class StandaloneStringWIterator
    : public vosk::Private::IteratorImplT<StandaloneStringWIterator, Textura::StringT<char16_t>>
{
public:
    using String = Textura::StringT<char16_t>;

    explicit StandaloneStringWIterator(vosk::IteratorT_<String> source)
        : m_pStrings(std::make_shared<vosk::ArrayT<String>>()), m_It(m_pStrings.get())
    {
        for (; !source.AtEnd(); source.Next())
            m_pStrings->Add(source.c_At());
        m_It.Reset();
    }
    StandaloneStringWIterator(const StandaloneStringWIterator&) = default;
    StandaloneStringWIterator& operator=(const StandaloneStringWIterator&) = default;

    bool AtEnd() const override { return m_It.AtEnd(); }
    bool AtLast() const override { return m_It.AtLast(); }
    String c_At() const override { return m_It.c_At(); }
    void Next() override { m_It.Next(); }
    void Reset() override { m_It.Reset(); }

    int Count() const { return m_pStrings->Count(); }

private:
    std::shared_ptr<vosk::ArrayT<String>> m_pStrings;
    vosk::ArrayIteratorT<String> m_It;
};

} // namespace KelmarThes
