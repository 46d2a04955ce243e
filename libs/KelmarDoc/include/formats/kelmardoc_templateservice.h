// The template service: stores documents as templates, lists, counts, renames and
// deletes templates, and reads them back as template documents or template proxies.
// It is written once for every back end as a client of "Kelmar/DocumentTemplateService";
// every operation but GetTemplate and GetTemplateProxy (which select by id) is one
// request. Template ids travel as their texts, document keys as theirs:
//
//   | request                         | parameters                                 | results           |
//   |---------------------------------|--------------------------------------------|-------------------|
//   | "DeleteDocTemplate"             | "TemplateId"                               | none              |
//   | "GetDocTemplatesCount"          | the query's                                | "Count" (int)     |
//   | "RenameDocTemplate"             | "TemplateId", "NewName"                    | none              |
//   | "SaveDocumentAsTemplate"        | "DocKey", "Title", "PrivateTemplate"       | none              |
//   |                                 | (bool), then the extras                    |                   |
//   | "SaveDocumentContentAsTemplate" | "Document" (bytes), "DocumentDefID",       | none              |
//   |                                 | "Title", "PrivateTemplate", then the extras|                   |
//   | "SelectTemplates"               | the query's                                | "Result" (a data  |
//   | "SelectTemplateProxies"         | the query's                                | set, row by row)  |
//
// A query's parameters, in this order: "DocumentDefID" (only with a definition),
// "SelectColumns", "Table", "OrderBy", then "Filter" (its SQL) and "FilterParams" (a
// property set, parameter name to value) only with a filter. The extras are the
// caller's property set, one parameter per pair; the SQL store understands
// "OverwriteTemplate", "CATALOGKEY" and, when saving content, "TemplateID".
//
// "Document" is the document's XML in the default encoding, deflated (a plain zlib
// stream, or the plain XML where deflating failed). A template row carries "ID" (the
// GUID's text), "DOCTITLE", "BLOBENCODING" (an XMLEncoding) and "BLOB" in that form;
// a row whose "BLOB" does not inflate is read as plain XML. A row with an empty
// "BLOB" is no template document, but it is a proxy.
//
// Errors of the request machinery and of the handler reach the caller unchanged; an
// environment without a dynamic-request service raises the unsupported-service
// error before anything is sent. The service takes no lock.
#pragma once

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_templatedocument.h>
#include <kelmardoc_templateproxy.h>
#include <kelmardoc_templatequeries.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Properties.h>
#include <vosk_Inserters.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

struct ITemplateService : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using ExtraParams = Holdwell::CoPtr<ZEPT::IProperties>;

    virtual void DeleteDocTemplate(const Vexbind::COMID& id) = 0;
    // The reply's "Count"; a reply without one answers 0.
    virtual int GetDocTemplatesCount(const TemplateQuery& query) const = 0;
    virtual void RenameDocTemplate(const Vexbind::COMID& id, const String& newTitle) = 0;
    // A stored, unchanged document is saved by its key (the back end copies what it
    // has stored); a new or changed one with its content. Fails "!pDoc.IsEmpty()"
    // for an empty pointer, before anything else.
    virtual void SaveDocumentContentAsTemplate(PersistentDocumentPtrC document, bool privateTemplate,
                                               const String& title, ExtraParams extras) = 0;
    virtual void SaveDocumentAsTemplate(const KelmarDef::DocKey& key, bool privateTemplate,
                                        const String& title, ExtraParams extras) = 0;
    // Empty when no template has the id.
    virtual Holdwell::CoPtr<TemplateDocument> GetTemplate(const Vexbind::COMID& id) = 0;
    virtual Holdwell::CoPtr<ITemplateProxy> GetTemplateProxy(const Vexbind::COMID& id) = 0;
    // Empty the receiver, then insert one per row in the data set's order. An error
    // while reading a row ends the call; what was inserted before it stays.
    virtual void SelectTemplates(vosk::InserterT_<const Holdwell::CoPtr<TemplateDocument>&> receiver,
                                 const TemplateQuery& query) = 0;
    virtual void SelectTemplateProxies(vosk::InserterT_<const Holdwell::CoPtr<ITemplateProxy>&> receiver,
                                       const TemplateQuery& query) = 0;

protected:
    ~ITemplateService() = default;
};

// One per session, made by the back end's environment, which owns it: the service
// keeps the environment without a reference. It also answers KelmarDef::ILogonEvents,
// whose notifications it ignores.
Holdwell::CoPtr<ITemplateService> CreateTemplateService(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ITemplateService, 0x9AB9B5A7, 0x0539, 0x441C, 0x9B, 0x31, 0x38, 0x57, 0xD2,
                     0xE6, 0x23, 0x4F);
