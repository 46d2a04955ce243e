// The writing side of a session's data log: the writer of entries, the write file that
// holds it and the service that offers the write file. A session writes its entries
// through them; the journal files, their reading and the service itself lie with the
// data logs (kelmardoc_datalogs.h, which includes this header).
//
// Every entry is written the same way: take the write file from the service (none:
// nothing is written), hold the write file's lock (IGetThreadMutex) from asking for
// the writer until the entry is written, so that no Close, Open or Reopen of another
// thread comes between, and write nothing when the writer is empty.
#pragma once

#include <kelmardoc_enums.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Askwell {
struct IFilter;
}

namespace KelmarDoc {

class KeyRange;
class PersistentDocument;

// Appends entries to one open journal; on a closed writer each operation does
// nothing and raises nothing.
struct IDataLogWriter : public IUnknown
{
    // A "DeleteDocument" entry with the key and a time stamp.
    virtual void DeleteDocument(const KelmarDef::DocKey& docKey) = 0;
    // A "ChangeDocumentStatus" entry with the range, the status and "ForcedChange";
    // the filter's XML follows when it is given and not empty.
    virtual void ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                                      const Holdwell::CoPtrC<Askwell::IFilter>& filter) = 0;
    // A "SaveDocument" entry with "LockState", "LockUserID" (only for a lock that is
    // not free) and the document; nothing for a document of the storage definition
    // set.
    virtual void SaveDocument(Holdwell::AutoPtrC<PersistentDocument> document, EnumLockState lockState,
                              const Textura::StringT<char16_t>& lockUserID) = 0;
    virtual void SetDocumentLock(const KelmarDef::DocKey& docKey, EnumLockState lockState,
                                 const Textura::StringT<char16_t>& lockUserID) = 0;

protected:
    ~IDataLogWriter() = default;
};

// The journal of a session as a replaceable object; it also answers
// Holdwell::IGetThreadMutex with its lock. The names survive Close.
struct IDataLogWriteFile : public IUnknown
{
    virtual void Close() = 0;
    // Empty while closed.
    virtual Holdwell::CoPtr<IDataLogWriter> GetWriter() = 0;
    virtual Textura::StringT<char16_t> GetFileName() = 0;
    virtual bool IsOpen() = 0;
    // Closes, then continues the journal of the file for that connection name.
    virtual void Open(const Textura::StringT<char16_t>& fileName,
                      const Textura::StringT<char16_t>& connectionDefName) = 0;
    virtual void Reopen() = 0;

protected:
    ~IDataLogWriteFile() = default;
};

struct IDataLogService : public IUnknown
{
    // True while the service holds an open write file.
    virtual bool CanInitDataLogFile() = 0;
    // Empty while data logging is off for the session.
    virtual Holdwell::CoPtr<IDataLogWriteFile> GetDataLogWriteFile() = 0;
    // Starts a new journal file; the journal must be open.
    virtual void InitDataLogFile() = 0;

protected:
    ~IDataLogService() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDataLogWriter, 0x3C9E27B4, 0x5D18, 0x4A0F, 0x8E, 0x61, 0x27, 0xB9, 0x04,
                     0xD5, 0x6A, 0x12);
PLATFORM_DEFINE_UUID(KelmarDoc::IDataLogWriteFile, 0xA61F0D83, 0x2E7C, 0x4B95, 0x9C, 0x04, 0x5B, 0x3E, 0xC8,
                     0x71, 0x0F, 0x26);
PLATFORM_DEFINE_UUID(KelmarDoc::IDataLogService, 0x7B40E9C5, 0xC612, 0x4D3A, 0xA9, 0x8F, 0x62, 0x14, 0xDE,
                     0x35, 0x90, 0xB7);
