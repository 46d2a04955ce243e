// Template queries: which templates a template service reads, as a select over the
// template table ("TEMPLATES" unless another is set) with columns, a filter and an
// order. A query of template documents selects all columns unless given some; one
// of template proxies selects the proxy's default columns.
//
// The template service sends a query as request parameters. Its XML form, written
// by WriteToXML (no reader of it exists), attributes in this order ("?" only when not
// empty):
//
//   <TemplateQuery DocumentDefID="" TableName?="" Columns?=""
//                  <one attribute per entry of the caller's property map>>
//     <Filter .../>                  the filter's own form, when it is set and not empty
//   </TemplateQuery>
#pragma once

#include <Askwell_Query.h>
#include <Askwell_QueryInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <Textura_String.h>
#include <ZEPT_PropertyMap.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDoc {

namespace XMLConstants::TemplateQueries {
inline constexpr char XML_ELEM_A_TEMPLATE_QUERY[] = "TemplateQuery";
inline constexpr char16_t XML_ELEM_W_TEMPLATE_QUERY[] = u"TemplateQuery";
inline constexpr char XML_ATTR_A_DOCUMENT_DEF_ID[] = "DocumentDefID";
inline constexpr char16_t XML_ATTR_W_DOCUMENT_DEF_ID[] = u"DocumentDefID";
inline constexpr char XML_ATTR_A_TABLE_NAME[] = "TableName";
inline constexpr char16_t XML_ATTR_W_TABLE_NAME[] = u"TableName";
inline constexpr char XML_ATTR_A_STATEMENT[] = "Statement";
inline constexpr char16_t XML_ATTR_W_STATEMENT[] = u"Statement";
} // namespace XMLConstants::TemplateQueries

// Its count is not interlocked: a query belongs to one thread.
class TemplateQuery : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    enum TemplateQueryType
    {
        tqtTemplates = 0,
        tqtProxies = 1,
    };

    // Templates of every definition, all columns.
    TemplateQuery(FilterPtrC filter, const String& orderBy);
    // Templates of the definition; the given columns, all when the text is empty.
    // Fails "!m_pDocDef.IsEmpty()" without a definition, as the next one does.
    TemplateQuery(const String& selectColumns, DocumentDefPtrC documentDef, FilterPtrC filter,
                  const String& orderBy);
    // The type's default columns.
    TemplateQuery(DocumentDefPtrC documentDef, FilterPtrC filter, const String& orderBy,
                  TemplateQueryType type);
    ~TemplateQuery() override;

    // Empty for tqtTemplates (all columns), the proxy's default columns for tqtProxies.
    String GetDefaultSelectColumns() const;
    static String GetDefaultTableName();
    // May be empty.
    DocumentDefPtrC GetDocumentDef() const { return m_pDocDef; }
    TemplateQueryType GetType() const { return m_Type; }
    FilterPtrC GetFilter() const;
    String GetOrderBy() const;
    String GetSelectColumns() const;
    // The table set, or "TEMPLATES" while none is.
    String GetTableName() const;

    void SetFilter(FilterPtrC filter);
    void SetSelectColumns(const String& columns);
    void SetTableName(const String& table);

    // The "TemplateQuery" element; a query without a document definition raises the
    // null-pointer error.
    void WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const;

private:
    DocumentDefPtrC m_pDocDef;
    TemplateQueryType m_Type;
    // Never distinct.
    Holdwell::CoPtr<Askwell::SelectQuery> m_pQuery;
};

} // namespace KelmarDoc
