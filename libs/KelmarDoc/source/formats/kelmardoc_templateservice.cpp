/*
 * Carries out the template operations by sending named requests with parameters to the back end
 * and turning the replies into counts, template documents or proxies. Queries travel through
 * AddQueryParams and both selections through SelectRows_; the lookups by ID are selections with an
 * "ID=?" filter of which the first hit is kept. A full template is rebuilt from its row by
 * RowToTemplate_, which has ReadContent_ inflate and parse the stored XML. Between calls the
 * service keeps only the pointer to its environment.
 */
#include "services/kelmardoc_servicerequest.h"
#include "sessions/kelmardoc_servicesresources.h"

#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_xmldocreader.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_LogonEvents.h>
#include <Squeezel_Compressor.h>

#include <platform/resources.h>

namespace KelmarDoc_TemplateService_Impl {

namespace {

using namespace KelmarDoc;
using KelmarDoc::Private::kTemplateService;
using KelmarDoc::Private::ServiceRequest;
using String = Textura::StringT<char16_t>;
using ByteArray = vosk::ArrayT<unsigned char>;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

constexpr char kFile[] = "kelmardoc_templateservice";

enum : unsigned
{
    IDS_ERR_TEMPLATE_UNREADABLE = 1931,
    IDS_ERR_TEMPLATE_ENCODING = 1932,
    IDS_ERR_TEMPLATE_NO_DOCUMENT = 1933,
};

// The second and third texts are worded to follow the colon of the first, as in: The template "X"
// cannot be read: its content holds no valid document. The numbers in the encoding text must agree
// with the values ReadContent_ accepts.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_TEMPLATE_UNREADABLE, u"Die Vorlage \"%s\" kann nicht gelesen werden: %s",
     u"The template \"%s\" cannot be read: %s"},
    {IDS_ERR_TEMPLATE_ENCODING, u"Die Kodierung %d ihres Inhalts ist weder UTF-16 (0) noch UTF-8 (1).",
     u"the encoding %d of its content is neither UTF-16 (0) nor UTF-8 (1)."},
    {IDS_ERR_TEMPLATE_NO_DOCUMENT, u"Ihr Inhalt enthält kein gültiges Dokument.",
     u"its content holds no valid document."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// The caller passes its own line, so the report points to the failed condition and not to this
// helper.
void Assert(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

// The parameters of a query, in the order the handlers read them.
void AddQueryParams(ServiceRequest& request, const TemplateQuery& query)
{
    // A query without a definition sends no "DocumentDefID" at all, not an empty one. The queries
    // that FirstWithID builds are of this kind.
    const TemplateQuery::DocumentDefPtrC documentDef = query.GetDocumentDef();
    if (!documentDef.IsNull())
        request.Param(u"DocumentDefID", documentDef->GetID());
    // Sent even when empty, as it is by default for a query of type tqtTemplates.
    request.Param(u"SelectColumns", query.GetSelectColumns());
    request.Param(u"Table", query.GetTableName());
    request.Param(u"OrderBy", query.GetOrderBy());
    // An empty filter is no condition: sent, it would leave the handler a WHERE
    // without one.
    const TemplateQuery::FilterPtrC filter = query.GetFilter();
    if (!filter.IsNull() && !filter->IsEmpty()) {
        // The condition's text and its values go as two parameters. A filter like "ID=?" keeps its
        // placeholder in the text, and the value for it follows in "FilterParams", so the two must
        // be sent together.
        request.Param(u"Filter", filter->GetSQL());
        request.Param(u"FilterParams", Askwell::QueryValue(Askwell::WrapAsProperties(filter->GetParams())));
    }
}

// Shared by both ways of saving, so a template saved by key and one saved by content carry the
// same title, privacy flag and extras.
void AddSaveParams(ServiceRequest& request, const String& title, bool privateTemplate,
                   const ITemplateService::ExtraParams& extras)
{
    request.Param(u"Title", title);
    request.Param(u"PrivateTemplate", privateTemplate);
    // The caller's extra parameters come last, behind those set by name.
    request.AppendParams(Holdwell::CoPtrC<ZEPT::IProperties>(extras));
}

// The filter "ID=?" on the id's text.
Holdwell::CoPtr<Askwell::IFilter> IDFilter(const Vexbind::COMID& id)
{
    return Holdwell::CoPtr<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(
        String(u"ID=?"), Askwell::QueryParam(String(u"ID"), id.GetString())));
}

// The first of what `select` inserts for the filter "ID=?" on the id's text; empty
// when it inserts nothing.
template <class T, class Select>
Holdwell::CoPtr<T> FirstWithID(const Vexbind::COMID& id, const Select& select)
{
    // The selection writes into this local array through an inserter. The query built for it has
    // the type tqtTemplates in both uses, so even a proxy lookup sends an empty column list and
    // not the default proxy columns.
    vosk::ArrayT<Holdwell::CoPtr<T>> found;
    select(vosk::InserterT_<const Holdwell::CoPtr<T>&>(vosk::ArrayInserterT<Holdwell::CoPtr<T>>(&found)),
           TemplateQuery(IDFilter(id), String()));
    // Any further rows with the same ID are ignored.
    return found.IsEmpty() ? Holdwell::CoPtr<T>() : found[0];
}

} // namespace

// Each operation builds its own ServiceRequest, so no call depends on an earlier one. The
// selections differ only in the request name and in what they make of a row.
class TemplateService : public Holdwell::UnknownImplBase,
                        public ITemplateService,
                        public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit TemplateService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    void DeleteDocTemplate(const Vexbind::COMID& id) override;
    int GetDocTemplatesCount(const TemplateQuery& query) const override;
    void RenameDocTemplate(const Vexbind::COMID& id, const String& newTitle) override;
    void SaveDocumentContentAsTemplate(PersistentDocumentPtrC document, bool privateTemplate,
                                       const String& title, ExtraParams extras) override;
    void SaveDocumentAsTemplate(const KelmarDef::DocKey& key, bool privateTemplate, const String& title,
                                ExtraParams extras) override;
    Holdwell::CoPtr<TemplateDocument> GetTemplate(const Vexbind::COMID& id) override;
    Holdwell::CoPtr<ITemplateProxy> GetTemplateProxy(const Vexbind::COMID& id) override;
    void SelectTemplates(vosk::InserterT_<const Holdwell::CoPtr<TemplateDocument>&> receiver,
                         const TemplateQuery& query) override;
    void SelectTemplateProxies(vosk::InserterT_<const Holdwell::CoPtr<ITemplateProxy>&> receiver,
                               const TemplateQuery& query) override;

    // The logon notifications change nothing here: the service holds no state.
    void AfterLogon() override {}
    void AfterLogoff() override {}
    void BeforeLogon() override {}
    void BeforeLogoff() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The second interface is tried only when the first does not match; if neither does, the
        // output is cleared.
        if (Holdwell::AnswerInterface<ITemplateService>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The rows of the reply's "Result" to `add`, in their order; none for no set.
    template <class Add>
    void SelectRows_(const char16_t* name, const TemplateQuery& query, const Add& add) const;
    // Null for a row whose "BLOB" is empty. Any failure to read the row raises the
    // error naming the template's "ID" text.
    Holdwell::CoPtr<TemplateDocument> RowToTemplate_(const Row& row) const;
    PersistentDocumentPtr ReadContent_(const ByteArray& blob, int encoding) const;

    // Not owned: the environment owns the service.
    vosk::IServiceEnvironment* m_pEnvironment;
};

void TemplateService::DeleteDocTemplate(const Vexbind::COMID& id)
{
    // The ID travels as text. The call returns nothing, so a caller learns of a failure only
    // through an exception.
    ServiceRequest request(m_pEnvironment, kTemplateService, u"DeleteDocTemplate");
    request.Param(u"TemplateId", id.GetString());
    request.Execute();
}

int TemplateService::GetDocTemplatesCount(const TemplateQuery& query) const
{
    ServiceRequest request(m_pEnvironment, kTemplateService, u"GetDocTemplatesCount");
    // Sends the same parameters as the selections do, so the same query object can first be
    // counted and then fetched.
    AddQueryParams(request, query);
    request.Execute();
    return request.IntResult(u"Count");
}

void TemplateService::RenameDocTemplate(const Vexbind::COMID& id, const String& newTitle)
{
    ServiceRequest request(m_pEnvironment, kTemplateService, u"RenameDocTemplate");
    request.Param(u"TemplateId", id.GetString());
    // The new title goes under "NewName", while the save requests use "Title"; these names are
    // part of the agreement with the handlers.
    request.Param(u"NewName", newTitle);
    request.Execute();
}

void TemplateService::SaveDocumentContentAsTemplate(PersistentDocumentPtrC document, bool privateTemplate,
                                                    const String& title, ExtraParams extras)
{
    // Must come before the tests below, which dereference the pointer.
    Assert(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    // What the back end has stored is then the template's content.
    if (!document->IsNew() && !document->IsDirty()) {
        // A document that is neither new nor dirty is named by its key alone, and no content is
        // sent. A new or changed one goes on below and is sent as XML.
        SaveDocumentAsTemplate(document->GetKey(), privateTemplate, title, extras);
        return;
    }
    ServiceRequest request(m_pEnvironment, kTemplateService, u"SaveDocumentContentAsTemplate");
    ByteArray blob;
    // The content is serialised in the default encoding into a byte array, which then travels as a
    // single parameter value.
    document->WriteToXMLBlob(blob, Markwell::DefaultXMLEncoding, true);
    request.Param(u"Document", Askwell::QueryValue(blob));
    // A document without a definition sends an empty ID; the parameter is present either way.
    request.Param(u"DocumentDefID",
                  document->GetDocumentDef().IsNull() ? String() : document->GetDocumentDefID());
    AddSaveParams(request, title, privateTemplate, extras);
    request.Execute();
}

// Sends only the key, so changes that exist just in memory are not part of the template. A caller
// holding a changed document must use SaveDocumentContentAsTemplate instead.
void TemplateService::SaveDocumentAsTemplate(const KelmarDef::DocKey& key, bool privateTemplate,
                                             const String& title, ExtraParams extras)
{
    ServiceRequest request(m_pEnvironment, kTemplateService, u"SaveDocumentAsTemplate");
    request.Param(u"DocKey", key.GetText());
    AddSaveParams(request, title, privateTemplate, extras);
    request.Execute();
}

// The name is both the request to run and the only thing that tells the two selections apart on
// the way out; `add` decides what becomes of a row.
template <class Add>
void TemplateService::SelectRows_(const char16_t* name, const TemplateQuery& query, const Add& add) const
{
    ServiceRequest request(m_pEnvironment, kTemplateService, name);
    AddQueryParams(request, query);
    request.Execute();
    const Holdwell::CoPtr<Askwell::IDataset> rows = request.ObjectResult<Askwell::IDataset>(u"Result");
    if (rows.IsNull())
        return;
    // The current row is handed to `add` before Next moves on. If `add` throws, the walk ends
    // there, and what earlier rows have added stays in the receiver.
    for (; !rows->AtEnd(); rows->Next())
        add(rows->Peek());
}

void TemplateService::SelectTemplates(vosk::InserterT_<const Holdwell::CoPtr<TemplateDocument>&> receiver,
                                      const TemplateQuery& query)
{
    // Emptied before the request is sent, so a failed request leaves no results of an earlier call
    // behind.
    receiver.Empty();
    SelectRows_(u"SelectTemplates", query, [&](const Row& row) {
        // A row without content gives null and is left out, so the receiver can hold fewer entries
        // than the reply has rows: three rows, one with an empty "BLOB", give two templates. One
        // unreadable row, by contrast, raises an error and ends the whole selection.
        const Holdwell::CoPtr<TemplateDocument> found = RowToTemplate_(row);
        if (!found.IsNull())
            receiver.Add(found);
    });
}

void TemplateService::SelectTemplateProxies(vosk::InserterT_<const Holdwell::CoPtr<ITemplateProxy>&> receiver,
                                            const TemplateQuery& query)
{
    receiver.Empty();
    // One factory serves all rows. It copies the row's properties into each new proxy and does not
    // touch any content, so a damaged blob does not disturb this listing.
    TemplateProxyFactory factory;
    SelectRows_(u"SelectTemplateProxies", query,
                [&](const Row& row) { receiver.Add(factory.CreateTemplateProxy(row)); });
}

// Null means that no row has this ID or that the first one found with content does not exist;
// content that cannot be read raises an error instead.
Holdwell::CoPtr<TemplateDocument> TemplateService::GetTemplate(const Vexbind::COMID& id)
{
    return FirstWithID<TemplateDocument>(id, [this](auto receiver, const TemplateQuery& query) {
        SelectTemplates(std::move(receiver), query);
    });
}

// Works on the row's properties alone, so it can succeed for a template whose content GetTemplate
// fails to read.
Holdwell::CoPtr<ITemplateProxy> TemplateService::GetTemplateProxy(const Vexbind::COMID& id)
{
    return FirstWithID<ITemplateProxy>(id, [this](auto receiver, const TemplateQuery& query) {
        SelectTemplateProxies(std::move(receiver), query);
    });
}

// ---- reading a template row ------------------------------------------------------------------
//
// A stored blob is the document XML in its encoding, deflated, or (where deflating
// failed when it was written) the plain XML: a blob that does not inflate within the
// document-XML limit is read as it stands. Only content that is neither is an error.

Holdwell::CoPtr<TemplateDocument> TemplateService::RowToTemplate_(const Row& row) const
{
    // Stands outside the try block, so a missing row is reported as a failed assertion and not as
    // an unreadable template.
    Assert(!row.IsNull(), "!pData.IsEmpty()", __LINE__);
    // Read before the try block, because the handler below needs it to name the template. A row
    // without an ID gives an empty name.
    const String idText = ZEPT::GetStringProperty(row, u"ID", String());
    try {
        ByteArray blob;
        const ZEPT::VariantValue blobValue = ZEPT::GetProperty(row, u"BLOB");
        // A null column skips the conversion and leaves the array empty, so null and zero-length
        // content both end in the null result below.
        if (!blobValue.IsNull())
            ZEPT::Convert(blob, blobValue);
        if (blob.IsEmpty())
            return Holdwell::CoPtr<TemplateDocument>();
        GUID guid;
        // The row's text is turned into a GUID, and the template's ID is built from that GUID, not
        // from the text as it was stored.
        Vexbind::COMID(idText).CopyTo(guid);
        // A row without "BLOBENCODING" passes -1, which is neither 0 nor 1, so ReadContent_
        // refuses it before it touches the content.
        const PersistentDocumentPtr document =
            ReadContent_(blob, ZEPT::GetIntProperty(row, u"BLOBENCODING", -1));
        const Holdwell::CoPtr<TemplateDocument> result = TemplateDocument::Create(document);
        result->SetID(Vexbind::COMID(guid));
        result->SetTitle(ZEPT::GetStringProperty(row, u"DOCTITLE", String()));
        return result;
    } catch (const Faulter::AbortException&) {
        // This handler stands before the next one so that an abort reaches the caller as it is and
        // is not reworded as an unreadable template.
        throw;
    } catch (const Faulter::InformativeException& error) {
        // The message of the inner error becomes the second argument, so the reason raised in
        // ReadContent_ is kept behind the template's ID.
        KELMARDOC_SERVICES_ERROR(IDS_ERR_TEMPLATE_UNREADABLE, idText,
                                 Textura::StringT<char16_t>(Textura::StringT<char>(error.what())));
    }
}

PersistentDocumentPtr TemplateService::ReadContent_(const ByteArray& blob, int encoding) const
{
    // Checked first, because the number is cast to XMLEncoding further down and the cast itself
    // tests nothing.
    if (encoding != Markwell::XMLUTF8 && encoding != Markwell::XMLUTF16)
        KELMARDOC_SERVICES_ERROR(IDS_ERR_TEMPLATE_ENCODING, encoding);
    ByteArray xml;
    // Points to the blob until inflating succeeds, so either form is read without another copy.
    // The array xml is declared out here because it must live until the read is done.
    const ByteArray* content = &blob;
    // The limit bounds the inflated size, so a small blob cannot grow without end in memory. A
    // false result is not an error here: the pointer stays on the blob, and the parser decides
    // whether that is plain XML.
    if (Squeezel::Compressor().Decompress(blob, xml, kMaxDocumentXMLBytes))
        content = &xml;
    const PersistentDocumentPtr document =
        m_pEnvironment->GetService<ISession>()->GetDocumentService()->CreateDocument();
    // Document and reader each have a switch of their own for the pool, and both are turned off
    // before the read starts, so that loading a template stays apart from the document pool.
    document->SetMayAddToDocumentPool(false);
    const Holdwell::AutoPtr<XMLDocReader> reader(new XMLDocReader(IsThreadSafe()));
    reader->SetWorkWithPoolAllowed(false);
    // Well-formed XML without a document element reads as success and leaves the
    // document without a definition: no template either.
    if (!document->ReadFromXMLBlob(reader, *content, m_pEnvironment->GetService<KelmarDef::IDefinitionSet>(),
                                   static_cast<Markwell::XMLEncoding>(encoding),
                                   Holdwell::RefDataPtr<Document::StringArray>()) ||
        document->GetDocumentDef().IsNull())
        KELMARDOC_SERVICES_ERROR(IDS_ERR_TEMPLATE_NO_DOCUMENT);
    // Reached only when the read succeeded and gave the document a definition, so RowToTemplate_
    // never wraps a half-read document.
    return document;
}

} // namespace KelmarDoc_TemplateService_Impl

namespace KelmarDoc {

// The wrapper type supplies the reference counting. The environment is stored as a plain pointer
// and must therefore outlive the service.
Holdwell::CoPtr<ITemplateService> CreateTemplateService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<ITemplateService>(
        new Holdwell::UnknownImplT<KelmarDoc_TemplateService_Impl::TemplateService>(environment));
}

} // namespace KelmarDoc
