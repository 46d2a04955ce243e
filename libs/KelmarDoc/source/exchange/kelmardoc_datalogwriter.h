// The writer of one open journal. Entries (attributes in this order; `LockUserID`
// only for a lock that is not "lsFree", `ForcedChange` only for a forced change):
//
//   <DeleteDocument Timestamp DocKey/>
//   <SetDocumentLock Timestamp DocKey LockState LockUserID/>
//   <ChangeDocumentStatus Timestamp Status ForcedChange>
//     <KeyRange MinKey MaxKey/>
//     <Filter SQL><Param Name Type Value/>...</Filter>   a filter that is not empty
//   </ChangeDocumentStatus>
//   <SaveDocument Timestamp LockState LockUserID>
//     <kx:Document xmlns:kx="...">...</kx:Document>      the saved document
//   </SaveDocument>
//
// `Timestamp` is the local wall-clock time in 100-ns ticks since 1601, in decimal.
// An entry is rendered in memory first and reaches the file in one write together
// with its line break and the closing tag, and the file is cut behind that closing
// tag when it held more: the file stays well-formed after every entry, and a failed
// write is cut back to the append position with the closing tag written again.
#pragma once

#include <kelmardoc_datalogs.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <Streams_FileTypedStreams.h>

#include <functional>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDoc::Private {

class DataLogWriter : public Holdwell::UnknownImplBase, public IDataLogWriter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using String = Textura::StringT<char16_t>;

    DataLogWriter(const String& fileName, const String& connectionDefName, bool overwrite);

    void DeleteDocument(const KelmarDef::DocKey& docKey) override;
    void ChangeDocumentStatus(const KeyRange& range, DocumentStatusEnum status, bool forcedChange,
                              const Holdwell::CoPtrC<Askwell::IFilter>& filter) override;
    void SaveDocument(Holdwell::AutoPtrC<PersistentDocument> document, EnumLockState lockState,
                      const String& lockUserID) override;
    void SetDocumentLock(const KelmarDef::DocKey& docKey, EnumLockState lockState,
                         const String& lockUserID) override;

    // Under the writer's lock: closes the file; every later entry does nothing.
    void Close_();

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using File = Streams::FileTextReadWriteStreamT<char>;

    void Open_(const String& fileName, const String& connectionDefName, bool overwrite);
    void StartAnew_(const String& connectionDefName);
    // `body` writes the entry's attributes after `Timestamp`, and its children.
    void WriteEntry_(const char16_t* name, const std::function<void(Markwell::XMLWriteStream&)>& body);
    // Writes `bytes` at the append position, then the closing tag, and cuts the file
    // behind it; the append position moves by `bytes`.
    void Append_(const char* bytes, int count);

    mutable Holdwell::ThreadMutex m_Mutex{true};
    Holdwell::CoPtr<File> m_pFile; // empty once closed
    long long m_nAppendPosition = 0;
};

} // namespace KelmarDoc::Private

PLATFORM_DEFINE_UUID(KelmarDoc::Private::DataLogWriter, 0x5F0A8C21, 0x93D4, 0x4E67, 0xB1, 0x2A, 0x6C, 0x4D,
                     0x80, 0x1E, 0xF3, 0x95);
