// The document importer: brings the documents of one file into the store of a
// logged-on session. Document XML (plain or "kzip") and ULD files go through the
// document readers, one target document per file, and every document read passes
// the import policies (an existing key, another user's lock, another client editing,
// colliding block keys, the save right, owner, status, validation, the lock kept in
// the "Document" element). Journals are replayed entry by entry, without policies.
// Every decision goes to the caller's events; without events the importer is silent
// except that errors of its own checks are raised.
//
// An importer is used by one thread at a time.
#pragma once

#include <kelmardoc_datalogs.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarDoc {

class PersistentDocument;
class Session;

enum ImportSourceFormatEnum : int
{
    isfAuto = 0, // by the file name's extension
    isfXML = 1,  // a journal when the content says so, else document XML
    isfULD = 2,  // ULD line text
    isfKzip = 3, // document XML only (plain or "kzip"), never a journal
};

enum DocumentImportResultEnum : int
{
    dirNew = 0,      // not stored; reported before the save
    dirReplaced = 1, // replaces a stored one; reported before the stored one goes
    dirInvalid = 2,  // the reader found it invalid; nothing is saved
    dirSkipped = 3,  // skipped by a policy
};

enum ExistingDocumentActionEnum : int
{
    edaSkip = 0,
    edaOverwrite = 1, // as every answer other than 0 and 2
    edaAbort = 2,
};

// What the caller implements; every message is narrow text.
struct IDocumentImporterEvents : public IUnknown
{
    virtual void OnError(const Textura::StringT<char>& message) = 0;
    virtual void OnWarning(const Textura::StringT<char>& message) = 0;
    virtual void OnDocument(Holdwell::AutoPtr<PersistentDocument> document,
                            DocumentImportResultEnum result) = 0;
    virtual void OnMessage(const Textura::StringT<char>& message) = 0;
    // The reader's three progress values, passed through in its order.
    virtual void OnProgress(std::int64_t a, std::int64_t b, std::int64_t c) = 0;
    // True: import what the reader read despite its error.
    virtual bool OnRecoverError(const zunt::Pointers::RefPtr<Faulter::IExceptionInfo>& error) = 0;
    // `action` comes in as edaSkip.
    virtual void OnDocumentExists(Holdwell::AutoPtr<PersistentDocument> document,
                                  ExistingDocumentActionEnum& action) = 0;
    // Asked before every document and journal entry that changes the store and at
    // every reading error; `terminate` comes in false; true cancels the import.
    virtual void OnCheckTerminate(bool& terminate) = 0;

protected:
    ~IDocumentImporterEvents() = default;
};

struct IDocumentImporter : public IUnknown
{
    // Attaching replaces the events; detaching clears them, whatever is passed.
    virtual void SetEvents(const Holdwell::CoPtr<IDocumentImporterEvents>& events, bool attach) = 0;
    virtual bool GetCheckBeforeSave() = 0;
    virtual ImportSourceFormatEnum GetSourceFormat() = 0;
    // The counts of the last Import: imported documents and journal deletions; those
    // skipped or failed; those invalid or failed. A failed document counts as both
    // skipped and in error.
    virtual int GetImportedCount() = 0;
    virtual int GetSkippedCount() = 0;
    virtual int GetErrorCount() = 0;
    // A user cancel leaves Import as the abort exception; what was saved before it
    // stays saved and the counts describe it.
    virtual void Import(const Textura::StringT<char16_t>& fileName) = 0;
    virtual bool IsDataLogFile(const Textura::StringT<char16_t>& fileName) = 0;
    // True: the document refuses its own save when invalid. False (the default): the
    // importer warns about the problems and saves anyway.
    virtual void SetCheckBeforeSave(bool check) = 0;
    virtual void SetReportImported(bool report) = 0;
    virtual void SetSession(Holdwell::AutoPtr<Session> session) = 0;
    virtual void SetSourceFormat(ImportSourceFormatEnum format) = 0;
    virtual void SetJoinULDLines(bool join) = 0;
    virtual void SetEncoding(Markwell::XMLEncoding encoding) = 0;

protected:
    ~IDocumentImporter() = default;
};

Holdwell::CoPtr<IDocumentImporter> CreateDocumentImporter();

// Whether the file would be replayed as a journal under the source format: isfXML
// asks the content, isfAuto the content of a ".xml" file (any case), the others never.
bool IsDataLogFile(const Textura::StringT<char16_t>& fileName, ImportSourceFormatEnum format);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentImporterEvents, 0x5E2A9C41, 0x7B03, 0x4D6E, 0x91, 0x2F, 0xA8, 0x4C,
                     0x17, 0xE6, 0x3B, 0x50);
PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentImporter, 0xC83B1F27, 0x94DA, 0x4E15, 0xB6, 0x70, 0x0D, 0x5F, 0x2E,
                     0x91, 0xA4, 0x38);
