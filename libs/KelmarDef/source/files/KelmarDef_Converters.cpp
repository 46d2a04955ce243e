#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_Converters.h>
#include <KelmarDef_DefReader.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_converters";

using String = Textura::StringT<char16_t>;

// The system's path of a name: UTF-8, '\' read as '/' (as the file streams read it).
std::string SystemPath(const String& name)
{
    std::u16string text(name.c_str() ? name.c_str() : u"", static_cast<std::size_t>(name.Length()));
    for (char16_t& ch : text)
        if (ch == u'\\')
            ch = u'/';
    return platform::ToUtf8(text);
}

// The permissions a file created now gets: 0666 less the process's mask, read
// without changing it (umask() would, for a moment, for every thread).
mode_t NewFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

// The system's text for errno, after the file's name.
[[noreturn]] void ThrowFileError(const std::string& path)
{
    const std::uint32_t code = platform::WinErrorFromErrno(errno, path.c_str());
    char text[512];
    Faulter::GetSysMessage(text, sizeof text, code);
    Faulter::ThrowSysError(code, u"%s: %S", String(platform::FromUtf8(path).c_str()), text);
}

// The output of a conversion into a file: a temporary file beside the target, made
// exclusively, which takes the target's place only through Commit; otherwise it is
// removed when the object goes, and the target stays as it was.
class TargetFile
{
public:
    explicit TargetFile(const String& target) : m_Target(SystemPath(target))
    {
        const std::size_t slash = m_Target.rfind('/');
        m_Folder = slash == std::string::npos
                       ? String()
                       : String(platform::FromUtf8(m_Target.substr(0, slash + 1)).c_str());
    }
    ~TargetFile()
    {
        if (!m_Temporary.empty() && !m_bCommitted)
            ::unlink(m_Temporary.c_str());
    }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    template <class c>
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<c>> Create()
    {
        auto stream = Streams::FileTextWriteStreamT<c>::Create();
        stream->SetThrowExceptions(true);
        stream->CreateTempFile(m_Folder, Streams::amRead | Streams::amWrite, Streams::crCreateNew,
                               Streams::smShareRead);
        m_Temporary = SystemPath(stream->FileName());
        return stream;
    }

    // The stream must be closed. A target that exists keeps its permissions.
    void Commit()
    {
        struct stat st
        {};
        const mode_t mode = ::stat(m_Target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
        if (::chmod(m_Temporary.c_str(), mode) != 0)
            ThrowFileError(m_Temporary);
        if (::rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
            ThrowFileError(m_Target);
        m_bCommitted = true;
    }

private:
    std::string m_Target;
    String m_Folder;
    std::string m_Temporary;
    bool m_bCommitted = false;
};

void CheckEncoding(Markwell::XMLEncoding encoding)
{
    if (encoding != Markwell::XMLUTF8 && encoding != Markwell::XMLUTF16)
        Faulter::ThrowAssertException("encoding == XMLUTF8", kFile, __LINE__);
}

template <class Stream>
void WriteBom(const Stream& stream, Markwell::XMLEncoding encoding)
{
    static const unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
    static const unsigned char kUtf16[] = {0xFF, 0xFE};
    if (encoding == Markwell::XMLUTF8)
        stream->Write(kUtf8, sizeof kUtf8);
    else
        stream->Write(kUtf16, sizeof kUtf16);
}

template <class Stream>
void Finish(const Stream& stream)
{
    stream->Flush();
    stream->Close();
}

// Fires the converter's OnEnd when the conversion leaves, however it leaves.
template <class Converter>
struct EndGuard
{
    Converter* converter;
    ~EndGuard() { converter->OnEnd(converter); }
};

String MessageOf(const Lexmoor::ReaderBase::InfoPtr& info)
{
    String text;
    if (info) {
        const char* message = info->GetMessage();
        text.CopyCP(Textura::CP_ACP, message, static_cast<int>(std::strlen(message)));
    }
    return text;
}

// The set's name: the source file's name without folder and extension. The XML form
// needs one, and a legacy file has none.
String SetNameOf(const String& sourceFileName)
{
    std::u16string name(sourceFileName.c_str() ? sourceFileName.c_str() : u"",
                        static_cast<std::size_t>(sourceFileName.Length()));
    const std::size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? String(u"Definitions") : String(name.c_str(), static_cast<int>(name.size()));
}

// Writes the set with the writer's events relayed to the converter.
template <class Converter, class Begin>
void WriteSet(Converter& converter, const DefinitionSetPtr& set, const Begin& beginWrite, bool threadSafe)
{
    Holdwell::AutoObjectBase<XMLDefWriter> writer(threadSafe);
    writer.Generator = converter.Generator;
    writer.SourceDocument = converter.SourceFileName;
    writer.OnBeginWrite = [&converter](Markwell::XMLWriter2& w) { converter.XMLDefWriter_OnBegin(&w); };
    writer.OnEndWrite = [&converter](Markwell::XMLWriter2& w) { converter.XMLDefWriter_OnEnd(&w); };
    writer.OnProgress = [&converter](Markwell::XMLWriter2& w, long long position, long long minimum,
                                     long long maximum) {
        converter.XMLDefWriter_OnProgress(&w, position, minimum, maximum);
    };
    beginWrite(writer);
    struct EndWrite
    {
        XMLDefWriter& writer;
        ~EndWrite() { writer.EndWrite(); }
    } endWrite{writer};
    writer.Write(Holdwell::CoPtrC<IDefinitionSet>(set));
}

} // namespace

// ---- DEF2XML ---------------------------------------------------------------------

DEF2XML::DEF2XML(bool threadSafe) : Loomer::MTRefObject(threadSafe), Language(LCID_KELMAR_DEFAULT) {}

DEF2XML::~DEF2XML() = default;

DEF2XMLPtr DEF2XML::Create(bool threadSafe)
{
    return DEF2XMLPtr(new Holdwell::AutoObjectBase<DEF2XML>(threadSafe));
}

void DEF2XML::Convert(const String& sourceFileName, const String& targetFileName,
                      Markwell::XMLEncoding encoding)
{
    SourceFileName = sourceFileName;
    TargetFileName = targetFileName;
    const Streams::ITextReadStreamAPtr source(
        Streams::FileTextReadStreamT<char>::Create(sourceFileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true));
    CheckEncoding(encoding);
    TargetFile target(targetFileName);
    if (encoding == Markwell::XMLUTF16) {
        const auto stream = target.Create<char16_t>();
        WriteBom(stream, encoding);
        PerformConvertToUnicode(source, Streams::ITextWriteStreamWPtr(stream));
        Finish(stream);
    } else {
        const auto stream = target.Create<char>();
        WriteBom(stream, encoding);
        PerformConvertToUTF8(source, Streams::ITextWriteStreamAPtr(stream));
        Finish(stream);
    }
    target.Commit();
}

void DEF2XML::ConvertToUTF8(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamAPtr target)
{
    SourceFileName = String();
    TargetFileName = String();
    PerformConvertToUTF8(source, target);
}

void DEF2XML::ConvertToUnicode(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamWPtr target)
{
    SourceFileName = String();
    TargetFileName = String();
    PerformConvertToUnicode(source, target);
}

template <class Write>
void DEF2XML::Perform_(const Streams::ITextReadStreamAPtr& source, const Write& beginWrite)
{
    OnBegin(this);
    const EndGuard<DEF2XML> end{this};
    const bool threadSafe = IsThreadSafe();
    const DefinitionSetPtr set = CreateDefinitionSet(threadSafe);
    {
        const DefReaderPtr reader = DefReader::Create(threadSafe);
        reader->CodePage = CodePage;
        reader->Language = Language;
        reader->m_bThrowErrors = ThrowOnError;
        reader->OnBegin.Bind<DEF2XML, &DEF2XML::DefReader_OnBegin>(this);
        reader->OnEnd.Bind<DEF2XML, &DEF2XML::DefReader_OnEnd>(this);
        reader->OnError.Bind<DEF2XML, &DEF2XML::DefReader_OnError>(this);
        reader->OnWarning.Bind<DEF2XML, &DEF2XML::DefReader_OnWarning>(this);
        reader->OnProgress.Bind<DEF2XML, &DEF2XML::DefReader_OnProgress>(this);
        reader->ReadFrom(source, set);
    }
    set->SetName(SetNameOf(SourceFileName));
    WriteSet(*this, set, beginWrite, threadSafe);
}

void DEF2XML::PerformConvertToUTF8(Streams::ITextReadStreamAPtr source, Streams::ITextWriteStreamAPtr target)
{
    Perform_(source, [&target](XMLDefWriter& writer) { writer.BeginWriteUTF8(target, true); });
}

void DEF2XML::PerformConvertToUnicode(Streams::ITextReadStreamAPtr source,
                                      Streams::ITextWriteStreamWPtr target)
{
    Perform_(source, [&target](XMLDefWriter& writer) { writer.BeginWriteUTF16(target, true); });
}

void DEF2XML::DefReader_OnBegin(Lexmoor::ReaderBase* reader)
{
    OnReadBegin(reader);
}

void DEF2XML::DefReader_OnEnd(Lexmoor::ReaderBase* reader)
{
    OnReadEnd(reader);
}

void DEF2XML::DefReader_OnError(Lexmoor::ReaderBase* reader, int line, int column,
                                const Lexmoor::ReaderBase::InfoPtr& info)
{
    if (!OnReadError.IsEmpty())
        OnReadError(reader, line, column, MessageOf(info));
}

void DEF2XML::DefReader_OnWarning(Lexmoor::ReaderBase* reader, int line, int column, const String& text)
{
    OnReadWarning(reader, line, column, text);
}

void DEF2XML::DefReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                                   long long maximum)
{
    OnReadProgress(reader, position, minimum, maximum);
}

void DEF2XML::XMLDefWriter_OnBegin(Markwell::XMLWriter2* writer)
{
    OnWriteBegin(writer);
}

void DEF2XML::XMLDefWriter_OnEnd(Markwell::XMLWriter2* writer)
{
    OnWriteEnd(writer);
}

void DEF2XML::XMLDefWriter_OnProgress(Markwell::XMLWriter2* writer, long long position, long long minimum,
                                      long long maximum)
{
    OnWriteProgress(writer, position, minimum, maximum);
}

// ---- XML2XML ---------------------------------------------------------------------

XML2XML::XML2XML(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

XML2XML::~XML2XML() = default;

XML2XMLPtr XML2XML::Create(bool threadSafe)
{
    return XML2XMLPtr(new Holdwell::AutoObjectBase<XML2XML>(threadSafe));
}

bool XML2XML::Convert(const String& source, const String& targetFileName, Markwell::XMLEncoding encoding)
{
    SourceFileName = source;
    TargetFileName = targetFileName;
    CheckEncoding(encoding);
    TargetFile target(targetFileName);
    bool read = false;
    if (encoding == Markwell::XMLUTF16) {
        const auto stream = target.Create<char16_t>();
        WriteBom(stream, encoding);
        read = PerformConvertToUnicode(Streams::ITextWriteStreamWPtr(stream));
        Finish(stream);
    } else {
        const auto stream = target.Create<char>();
        WriteBom(stream, encoding);
        read = PerformConvertToUTF8(Streams::ITextWriteStreamAPtr(stream));
        Finish(stream);
    }
    // A source that could not be read leaves the target as it was.
    if (read)
        target.Commit();
    return read;
}

bool XML2XML::ConvertToUTF8(const String& source, Streams::ITextWriteStreamAPtr target)
{
    SourceFileName = source;
    TargetFileName = String();
    return PerformConvertToUTF8(target);
}

bool XML2XML::ConvertToUnicode(const String& source, Streams::ITextWriteStreamWPtr target)
{
    SourceFileName = source;
    TargetFileName = String();
    return PerformConvertToUnicode(target);
}

template <class Write>
bool XML2XML::Perform_(const Write& beginWrite)
{
    OnBegin(this);
    const EndGuard<XML2XML> end{this};
    const bool threadSafe = IsThreadSafe();
    const DefinitionSetPtr set = CreateDefinitionSet(threadSafe);
    bool read = false;
    {
        Holdwell::AutoObjectBase<XMLDefReader> reader(threadSafe);
        reader.m_bThrowErrors = ThrowOnError;
        reader.OnBegin.Bind<XML2XML, &XML2XML::XMLDefReader_OnBegin>(this);
        reader.OnEnd.Bind<XML2XML, &XML2XML::XMLDefReader_OnEnd>(this);
        reader.OnError.Bind<XML2XML, &XML2XML::XMLDefReader_OnError>(this);
        reader.OnProgress.Bind<XML2XML, &XML2XML::XMLDefReader_OnProgress>(this);
        try {
            read = reader.ReadFromURL(SourceFileName, set);
        } catch (const Faulter::AbortException&) {
            throw;
        } catch (const Faulter::InformativeException& e) {
            // The reader raises what keeps it from reading at all (a source that is not
            // there) even with its error event bound: reported as an error, the read
            // has failed.
            XMLDefReader_OnError(&reader, 0, 0, e.GetExceptionInfo());
        }
    }
    if (read)
        WriteSet(*this, set, beginWrite, threadSafe);
    return read;
}

bool XML2XML::PerformConvertToUTF8(Streams::ITextWriteStreamAPtr target)
{
    return Perform_([&target](XMLDefWriter& writer) { writer.BeginWriteUTF8(target, true); });
}

bool XML2XML::PerformConvertToUnicode(Streams::ITextWriteStreamWPtr target)
{
    return Perform_([&target](XMLDefWriter& writer) { writer.BeginWriteUTF16(target, true); });
}

void XML2XML::XMLDefReader_OnBegin(Lexmoor::ReaderBase* reader)
{
    OnReadBegin(reader);
}

void XML2XML::XMLDefReader_OnEnd(Lexmoor::ReaderBase* reader)
{
    OnReadEnd(reader);
}

void XML2XML::XMLDefReader_OnError(Lexmoor::ReaderBase* reader, int line, int column,
                                   const Lexmoor::ReaderBase::InfoPtr& info)
{
    if (!OnReadError.IsEmpty())
        OnReadError(reader, line, column, MessageOf(info));
}

void XML2XML::XMLDefReader_OnProgress(Lexmoor::ReaderBase* reader, long long position, long long minimum,
                                      long long maximum)
{
    OnReadProgress(reader, position, minimum, maximum);
}

void XML2XML::XMLDefWriter_OnBegin(Markwell::XMLWriter2* writer)
{
    OnWriteBegin(writer);
}

void XML2XML::XMLDefWriter_OnEnd(Markwell::XMLWriter2* writer)
{
    OnWriteEnd(writer);
}

void XML2XML::XMLDefWriter_OnProgress(Markwell::XMLWriter2* writer, long long position, long long minimum,
                                      long long maximum)
{
    OnWriteProgress(writer, position, minimum, maximum);
}

} // namespace KelmarDef
