// XMLConfigWriter writes a conversion-job file and XMLConfigReader reads one (the
// format is described with ConversionJob).
#pragma once

#include "markwell_conversionjob.h"
#include "markwell_xmlreader.h"
#include "markwell_xmlwriter2.h"
#include "markwell_xmlwritestream.h"

#include <Holdwell_RefObject.h>

#include <vector>

namespace Markwell {

class XMLConfigWriter : public XMLWriterBase, public Holdwell::RefObject
{
public:
    explicit XMLConfigWriter(bool = false) {}
    XMLConfigWriter(const Textura::StringT<char16_t>& xmlFileName,
                    const Textura::StringT<char16_t>& xsltFileName,
                    const Textura::StringT<char16_t>& outputFileName, bool = false);

    void SetXMLFileName(const Textura::StringT<char16_t>& path) { m_job.m_strXMLFileName = path; }
    void SetXSLTFileName(const Textura::StringT<char16_t>& path) { m_job.m_strXSLTFileName = path; }
    void SetOutputFileName(const Textura::StringT<char16_t>& path) { m_job.m_strOutputFileName = path; }
    // Names may repeat; the order is kept.
    void AddParameter(const JobParameter& parameter) { m_job.m_Parameters.push_back(parameter); }
    void SetParameters(const std::vector<JobParameter>& parameters) { m_job.m_Parameters = parameters; }
    void SetDeleteSourceDataAfterConversion(bool value) { m_job.m_bDeleteSourceDataAfterConversion = value; }
    void SetExitAfterConvertion(bool value) { m_job.m_bExitAfterConvertion = value; }
    void SetSendOutputToSystem(bool value) { m_job.m_bSendOutputToSystem = value; }

    // Creates the file anew (byte order mark and declaration) and writes the job. The
    // file is complete once the writer lets go of it: at the next write or when the
    // writer goes.
    void WriteFile(const Textura::LightStringT<char16_t>& fileName, XMLEncoding encoding);
    // Writes the job at the stream's position, without a declaration.
    void WriteStream(XMLWriteStream& stream);

private:
    ConversionJob m_job;
};

class XMLConfigReader : public XMLReader
{
public:
    explicit XMLConfigReader(bool flag = false) : XMLReader(flag) {}

    // Read with the reading operations of the frame (ReadFromURL, ReadFromString, ...).
    // A reader collects into what it read before; use one reader per file.
    Textura::StringT<char16_t> GetXMLFileName() const { return Job().m_strXMLFileName; }
    Textura::StringT<char16_t> GetXSLTFileName() const { return Job().m_strXSLTFileName; }
    Textura::StringT<char16_t> GetOutputFileName() const { return Job().m_strOutputFileName; }
    const std::vector<JobParameter>& GetParameters() const { return Job().m_Parameters; }
    bool GetDeleteSourceDataAfterConversion() const { return Job().m_bDeleteSourceDataAfterConversion; }
    bool GetExitAfterConvertion() const { return Job().m_bExitAfterConvertion; }
    bool GetSendOutputToSystem() const { return Job().m_bSendOutputToSystem; }
    const ConversionJob& Job() const { return m_collector.Job(); }

    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override;

private:
    ConversionJobCollector m_collector;
};

} // namespace Markwell
