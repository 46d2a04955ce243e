/*
 * Connects the conversion-job rules to the XML reader and writer. XMLConfigReader hands start and
 * end events to m_collector and lets Raise turn a returned fault into the matching error.
 * XMLConfigWriter fills m_job in its constructor and writes it either to a file it opens or to a
 * stream it is given. In both cases m_pXMLWriteStream still holds that stream afterwards.
 */
#include "markwell_xmlconfig.h"

#include "markwell_domsupport.h"
#include "markwell_xmlhelpers.h"

namespace Markwell {

namespace {

std::u16string_view View(const XMLView& s)
{
    return s.IsEmpty() ? std::u16string_view()
                       : std::u16string_view(s.c_str(), static_cast<std::size_t>(s.Length()));
}

void Raise(const JobFault& fault)
{
    const XMLName element(fault.element.c_str(), static_cast<int>(fault.element.size()));
    const XMLName other(fault.other.c_str(), static_cast<int>(fault.other.size()));
    // The error cases have no break: they count on the Err calls not returning. One that came back
    // would let control run on into the next case's error.
    switch (fault.kind) {
    case JobFault::None:
        return;
    case JobFault::MustBeRootElement:
        ErrMustBeRootElement(element);
    case JobFault::InvalidRootElement:
        ErrInvalidRootElement(element);
    case JobFault::ParentElementExpected:
        ErrParentElementExpected(element, other);
    case JobFault::AttributeMissing:
        ErrAttributeMissing(element, other);
    case JobFault::UnrecognizedElement:
        ErrUnrecognizedElement(element);
    case JobFault::ElementNotOpen:
        ErrElementNotOpen(element);
    case JobFault::ElementNotClosed:
        ErrElementNotClosed(element);
    }
}

} // namespace

XMLConfigWriter::XMLConfigWriter(const Textura::StringT<char16_t>& xmlFileName,
                                 const Textura::StringT<char16_t>& xsltFileName,
                                 const Textura::StringT<char16_t>& outputFileName, bool)
{
    m_job.m_strXMLFileName = xmlFileName;
    m_job.m_strXSLTFileName = xsltFileName;
    m_job.m_strOutputFileName = outputFileName;
}

void XMLConfigWriter::WriteFile(const Textura::LightStringT<char16_t>& fileName, XMLEncoding encoding)
{
    m_pXMLWriteStream = nullptr; // completes the file written before
    // Has to set m_pXMLWriteStream, which was just cleared and is dereferenced next.
    BeginWriteFile(fileName, encoding);
    WriteConversionJob(*m_pXMLWriteStream, m_job);
}

void XMLConfigWriter::WriteStream(XMLWriteStream& stream)
{
    m_pXMLWriteStream = stream.Self();
    WriteConversionJob(stream, m_job);
}

void XMLConfigReader::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                     XMLAttributesPtr attributes)
{
    Raise(m_collector.StartElement(View(qName), [&](std::u16string_view name) {
        const int i = attributes->Find(XMLView(name.data(), static_cast<int>(name.size())));
        // An absent attribute gives an empty view, which the collector treats like an empty value.
        // The view is not a copy, so the collector has to copy what it keeps before this callback
        // ends.
        return i < 0 ? std::u16string_view() : View(attributes->GetValue(i));
    }));
}

void XMLConfigReader::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    Raise(m_collector.EndElement(View(qName)));
}

} // namespace Markwell
