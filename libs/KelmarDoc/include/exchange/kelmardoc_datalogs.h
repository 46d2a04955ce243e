// The data log of a session: a journal of the saves, deletes, status and lock changes
// of its documents. The session's environment offers one IDataLogService; its write
// file holds the current writer.
//
// Every entry is written the same way: take the write file from the service (none:
// nothing is written), hold the write file's lock (IGetThreadMutex) from asking for
// the writer until the entry is written, so that no Close, Open or Reopen of another
// thread comes between, and write nothing when the writer is empty.
#pragma once

#include <kelmardoc_datalogwriting.h>
#include <kelmardoc_enums.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

#include <platform/com.h>

#include <cstdint>
#include <memory>

namespace Askwell {
struct IFilter;
}

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarDoc {

class KeyRange;
class PersistentDocument;
class Session;

// What a reader of journals hands its entries to, each already made into keys,
// ranges, filters and documents. For every entry SetTimestamp comes first; then
// DeleteDocument and SetDocumentLock at the entry's start tag, SaveDocument once
// its document is read, ChangeDocumentStatus at its end tag. An entry in error
// gives no event; the error arrives through Error, and reading goes on. An
// operation that raises is an error of the journal like any other; one that aborts
// (Faulter::Abort) ends the reading without an error.
struct IDataLogReaderEvents : public IUnknown
{
    // The filter is empty when the entry has none.
    virtual void ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                                      const Holdwell::CoPtrC<Askwell::IFilter>& filter) = 0;
    virtual void DeleteDocument(const KelmarDef::DocKey& docKey) = 0;
    virtual void Error(int line, int position, const Textura::StringT<char16_t>& message) = 0;
    // Asked at every "SaveDocument" and "SetDocumentLock" entry; empty: no session is
    // open, and the entry is an error.
    virtual Holdwell::AutoPtr<Session> GetSession() = 0;
    virtual void Progress(std::uint64_t position, std::uint64_t minimum, std::uint64_t maximum) = 0;
    // A document made afresh by the session for this entry.
    virtual void SaveDocument(Holdwell::AutoPtr<PersistentDocument> document, EnumLockState lockState,
                              const Textura::StringT<char16_t>& lockUserID) = 0;
    virtual void SetDocumentLock(const KelmarDef::DocKey& docKey, EnumLockState lockState,
                                 const Textura::StringT<char16_t>& lockUserID) = 0;
    virtual void SetTimestamp(const Chronel::DateTime& timestamp) = 0;
    // The name in the journal's header; raising or aborting rejects the journal.
    virtual void VerifyConnectionDef(const Textura::StringT<char16_t>& connectionDefName) = 0;
    virtual void Warning(int line, int position, const Textura::StringT<char16_t>& message) = 0;

protected:
    ~IDataLogReaderEvents() = default;
};

// Reads journals, one per Read, into its events. Without events, the first error
// ends Read with that error while ThrowOnError holds (the default), and errors are
// dropped otherwise. One Read runs at a time; the other operations wait for it.
struct IDataLogReader : public IUnknown
{
    // Attaching replaces the events; detaching drops them only when they are these.
    virtual void SetEvents(const Holdwell::CoPtr<IDataLogReaderEvents>& events, bool attach) = 0;
    virtual bool GetThrowOnError() = 0;
    // A file that cannot be opened raises the stream error whatever the events.
    virtual void Read(const Textura::StringT<char16_t>& fileName) = 0;
    virtual void SetThrowOnError(bool throwOnError) = 0;

protected:
    ~IDataLogReader() = default;
};

Holdwell::CoPtr<IDataLogReader> CreateDataLogReader();
// Whether the file's first element is "DataLog"; nothing after it is read. A file
// that is no XML is no journal; a missing one raises the stream error.
bool IsDataLogFile(const Textura::StringT<char16_t>& fileName);

// A writer on the journal of the file for that connection name. Missing folders are
// created. Without `overwrite` the journal of the same connection is continued; a
// file of another connection, an empty one and one that was cut while its journal was
// being started are started anew; a file that holds no journal at all is kept under
// the first free name of its own name followed by ".1", ".2", ... and the journal is
// started anew under `fileName`. The writer keeps other writers out of the file
// while it is open (error 32 naming the file); readers are not kept out. Every
// entry is in the file when its operation returns.
Holdwell::CoPtr<IDataLogWriter> CreateDataLogWriter(const Textura::StringT<char16_t>& fileName,
                                                    const Textura::StringT<char16_t>& connectionDefName,
                                                    bool overwrite);
// A closed write file with empty names.
Holdwell::CoPtr<IDataLogWriteFile> CreateDataLogWriteFile();
// A write file open on the journal of the file for that connection name, continued.
Holdwell::CoPtr<IDataLogWriteFile>
CreateDataLogWriteFile(const Textura::StringT<char16_t>& fileName,
                       const Textura::StringT<char16_t>& connectionDefName);

// Keeps a write file closed for a scope, under the write file's lock, so that no
// entry is written and the journal can be read whole: the constructor takes the
// lock and closes the file when it is open; the destructor reopens the file it
// closed, then lets the lock go, whatever ended the scope. An empty write file is
// neither locked nor touched.
class TempCloseDataLogWriteFile
{
public:
    explicit TempCloseDataLogWriteFile(const Holdwell::CoPtr<IDataLogWriteFile>& file);
    // A reopen that fails here is dropped: the file stays closed, as a failed Open
    // leaves it.
    ~TempCloseDataLogWriteFile();
    TempCloseDataLogWriteFile(const TempCloseDataLogWriteFile&) = delete;
    TempCloseDataLogWriteFile& operator=(const TempCloseDataLogWriteFile&) = delete;

    // Reopens now, when the scope closed the file, raising what fails; the lock is
    // still held, and the destructor has nothing left to reopen.
    void Reopen();
    // Whether the scope closed the file and has not reopened it yet.
    bool HasClosed() const { return m_bClosed; }

private:
    struct Lock;
    Holdwell::CoPtr<IDataLogWriteFile> m_pFile;
    std::unique_ptr<Lock> m_pLock;
    bool m_bClosed = false;
};

// The data-log service of a session; it also answers KelmarDef::ILogonEvents, through
// which the session opens the journal after logon (when its connection definition
// asks for one) and closes it after logoff. The environment, which owns the service,
// must answer ISession.
Holdwell::CoPtr<IDataLogService> CreateDataLogService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDataLogReaderEvents, 0x2D7E5B19, 0x4A0C, 0x4F83, 0x9E, 0x37, 0xC1, 0x58,
                     0x6B, 0x02, 0xAF, 0x44);
PLATFORM_DEFINE_UUID(KelmarDoc::IDataLogReader, 0xE4C13A70, 0x8B2F, 0x4D51, 0xA6, 0x0D, 0x93, 0x7F, 0x15,
                     0xC8, 0x2B, 0x6E);
