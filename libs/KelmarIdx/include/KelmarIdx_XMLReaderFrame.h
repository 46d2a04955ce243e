// The frame the XML readers of word lists and synonym sets share.
#pragma once

#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>

#include <vector>

namespace KelmarIdx {

// The names of the open elements, innermost last, emptied at every reset; text and
// the document's start and end play no part.
class XMLTokenReaderImplBase : public Markwell::XMLReaderImplBase
{
public:
    explicit XMLTokenReaderImplBase(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader) {}

    const std::vector<Markwell::XMLToken>& GetTokenStack() const { return m_Tokens; }
    void Reset() override
    {
        XMLReaderImplBase::Reset();
        m_Tokens.clear();
    }

    void DoCharacters(const Markwell::XMLView&) override {}
    void DoEndDocument() override {}
    void DoStartDocument() override {}

protected:
    std::vector<Markwell::XMLToken> m_Tokens;
};

} // namespace KelmarIdx
