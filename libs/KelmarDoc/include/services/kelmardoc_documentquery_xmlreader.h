// The reader of document-query XML (the format is described in
// kelmardoc_documentqueries.h). The server reads with it what clients send, so every
// text is outside input: whatever the text, a read ends with the queries it could
// build or with a clear error, never with a query that names a table or key column
// that could carry SQL of its own.
//
// Each query element that ends hands its query to OnGotQuery, in document order, so
// one "Query" may deliver several; filters, parameters and the anchor attach to the
// query while its element is open. The end of "Query" stops the parse.
//
// Rules beyond the writer's form:
//   - a missing or unknown "AccessRight" reads as arRead, never arAny, which the
//     stores do not narrow by the user's permissions;
//   - "ConsiderDocumentClients" is true when missing; a text that is no boolean is
//     an error; "Count" is the number its text begins with (0 for none);
//   - "TableName" and "PrimaryKeyColumn" must pass Lexmoor's check of SQL names;
//   - a query element outside "Query" is an error, so is "Filter", "Param", "Anchor",
//     "Proxy" or "Property" at the root; a "Filter" or "Param" under a parent that
//     takes none is read and dropped; a second "Filter" replaces the first;
//   - elements without a handler push nothing, so their end meets the parent's open
//     element: "Missing closing tag for element 'DocumentSelectQuery'.";
//   - namespace declarations are passed over.
#pragma once

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Closures.h>

#include <vector>

namespace KelmarDoc {

class XMLDocumentQueryReaderImpl : public Markwell::XMLReaderImplBase
{
public:
    using String = Textura::StringT<char16_t>;
    using XMLView = Markwell::XMLView;
    using AttributesPtr = Markwell::XMLAttributesPtr;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;

    explicit XMLDocumentQueryReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLDocumentQueryReaderImpl() override;

    // Where "DocumentDefID" values are looked up.
    void SetDefinitionSet(DefinitionSetPtrC definitions) { m_pDefSet = definitions; }
    int GetOpenedXMLElementsCount() const;
    // Status 0 and no open element: ready for the next read.
    void Reset() override;

    // Asserts "!m_pDefSet.IsEmpty()"; an unknown ID raises the definition set's
    // "Document definition %s is not found in definition file.".
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const XMLView& id) const;
    // A new proxy from the reader's factory: the proxies of anchors.
    Holdwell::CoPtr<IDocumentProxy> CreateProxy();
    // Calls OnGotQuery when it is set; otherwise the query is dropped.
    void DoGotQuery(Holdwell::AutoPtr<DocumentQuery> query);

    void DoCharacters(const XMLView&) override {}
    void DoEndDocument() override {}
    void DoStartDocument() override {}
    // An element without handler pushes nothing.
    void DoStartElement(const XMLView&, const XMLView&, const XMLView&, AttributesPtr) override {}
    void DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName) override;

    vosk::ClosureT<void(XMLDocumentQueryReaderImpl*, const Holdwell::AutoPtr<DocumentQuery>&)> OnGotQuery;

private:
    struct Token;

    void StartElement_Query(const AttributesPtr& attributes);
    void StartElement_DocumentSqlQuery(const AttributesPtr& attributes);
    void StartElement_DocumentSelectQuery(const AttributesPtr& attributes);
    void StartElement_DocumentRangeQuery(const AttributesPtr& attributes);
    void StartElement_Filter(const AttributesPtr& attributes);
    void StartElement_Param(const AttributesPtr& attributes);
    void StartElement_Anchor(const AttributesPtr& attributes);
    void StartElement_Proxy(const AttributesPtr& attributes);
    void StartElement_ProxyProperty(const AttributesPtr& attributes);
    // The end of the three query elements and of "Query".
    void EndElement_Query(const XMLView& name);

    // The enclosing "Query" of a query element, which must be its parent.
    const Token& QueryParent_(const XMLView& element) const;
    void SetTableName_(DocumentQuery& query, const XMLView& element, const AttributesPtr& attributes) const;
    Token& Push_(const XMLView& name);
    // The checks of every end: an open element of that name on top.
    Token Pop_(const XMLView& name);

    DocumentProxyFactory m_ProxyFactory;
    std::vector<Token> m_Stack;
    DefinitionSetPtrC m_pDefSet;
};

// A front reader of its own over one XMLDocumentQueryReaderImpl, for reading
// document-query XML by itself (ReadFromString and the other reads of the base).
class XMLDocumentQueryReader : public Markwell::XMLReaderWrapper
{
public:
    XMLDocumentQueryReader();

    XMLDocumentQueryReaderImpl& GetImpl() { return static_cast<XMLDocumentQueryReaderImpl&>(*m_pImpl); }
};

} // namespace KelmarDoc
