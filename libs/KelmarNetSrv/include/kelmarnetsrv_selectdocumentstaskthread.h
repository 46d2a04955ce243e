// The task of a two-phase document selection: selects the documents of a query on a
// thread of its own and writes them into the result file of its task id
// (Server::GetTempFileNameFromID), which the client downloads when the task has ended.
//
//   <SelectDocuments>
//     <AddDocument DocKey="" DocumentStatus="dsPublished" DocumentHasClients="false"
//                  WarningMessage="">the document's content</AddDocument>
//     <SkipDocument DocKey=""/>
//   </SelectDocuments>
//
// UTF-8, no declaration, no indentation, in selection order. "WarningMessage" stands
// only where the document layer attached a warning. A document has clients when users
// other than the task's own have it registered for editing (dctEdit) and the task's
// user is not among them; with the query's "ConsiderDocumentClients" such a document
// is skipped. Documents the service leaves out (locked ones under
// "dacConsiderLockState") are skipped as well.
//
// The file is created when the task starts, exclusively, readable by the server's
// user alone and never through a link; it is complete when the task has left the
// task manager. A task that was asked to stop deletes its file. Progress: minimum 0,
// maximum the number of documents the query selects, current the documents written.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentqueries.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

#include <cstdint>
#include <mutex>

namespace KelmarNetSrv {

class SelectDocumentsTaskThread : public ClientTaskThread
{
public:
    // "m_pDocumentQuery" for an empty query. Suspended and registered, as every task.
    SelectDocumentsTaskThread(NetClientTokenPtr token, Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query);

    // The result file's name.
    const Textura::StringT<char16_t>& GetFileName() const { return m_FileName; }

    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

protected:
    ~SelectDocumentsTaskThread() override;

    // Closes the file (deleted when the task was asked to stop), then the base's.
    void DoAfterExecute() override;
    void DoExecute() override;

private:
    // The inserter's notifications.
    void Progress_(KelmarDoc::DocumentFileInserter* inserter, int written);
    void QueryTerminate_(const KelmarDoc::DocumentInserter* inserter, bool& terminate);
    void CheckDocument_(KelmarDoc::DocumentFileInserter* inserter, const KelmarDoc::DocumentPtr& document,
                        bool& accept);
    void Skipped_(const KelmarDoc::DocumentInserter* inserter, const Textura::StringT<char16_t>& key);
    void BeforeWrite_(KelmarDoc::DocumentFileInserter* inserter, const KelmarDoc::DocumentPtr& document);
    void Warning_(KelmarDoc::DocumentFileInserter* inserter, const Textura::StringT<char16_t>& message);
    void AfterWrite_(KelmarDoc::DocumentFileInserter* inserter, const KelmarDoc::DocumentPtr& document);
    // Creates the file as this task's own and the inserter on it.
    void CreateInserter_();

    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> m_pDocumentQuery;
    Holdwell::AutoPtr<KelmarDoc::DocumentFileInserter> m_pInserter;
    Textura::StringT<char16_t> m_FileName;
    bool m_bConsiderDocumentClients = false;
    bool m_bDocumentHasClients = false;
    // Guards the three counters, which the task-status request reads.
    std::mutex m_ProgressLock;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMinimum = 0;
    std::int64_t m_nMaximum = 0;
};

} // namespace KelmarNetSrv
