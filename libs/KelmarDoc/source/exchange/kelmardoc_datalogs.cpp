#include "exchange/kelmardoc_datalogjournal.h"
#include "exchange/kelmardoc_datalogwriter.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocwriter.h>

#include <Askwell_Filter.h>
#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_FileSearch.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <platform/syserror.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_datalogs";

using String = Textura::StringT<char16_t>;
using Private::DataLogWriter;
using Private::kJournalClosingTag;
using Private::kJournalClosingTagLength;

// A fresh text stream in memory for one piece of the journal, at the entries' level.
Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> NewPiece()
{
    return Streams::DynamicMemTextWriteStreamT<char>::Create(1024);
}

Holdwell::RefPtr<Markwell::XMLWriteStream>
XMLOver(const Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>>& piece)
{
    return Holdwell::RefPtr<Markwell::XMLWriteStream>(
        new Markwell::XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(piece), false));
}

// Keeps a file that is no journal under the first free name of its own name with
// ".1", ".2", ... appended; never replaces a file of that name.
void MoveAside(const String& fileName)
{
    const std::string from = Pathwise::NativePath(fileName);
    for (int n = 1;; ++n) {
        const String candidate = fileName + String::_Format(u".%d", n);
        const std::string to = Pathwise::NativePath(candidate);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST || n == 9999)
            Faulter::ThrowSysError(platform::WinErrorFromErrno(errno), "Could not rename file '%S' to '%S'.",
                                   fileName, candidate);
    }
}

} // namespace

namespace Private {

DataLogWriter::DataLogWriter(const String& fileName, const String& connectionDefName, bool overwrite)
{
    Open_(fileName, connectionDefName, overwrite);
}

void DataLogWriter::Open_(const String& fileName, const String& connectionDefName, bool overwrite)
{
    const String folder = Pathwise::GetFileDir(fileName);
    if (!folder.IsEmpty() && !Pathwise::FolderExists(folder))
        Pathwise::CreateFolder(folder, true);
    // Opened without truncation, also to overwrite, so that a journal another writer
    // holds is refused before anything of it is lost.
    const auto open = [&] {
        const Holdwell::CoPtr<File> file = File::Create(fileName, Streams::amRead | Streams::amWrite,
                                                        Streams::crOpenAlways, Streams::smShareRead, true);
        file->DenyWriteSharing();
        return file;
    };
    m_pFile = open();
    if (!overwrite) {
        const JournalScan scan = ScanJournal(*m_pFile->GetCore(), connectionDefName);
        if (scan.finding == JournalScan::ContinueJournal) {
            m_nAppendPosition = scan.appendPosition;
            if (scan.needsClosingTag) {
                const std::string mend = std::string(scan.needsLineBreak ? "\r\n" : "") + kJournalClosingTag;
                Append_(mend.data(), static_cast<int>(mend.size()));
            }
            return;
        }
        if (scan.finding == JournalScan::MoveAside) {
            // The open file goes with its new name; the lock on it is kept until the
            // journal under the old name is open and locked.
            MoveAside(fileName);
            const Holdwell::CoPtr<File> aside = m_pFile;
            m_pFile = open();
        }
    }
    StartAnew_(connectionDefName);
}

void DataLogWriter::StartAnew_(const String& connectionDefName)
{
    const auto piece = NewPiece();
    piece->WriteString("\xEF\xBB\xBF");
    {
        const Holdwell::RefPtr<Markwell::XMLWriteStream> xml = XMLOver(piece);
        xml->WritePI(Markwell::MakeXMLDeclaration(Markwell::XMLUTF8));
        xml->BeginWriteElement(u"DataLog", false);
        xml->WriteAttribute(u"ConnectionDef", connectionDefName);
        xml->FlushOpenElementTag();
        xml->EndWriteElement(u"DataLog");
    }
    m_nAppendPosition = 0;
    Append_(piece->GetData(), piece->GetByteSize());
}

void DataLogWriter::Append_(const char* bytes, int count)
{
    Streams::FileStreamCore* core = m_pFile->GetCore();
    const long long start = m_nAppendPosition;
    try {
        core->SeekByte64(start, Streams::dirBegin);
        core->WriteBytes(bytes, count);
        // Only a file that held more than its old closing tag has bytes left behind
        // the new one; cutting costs a system call that an append can do without.
        if (core->PosByte64() < core->GetByteSize())
            core->SetEndOfFile();
        // The position stays behind the closing tag: the next append seeks anyway.
        m_nAppendPosition = start + count - kJournalClosingTagLength;
    } catch (...) {
        // Whatever part of the bytes reached the file is cut off again, so that the
        // next entry starts where this one would have.
        try {
            core->ClearLastError();
            m_nAppendPosition = start;
            core->SeekByte64(start, Streams::dirBegin);
            core->WriteBytes(kJournalClosingTag, kJournalClosingTagLength);
            core->SetEndOfFile();
        } catch (...) {
            // Best effort: the error that matters is the one being raised.
        }
        throw;
    }
}

void DataLogWriter::WriteEntry_(const char16_t* name,
                                const std::function<void(Markwell::XMLWriteStream&)>& body)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    if (m_pFile.IsNull())
        return;
    const auto piece = NewPiece();
    piece->Indent();
    {
        const Holdwell::RefPtr<Markwell::XMLWriteStream> xml = XMLOver(piece);
        xml->BeginWriteElement(name, false);
        xml->WriteAttribute(u"Timestamp", static_cast<long long>(GetCurrentDateTime().GetValue()));
        body(*xml);
        xml->EndWriteElement(name);
    }
    piece->Unindent();
    piece->WriteEndOfLine();
    piece->WriteString(kJournalClosingTag);
    Append_(piece->GetData(), piece->GetByteSize());
}

void DataLogWriter::DeleteDocument(const KelmarDef::DocKey& docKey)
{
    WriteEntry_(u"DeleteDocument",
                [&](Markwell::XMLWriteStream& xml) { xml.WriteAttribute(u"DocKey", docKey.GetText()); });
}

void DataLogWriter::ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                                         const Holdwell::CoPtrC<Askwell::IFilter>& filter)
{
    WriteEntry_(u"ChangeDocumentStatus", [&](Markwell::XMLWriteStream& xml) {
        xml.WriteAttribute(u"Status", EnumToStringW(status));
        if (forcedChange)
            xml.WriteAttribute(u"ForcedChange", true);
        range.WriteToXML(xml);
        if (!filter.IsNull() && !filter->IsEmpty())
            filter->WriteToXML(xml);
    });
}

void DataLogWriter::SaveDocument(Holdwell::AutoPtrC<PersistentDocument> document, EnumLockState lockState,
                                 const String& lockUserID)
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = document->GetDefinitionSet();
    if (!set.IsNull() && set->IsStorageDefinitionSet())
        return;
    WriteEntry_(u"SaveDocument", [&](Markwell::XMLWriteStream& xml) {
        xml.WriteAttribute(u"LockState", EnumToStringW(lockState));
        if (lockState != lsFree)
            xml.WriteAttribute(u"LockUserID", lockUserID);
        const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
        writer->m_bWriteContentInfo = false;
        writer->m_bWriteDocumentSet = false;
        writer->m_bWriteExtendedInfo = false;
        writer->WriteContent(xml.Self(), DocumentPtrC(document), true);
    });
}

void DataLogWriter::SetDocumentLock(const KelmarDef::DocKey& docKey, EnumLockState lockState,
                                    const String& lockUserID)
{
    WriteEntry_(u"SetDocumentLock", [&](Markwell::XMLWriteStream& xml) {
        xml.WriteAttribute(u"DocKey", docKey.GetText());
        xml.WriteAttribute(u"LockState", EnumToStringW(lockState));
        if (lockState != lsFree)
            xml.WriteAttribute(u"LockUserID", lockUserID);
    });
}

void DataLogWriter::Close_()
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const Holdwell::CoPtr<File> file = m_pFile;
    m_pFile = Holdwell::CoPtr<File>();
    if (!file.IsNull())
        file->Close();
}

HRESULT DataLogWriter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDataLogWriter>(iid, this, object) ||
        Holdwell::AnswerInterface<DataLogWriter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Private

namespace {

class DataLogWriteFile : public Holdwell::UnknownImplBase,
                         public IDataLogWriteFile,
                         public Holdwell::IGetThreadMutex
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    ~DataLogWriteFile() override
    {
        try {
            Close();
        } catch (...) {
            // A destructor never raises; the file is closed all the same.
        }
    }

    void Close() override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        if (m_pWriter.IsNull())
            return;
        const Holdwell::CoPtr<IDataLogWriter> writer = m_pWriter;
        m_pWriter = Holdwell::CoPtr<IDataLogWriter>();
        Holdwell::CoPtr<DataLogWriter>(writer)->Close_();
    }

    Holdwell::CoPtr<IDataLogWriter> GetWriter() override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return m_pWriter;
    }

    String GetFileName() override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return m_strFileName;
    }

    bool IsOpen() override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return !m_pWriter.IsNull();
    }

    // A writer that cannot be created leaves the file closed with the names it had.
    void Open(const String& fileName, const String& connectionDefName) override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        Close();
        // Copies: the arguments may be this file's own names.
        const String name = fileName;
        const String connection = connectionDefName;
        m_pWriter = CreateDataLogWriter(name, connection, false);
        m_strFileName = name;
        m_strConnectionDefName = connection;
    }

    void Reopen() override
    {
        const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        Open(m_strFileName, m_strConnectionDefName);
    }

    Holdwell::ThreadMutex* GetThreadMutex() const override { return &m_Mutex; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDataLogWriteFile>(iid, this, object) ||
            Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    mutable Holdwell::ThreadMutex m_Mutex{true};
    String m_strFileName;
    String m_strConnectionDefName;
    Holdwell::CoPtr<IDataLogWriter> m_pWriter; // empty while closed
};

} // namespace

Holdwell::CoPtr<IDataLogWriter> CreateDataLogWriter(const String& fileName, const String& connectionDefName,
                                                    bool overwrite)
{
    return Holdwell::CoPtr<IDataLogWriter>(
        new Holdwell::UnknownImplT<DataLogWriter>(fileName, connectionDefName, overwrite));
}

Holdwell::CoPtr<IDataLogWriteFile> CreateDataLogWriteFile()
{
    return Holdwell::CoPtr<IDataLogWriteFile>(new Holdwell::UnknownImplT<DataLogWriteFile>);
}

Holdwell::CoPtr<IDataLogWriteFile> CreateDataLogWriteFile(const String& fileName,
                                                          const String& connectionDefName)
{
    const Holdwell::CoPtr<IDataLogWriteFile> file = CreateDataLogWriteFile();
    file->Open(fileName, connectionDefName);
    return file;
}

// ---- TempCloseDataLogWriteFile ------------------------------------------------------------

struct TempCloseDataLogWriteFile::Lock
{
    explicit Lock(IDataLogWriteFile* file) : lock(file, kFile, __LINE__) {}
    Loomtrace::DbgThreadMutexLock lock;
};

TempCloseDataLogWriteFile::TempCloseDataLogWriteFile(const Holdwell::CoPtr<IDataLogWriteFile>& file)
    : m_pFile(file)
{
    if (m_pFile.IsNull())
        return;
    m_pLock = std::make_unique<Lock>(m_pFile.Get());
    if (m_pFile->IsOpen()) {
        m_pFile->Close();
        m_bClosed = true;
    }
}

TempCloseDataLogWriteFile::~TempCloseDataLogWriteFile()
{
    try {
        Reopen();
    } catch (...) {
        // A destructor never raises; the file stays closed.
    }
    m_pLock.reset();
}

void TempCloseDataLogWriteFile::Reopen()
{
    if (!m_bClosed)
        return;
    m_bClosed = false;
    m_pFile->Reopen();
}

} // namespace KelmarDoc
