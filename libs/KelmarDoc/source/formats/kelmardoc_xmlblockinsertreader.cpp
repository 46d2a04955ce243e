#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_xmlblockinsertreader.h>

namespace KelmarDoc {

XMLBlockInsertReader::XMLBlockInsertReader(bool threadSafe) : XMLReaderWrapper(threadSafe)
{
    auto impl = std::make_unique<XMLBlockInsertReaderImpl>(this);
    impl->OnGotBlock.Bind<XMLBlockInsertReader, &XMLBlockInsertReader::ReaderImpl_GotBlock>(this);
    m_pImpl = std::move(impl);
}

XMLBlockInsertReader::~XMLBlockInsertReader() = default;

template <class Parse>
bool XMLBlockInsertReader::Read_(const DefinitionSetPtrC& definitions, const Parse& parse)
{
    Impl_()->SetDefinitionSet(definitions);
    return Private::ReadFragment(*this, *Impl_(), parse);
}

bool XMLBlockInsertReader::ReadFromString(const Textura::LightStringT<char>& text,
                                          DefinitionSetPtrC definitions)
{
    return Read_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLBlockInsertReader::ReadFromString(const Textura::LightStringT<char16_t>& text,
                                          DefinitionSetPtrC definitions)
{
    return Read_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

void XMLBlockInsertReader::DoGotBlock(const BlockPtr& block)
{
    m_pResult = block;
    if (!OnGotBlock.IsEmpty())
        OnGotBlock(this, block);
}

void XMLBlockInsertReader::ReaderImpl_GotBlock(XMLBlockInsertReaderImpl*, const BlockPtr& block)
{
    DoGotBlock(block);
}

} // namespace KelmarDoc
