// The indexer's jobs and their file: one job per document key, and the XML file in
// which the jobs outlive a server run (the indexer jobs file), wait on disk when too
// many queue in memory (the queue's unload files), or are kept as having failed (the
// problematic-jobs file).
//
// The file: the UTF-8 byte-order mark, the XML declaration, the root "Jobs" and one
// "Job" per job with the attributes "Value" (the document key) and "Type" (the job
// type's text form), in the order of the jobs.
#pragma once

#include <KelmarDef_Keys.h>

#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <markwell_xmlreaderbase.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Iterators.h>
#include <vosk_TerminateRequested.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelmarNetSrv {

enum IndexerThreadJobType : std::int32_t
{
    jtUnknown = 0,
    jtIndexing = 1,
    jtUnindexing = 2,
};

// The text form of a type ("jtIndexing" ...), empty for a value without one.
Textura::StringT<char> IndexerThreadJobTypeToStringA(IndexerThreadJobType type);
Textura::StringT<char16_t> IndexerThreadJobTypeToStringW(IndexerThreadJobType type);
// False for a text that is none of the three forms (compared exactly).
bool IndexerThreadJobTypeFromString(const Textura::StringT<char>& text, IndexerThreadJobType& type);
bool IndexerThreadJobTypeFromString(const Textura::LightStringT<char16_t>& text, IndexerThreadJobType& type);

// One job: what to do with the document of the key. Two jobs are the same job when
// their keys are equal; the type takes no part.
class IndexerThreadJob
{
public:
    using DocKey = KelmarDef::DocKey;

    IndexerThreadJob() = default;
    IndexerThreadJob(IndexerThreadJobType type, const DocKey& key) : m_Type(type), m_Key(key) {}
    IndexerThreadJob(const IndexerThreadJob&) = default;
    IndexerThreadJob& operator=(const IndexerThreadJob&) = default;

    IndexerThreadJobType GetType() const { return m_Type; }
    const DocKey& GetKey() const { return m_Key; }
    int GetHashValue() const { return m_Key.GetHashValue(); }

    friend bool operator==(const IndexerThreadJob& a, const IndexerThreadJob& b)
    {
        return a.m_Key == b.m_Key;
    }
    friend bool operator!=(const IndexerThreadJob& a, const IndexerThreadJob& b) { return !(a == b); }

private:
    IndexerThreadJobType m_Type = jtUnknown;
    DocKey m_Key;
};

struct IndexerThreadJobHash
{
    std::size_t operator()(const IndexerThreadJob& job) const
    {
        return std::hash<std::u16string>()(
            std::u16string(job.GetKey().GetText().c_str(), job.GetKey().GetText().Length()));
    }
};

namespace IndexerThreadJobs {
namespace XMLPersistency {

using Jobs = std::vector<IndexerThreadJob>;
// Receives each job as soon as its element has been read.
using JobInserter = std::function<void(const IndexerThreadJob&)>;

// The "Jobs" element with one "Job" per job, onto a stream the caller opened.
void WriteJobs(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream, const Jobs& jobs);
// The whole file. It is written beside the target and then moved over it, so that a
// process that dies while writing leaves the earlier file whole; the stream's error
// is raised when the file cannot be written.
void WriteJobsToFile(const Textura::StringT<char16_t>& fileName, const Jobs& jobs);
// The same over an iterator, each job taken as it is written. Without `replace` an
// existing file at the name is left alone and false returned (nothing is left behind).
void WriteJobs(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
               vosk::IteratorT<IndexerThreadJob>& jobs);
bool WriteJobsToFile(const Textura::StringT<char16_t>& fileName, vosk::IteratorT<IndexerThreadJob>& jobs,
                     bool replace = true);

// Reads a jobs file with ReadFromURL. An error of the format ends the read with the
// XML layer's reading error (the jobs read before stay with the inserter); a stop
// request of the terminate interface (may be empty) aborts the read without error.
class XMLReader : public Markwell::XMLReaderBase, public Holdwell::RefObject
{
public:
    XMLReader(JobInserter inserter, Holdwell::CoPtrC<vosk::ITerminateRequested> terminate);

protected:
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoEndDocument() override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoStartDocument() override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;

private:
    void CheckTerminate() const;

    std::vector<Textura::StringT<char16_t>> m_Stack;
    JobInserter m_Inserter;
    Holdwell::CoPtrC<vosk::ITerminateRequested> m_pTerminate;
};

} // namespace XMLPersistency
} // namespace IndexerThreadJobs
} // namespace KelmarNetSrv
