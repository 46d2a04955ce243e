#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_xmlfieldinsertreader.h>

namespace KelmarDoc {

XMLFieldInsertReader::XMLFieldInsertReader(bool threadSafe) : XMLReaderWrapper(threadSafe)
{
    auto impl = std::make_unique<XMLFieldInsertReaderImpl>(this);
    impl->OnGotField.Bind<XMLFieldInsertReader, &XMLFieldInsertReader::ReaderImpl_GotField>(this);
    impl->OnReplaceFieldValue.Bind<XMLFieldInsertReader, &XMLFieldInsertReader::ReaderImpl_ReplaceFieldValue>(
        this);
    m_pImpl = std::move(impl);
}

XMLFieldInsertReader::~XMLFieldInsertReader() = default;

template <class Parse>
bool XMLFieldInsertReader::Read_(const DefinitionSetPtrC& definitions, const Parse& parse)
{
    Impl_()->SetDefinitionSet(definitions);
    return Private::ReadFragment(*this, *Impl_(), parse);
}

bool XMLFieldInsertReader::ReadFromString(const Textura::LightStringT<char>& text,
                                          DefinitionSetPtrC definitions)
{
    return Read_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLFieldInsertReader::ReadFromString(const Textura::LightStringT<char16_t>& text,
                                          DefinitionSetPtrC definitions)
{
    return Read_(definitions, [&] { return XMLReaderBase::ReadFromString(text); });
}

void XMLFieldInsertReader::DoGotField(const FieldPtr& field)
{
    m_pResult = field;
    if (!OnGotField.IsEmpty())
        OnGotField(this, field);
}

void XMLFieldInsertReader::ReaderImpl_GotField(XMLFieldInsertReaderImpl*, const FieldPtr& field)
{
    DoGotField(field);
}

void XMLFieldInsertReader::ReaderImpl_ReplaceFieldValue(XMLFieldInsertReaderImpl*, const FieldPtr& field,
                                                        const String& value, bool& replace)
{
    if (!OnReplaceFieldValue.IsEmpty())
        OnReplaceFieldValue(this, field, value, replace);
}

} // namespace KelmarDoc
