// "UpdateDocuments" and "UpdateSqlDests": requests that change many stored documents
// and so run as client tasks; each answers the task's id at once.
//
//   UpdateDocuments   <DocumentUpdater DocumentDefID="DOC" SQL="SELECT * FROM {DOCS} WHERE ...">
//                       <Item>
//                         <SearchFields GroupPath="">
//                           <Field ID="TITLE" Value="Alt" Parent="pfRootBlock"/>
//                         </SearchFields>
//                         <TargetFields>
//                           <Field ID="NOTE" Value="neu" Parent="pfRootBlock"/>
//                         </TargetFields>
//                       </Item>
//                     </DocumentUpdater>
//   UpdateSqlDests    <DocumentUpdater DocumentDefID="DOC"/>     ("SQL" is accepted and unused)
//   answer (both)     <Task ID="{...}"/>
//
// The selecting SQL of "UpdateDocuments" passes the server's check of client SQL
// before the task starts. "TaskStatus" reports the documents done as Current (Min and
// Max 0) for "UpdateDocuments", and 0, 0, 0 for "UpdateSqlDests"; "TaskTerminate" stops
// an update before its next document.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>
#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_documentupdater.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Progress.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace KelmarNetSrv {

class UpdateDocumentsResponse : public AuthenticResponse
{
public:
    UpdateDocumentsResponse(Server* server, NetClientTokenPtr token);
    ~UpdateDocumentsResponse() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocumentDefID(const Textura::StringT<char16_t>& id) { m_strDocumentDefID = id; }
    void SetUpdater(const Holdwell::AutoPtr<KelmarDoc::DocumentUpdater>& updater) { m_pUpdater = updater; }
    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

private:
    Textura::StringT<char16_t> m_strDocumentDefID;
    Holdwell::AutoPtr<KelmarDoc::DocumentUpdater> m_pUpdater;
    Vexbind::COMID m_TaskID;
};

class UpdateDocumentsRequestReaderImpl : public RequestReaderImplBase
{
public:
    UpdateDocumentsRequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<Response> response);
    ~UpdateDocumentsRequestReaderImpl() override;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    // What an open element builds, beside its name on the element stack.
    struct OpenValue
    {
        Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec;
        Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem> item;
    };
    std::vector<OpenValue> m_Values;
};

class UpdateSqlDestsResponse : public AuthenticResponse
{
public:
    UpdateSqlDestsResponse(Server* server, NetClientTokenPtr token);
    ~UpdateSqlDestsResponse() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDocumentDefID(const Textura::StringT<char16_t>& id) { m_strDocumentDefID = id; }
    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }

private:
    Textura::StringT<char16_t> m_strDocumentDefID;
    Vexbind::COMID m_TaskID;
};

class UpdateSqlDestsRequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

// Applies the updater to the documents its SQL selects, on a connection of its own.
class UpdateDocumentsTaskThread : public ClientTaskThread
{
public:
    UpdateDocumentsTaskThread(NetClientTokenPtr token,
                              const Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>& updater,
                              const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef);

    // Min and Max 0, Current the documents done.
    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

protected:
    ~UpdateDocumentsTaskThread() override;
    void DoExecute() override;

private:
    void OnProgress_(const KelmarDoc::DocumentUpdaterBase* updater, int step);
    void OnTerminate_(const KelmarDoc::DocumentUpdaterBase* updater, bool& terminate);

    Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> m_pUpdater;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocumentDef;
    std::mutex m_Mutex;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMin = 0;
    std::int64_t m_nMax = 0;
};

// Rewrites the SQL-destination rows of every document of the definition.
class UpdateSqlDestsTaskThread : public ClientTaskThread
{
public:
    UpdateSqlDestsTaskThread(NetClientTokenPtr token,
                             const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef);

    // Always 0, 0, 0.
    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

protected:
    ~UpdateSqlDestsTaskThread() override;
    void DoExecute() override;

private:
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocumentDef;
    Holdwell::CoPtr<vosk::IProgress> m_pProgress;
    std::mutex m_Mutex;
    std::int64_t m_nCurrent = 0;
    std::int64_t m_nMin = 0;
    std::int64_t m_nMax = 0;
};

} // namespace KelmarNetSrv
