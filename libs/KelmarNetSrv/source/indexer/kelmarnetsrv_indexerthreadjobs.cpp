/*
 * Turns lists of index jobs into XML and back. Writing goes through WriteFile, which builds the
 * document in memory, puts it in a temporary file and then commits that over the target, so a
 * failure before the commit leaves the target untouched. Reading is event driven: XMLReader checks
 * nesting and attributes as elements open and close, and passes each job to the inserter at once.
 * Both directions share the type names in kTypes.
 */
#include <kelmarnetsrv_indexerthreadjobs.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwriter2.h>

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace KelmarNetSrv {

namespace {

using StringW = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;
using Markwell::XMLView;

const char16_t kJobs[] = u"Jobs";
const char16_t kJob[] = u"Job";
const char16_t kValue[] = u"Value";
const char16_t kType[] = u"Type";

struct TypeText
{
    IndexerThreadJobType type;
    const char* narrow;
    const char16_t* wide;
};
// These names are what the Type attribute holds in saved files, so a changed spelling makes files
// written earlier fail with ErrInvalidAttributeValue. The narrow and wide text of a row must stay
// the same.
constexpr TypeText kTypes[] = {
    {jtUnknown, "jtUnknown", u"jtUnknown"},
    {jtIndexing, "jtIndexing", u"jtIndexing"},
    {jtUnindexing, "jtUnindexing", u"jtUnindexing"},
};

bool Equal(const XMLView& a, const char16_t* b, std::size_t length)
{
    // Comparing lengths first tells Job from Jobs (3 against 4) before any character is read, and
    // a zero length matches without touching either pointer.
    return static_cast<std::size_t>(a.Length()) == length &&
           (length == 0 || std::char_traits<char16_t>::compare(a.c_str(), b, length) == 0);
}

bool Is(const XMLView& a, const char16_t* b)
{
    return Equal(a, b, std::char_traits<char16_t>::length(b));
}

} // namespace

StringA IndexerThreadJobTypeToStringA(IndexerThreadJobType type)
{
    for (const TypeText& entry : kTypes)
        if (entry.type == type)
            return StringA(entry.narrow);
    // A value that is not in the table gives an empty string rather than an error.
    return StringA();
}

StringW IndexerThreadJobTypeToStringW(IndexerThreadJobType type)
{
    for (const TypeText& entry : kTypes)
        if (entry.type == type)
            return StringW(entry.wide);
    return StringW();
}

bool IndexerThreadJobTypeFromString(const StringA& text, IndexerThreadJobType& type)
{
    // The match is exact and case-sensitive, and type is left as it was when no row fits.
    for (const TypeText& entry : kTypes)
        if (std::strlen(entry.narrow) == static_cast<std::size_t>(text.Length()) &&
            std::memcmp(entry.narrow, text.c_str(), text.Length()) == 0) {
            type = entry.type;
            return true;
        }
    return false;
}

bool IndexerThreadJobTypeFromString(const Textura::LightStringT<char16_t>& text, IndexerThreadJobType& type)
{
    for (const TypeText& entry : kTypes)
        if (Is(text, entry.wide)) {
            type = entry.type;
            return true;
        }
    return false;
}

namespace IndexerThreadJobs {
namespace XMLPersistency {

namespace {

void WriteJob(Markwell::XMLWriteStream& stream, const IndexerThreadJob& job)
{
    stream.BeginWriteElement(kJob);
    stream.WriteAttribute(kValue, job.GetKey().GetText());
    stream.WriteAttribute(kType, IndexerThreadJobTypeToStringW(job.GetType()));
    stream.EndWriteElement(kJob);
}

// Writes beside the target and commits the whole file over it (or next to nothing
// when `replace` is false and the target exists).
template <class WriteBody>
bool WriteFile(const StringW& fileName, bool replace, WriteBody writeBody)
{
    // A name of this process's own beside the target: two processes, or two threads
    // of one, never write into the same temporary file.
    static std::atomic<unsigned> serial{0};
    const StringW temporary =
        StringW::_Format(u"%s.%d.%u.tmp", fileName, static_cast<int>(::getpid()), serial.fetch_add(1));
    try {
        // The document is made in memory and goes to the file in one write: the
        // writer's pieces are small, and a system call for each one is dear.
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        {
            Markwell::XMLWriter2 writer;
            writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
            writeBody(writer.GetStream());
            writer.EndWrite();
        }
        {
            const Textura::StringT<char> text = memory->GetString();
            const auto file = Streams::FileTextWriteStreamT<char>::Create(
                temporary, Streams::amRead | Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead,
                true);
            static const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
            file->Write(kBom, sizeof kBom);
            file->Write(text.c_str(), text.Length());
        }
        // The block above has ended, so the file object is released before the commit works on its
        // path. With replace false, an existing target leads to a false result, which Unload_ in
        // the index queue relies on.
        if (Pathwise::CommitTemporaryFile(temporary, fileName, replace))
            return true;
    } catch (...) {
        // The deletion reports into ignored so that the exception being handled is the one the
        // caller gets.
        Faulter::ExceptionInfoPtr ignored;
        if (Pathwise::FileExists(temporary))
            Pathwise::DeleteFileA(temporary, ignored);
        throw;
    }
    Faulter::ExceptionInfoPtr ignored;
    if (Pathwise::FileExists(temporary))
        Pathwise::DeleteFileA(temporary, ignored);
    return false;
}

} // namespace

void WriteJobs(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream, const Jobs& jobs)
{
    stream->BeginWriteElement(kJobs);
    for (const IndexerThreadJob& job : jobs)
        WriteJob(*stream, job);
    stream->EndWriteElement(kJobs);
}

void WriteJobs(const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream,
               vosk::IteratorT<IndexerThreadJob>& jobs)
{
    stream->BeginWriteElement(kJobs);
    // Writing uses the iterator up: it starts from the present position, without Reset, and stops
    // at the end.
    for (; !jobs.AtEnd(); jobs.Next())
        WriteJob(*stream, jobs.c_At());
    stream->EndWriteElement(kJobs);
}

void WriteJobsToFile(const StringW& fileName, const Jobs& jobs)
{
    WriteFile(fileName, true,
              [&jobs](const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream) { WriteJobs(stream, jobs); });
}

bool WriteJobsToFile(const StringW& fileName, vosk::IteratorT<IndexerThreadJob>& jobs, bool replace)
{
    return WriteFile(fileName, replace, [&jobs](const Holdwell::RefPtr<Markwell::XMLWriteStream>& stream) {
        WriteJobs(stream, jobs);
    });
}

XMLReader::XMLReader(JobInserter inserter, Holdwell::CoPtrC<vosk::ITerminateRequested> terminate)
    : m_Inserter(std::move(inserter)), m_pTerminate(std::move(terminate))
{}

void XMLReader::CheckTerminate() const
{
    // Without a terminate object the read cannot be stopped here; Reload_ in the index queue reads
    // its files that way.
    if (m_pTerminate && m_pTerminate->TerminateRequested())
        Faulter::Abort();
}

void XMLReader::DoCharacters(const XMLView&) {}

void XMLReader::DoStartDocument() {}

void XMLReader::DoEndDocument()
{
    CheckTerminate();
}

void XMLReader::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                               Markwell::XMLAttributesPtr attributes)
{
    CheckTerminate();
    if (Is(qName, kJobs)) {
        // Jobs is allowed only as the root, so it must find the stack empty.
        if (!m_Stack.empty())
            Markwell::ErrInvalidRootElement(qName);
        m_Stack.emplace_back(kJobs);
        return;
    }
    if (!Is(qName, kJob))
        return;
    // Job must lie directly in Jobs. A Job inside another Job finds Job on top of the stack and is
    // refused. The error for an empty stack must not return, because back() on an empty vector is
    // undefined.
    if (m_Stack.empty())
        Markwell::ErrInvalidRootElement(qName);
    if (!Is(XMLView(m_Stack.back()), kJobs))
        Markwell::ErrParentElementExpected(qName, XMLView(kJobs));
    XMLView value;
    XMLView type;
    for (int i = 0; attributes && i < attributes->Count(); ++i) {
        XMLView name;
        XMLView text;
        attributes->Get(i, name, text);
        if (Is(name, kValue))
            value = text;
        else if (Is(name, kType))
            type = text;
        else
            Markwell::ErrUnrecognizedAttribute(qName, name);
    }
    // An attribute that is absent and one that is empty look the same here, and both are refused.
    if (value.IsEmpty())
        Markwell::ErrAttributeMissing(qName, XMLView(kValue));
    if (type.IsEmpty())
        Markwell::ErrAttributeMissing(qName, XMLView(kType));
    IndexerThreadJobType jobType = jtUnknown;
    if (!IndexerThreadJobTypeFromString(type, jobType))
        Markwell::ErrInvalidAttributeValue(qName, XMLView(kType), type);
    // The job is handed over at its start tag, before the rest of the file is seen. If a later
    // element is bad, the jobs before it have already been delivered, so a caller that needs all
    // or nothing has to collect them aside first.
    m_Inserter(IndexerThreadJob(jobType, KelmarDef::DocKey(value)));
    m_Stack.emplace_back(kJob);
}

void XMLReader::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_Stack.empty())
        Markwell::ErrElementNotOpen(qName);
    // The end tag must match the innermost open element. A list with one job takes the stack from
    // Jobs to Jobs and Job, back to Jobs and then to empty.
    if (!Equal(qName, m_Stack.back().c_str(), static_cast<std::size_t>(m_Stack.back().Length())))
        Markwell::ErrElementNotClosed(XMLView(m_Stack.back()));
    m_Stack.pop_back();
}

} // namespace XMLPersistency
} // namespace IndexerThreadJobs
} // namespace KelmarNetSrv
