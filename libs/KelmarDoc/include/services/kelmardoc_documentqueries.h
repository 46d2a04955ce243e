// Document queries: the selections of documents of one type that grids, exporters and
// back ends hand to a document service, and their XML form, which the network client
// sends to the server.
//
//   DocumentSQLQuery     an SQL statement with ordered parameters
//   DocumentSelectQuery  columns, a parametrized filter and an order over the table
//   DocumentRangeQuery   a select query asking for one page of Count documents in a
//                        direction from an anchor (the position of a known row)
//
// Document-query XML, attributes in this order ("?" only when not empty):
//
//   <Query Type="<kind>" TableName?="" AccessRight="None|Read|Write|Full|Any"
//          DocAdditionCriterion="dacIgnoreLockState|dacConsiderLockState"
//          ConsiderDocumentClients="true|false" ClientSideCursor="true|false"
//          <one attribute per entry of the caller's property map>>
//     <DocumentSQLQuery DocumentDefID="" TableName?="" Statement="">
//       <Param Name="" Type="" Value=""/>...
//     <DocumentSelectQuery DocumentDefID="" TableName?="" Columns?="" OrderBy?="">
//       <Filter SQL=""><Param .../>...</Filter>       (a filter that is set and not empty)
//     <DocumentRangeQuery DocumentDefID="" TableName?="" Columns?="" OrderBy?=""
//                         Direction="First|Prev|Next|Last" Count="<n>" PrimaryKeyColumn="">
//       <Filter .../>?
//       <Anchor Type="Undefined|ByAnchorRow|ByAnchorValue|ByKeys">
//         <Proxy><Property Name="" Value=""/>...</Proxy>   (only with a proxy)
//
// The text forms compare case-sensitively; a text that is no form reads as the
// caller's default.
#pragma once

#include <kelmardoc_enums.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Askwell {
class QueryParam;
class SQLQuery;
class SelectQuery;
} // namespace Askwell
namespace KelmarDef {
struct IDocumentDef;
}
namespace Markwell {
class XMLWriteStream;
}
namespace ZEPT {
class PropertyMap;
}

namespace KelmarDoc {

class Session;
struct IDocumentProxy;

namespace XMLConstants {
namespace DocumentQueries {
inline constexpr char XML_ELEM_A_ANCHOR[] = "Anchor";
inline constexpr char16_t XML_ELEM_W_ANCHOR[] = u"Anchor";
inline constexpr char XML_ELEM_A_DOCUMENT_RANGE_QUERY[] = "DocumentRangeQuery";
inline constexpr char16_t XML_ELEM_W_DOCUMENT_RANGE_QUERY[] = u"DocumentRangeQuery";
inline constexpr char XML_ELEM_A_DOCUMENT_SELECT_QUERY[] = "DocumentSelectQuery";
inline constexpr char16_t XML_ELEM_W_DOCUMENT_SELECT_QUERY[] = u"DocumentSelectQuery";
inline constexpr char XML_ELEM_A_DOCUMENT_SQL_QUERY[] = "DocumentSQLQuery";
inline constexpr char16_t XML_ELEM_W_DOCUMENT_SQL_QUERY[] = u"DocumentSQLQuery";
inline constexpr char XML_ATTR_A_COUNT[] = "Count";
inline constexpr char16_t XML_ATTR_W_COUNT[] = u"Count";
inline constexpr char XML_ATTR_A_DIRECTION[] = "Direction";
inline constexpr char16_t XML_ATTR_W_DIRECTION[] = u"Direction";
inline constexpr char XML_ATTR_A_DOCUMENT_DEF_ID[] = "DocumentDefID";
inline constexpr char16_t XML_ATTR_W_DOCUMENT_DEF_ID[] = u"DocumentDefID";
inline constexpr char XML_ATTR_A_DOC_ADDITION_CRITERION[] = "DocAdditionCriterion";
inline constexpr char16_t XML_ATTR_W_DOC_ADDITION_CRITERION[] = u"DocAdditionCriterion";
inline constexpr char XML_ATTR_A_CONSIDER_DOCUMENT_CLIENTS[] = "ConsiderDocumentClients";
inline constexpr char16_t XML_ATTR_W_CONSIDER_DOCUMENT_CLIENTS[] = u"ConsiderDocumentClients";
inline constexpr char XML_ATTR_A_TYPE[] = "Type";
inline constexpr char16_t XML_ATTR_W_TYPE[] = u"Type";
inline constexpr char XML_ATTR_A_ACCESS_RIGHT[] = "AccessRight";
inline constexpr char16_t XML_ATTR_W_ACCESS_RIGHT[] = u"AccessRight";
inline constexpr char XML_ATTR_A_PRIMARYKEYCOLUMN[] = "PrimaryKeyColumn";
inline constexpr char16_t XML_ATTR_W_PRIMARYKEYCOLUMN[] = u"PrimaryKeyColumn";
inline constexpr char XML_ATTR_A_TABLENAME[] = "TableName";
inline constexpr char16_t XML_ATTR_W_TABLENAME[] = u"TableName";
} // namespace DocumentQueries
} // namespace XMLConstants

// A selection of documents of one type. Its count is not interlocked: a query
// belongs to one thread.
class DocumentQuery : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;

    // Asserts "!m_pDocDef.IsEmpty()".
    DocumentQuery(DocumentDefPtrC documentDef, AccessRight right, DocAdditionCriterionEnum criterion,
                  bool considerDocumentClients);
    ~DocumentQuery() override;

    // Whether the selection is read in reverse order; false but for paging backwards.
    virtual bool GetReverse(Holdwell::AutoPtrC<Session> session) const;
    // The name of the kind's XML element.
    virtual String GetTypeName() const = 0;
    // The kind's element inside "Query".
    virtual void WriteContentToXML(Markwell::XMLWriteStream& stream) const = 0;

    DocumentDefPtrC GetDocumentDef() const { return m_pDocDef; }
    // The explicit name when one is set, else the document definition's table.
    String GetTableName() const;
    void SetTableName(const String& table) { m_TableName = table; }
    AccessRight GetAccessRight() const { return m_AccessRight; }
    void SetAccessRight(AccessRight right) { m_AccessRight = right; }
    DocAdditionCriterionEnum GetDocAdditionCriterion() const { return m_DocAdditionCriterion; }
    void SetDocAdditionCriterion(DocAdditionCriterionEnum criterion) { m_DocAdditionCriterion = criterion; }
    bool GetConsiderDocumentClients() const { return m_bConsiderDocumentClients; }
    void SetConsiderDocumentClients(bool consider) { m_bConsiderDocumentClients = consider; }
    // Whether documents the selection loads may enter the session's pool (true).
    bool GetAllowAddToPool() const { return m_bAllowAddToPool; }
    void SetAllowAddToPool(bool allow) { m_bAllowAddToPool = allow; }
    // Asks the database back end for a client-side cursor (false).
    bool GetClientSideCursor() const { return m_bClientSideCursor; }
    void SetClientSideCursor(bool clientSide) { m_bClientSideCursor = clientSide; }

    // The "Query" element with the kind's content; one attribute per entry of
    // `attributes` after the query's own.
    void WriteToXML(Markwell::XMLWriteStream& stream, const ZEPT::PropertyMap& attributes) const;

    // Asserts "arNone <= right" and "right <= arAny".
    static String AccessRightToStr(AccessRight right);
    static AccessRight StrToAccessRight(const LightString& text, AccessRight defaultRight);

protected:
    // "DocumentDefID" and "TableName", which every kind's element begins with.
    void WriteDefinitionAttributes(Markwell::XMLWriteStream& stream) const;

private:
    DocumentDefPtrC m_pDocDef;
    String m_TableName;
    AccessRight m_AccessRight;
    DocAdditionCriterionEnum m_DocAdditionCriterion;
    bool m_bConsiderDocumentClients;
    bool m_bAllowAddToPool = true;
    bool m_bClientSideCursor = false;
};

class DocumentSQLQuery : public DocumentQuery
{
public:
    DocumentSQLQuery(DocumentDefPtrC documentDef, const String& statement,
                     const vosk::ArrayT<Holdwell::CoPtr<Askwell::IQueryParam>>& params, AccessRight right,
                     DocAdditionCriterionEnum criterion, bool considerDocumentClients);
    ~DocumentSQLQuery() override;

    // Appends a copy of the parameter; the second form appends the parameter itself.
    void AddParam(const Askwell::QueryParam& param);
    void AddParam(const Holdwell::CoPtr<Askwell::IQueryParam>& param);
    // In order; the iterator keeps the parameters alive.
    Askwell::QueryParamIterator GetParams() const;
    // The statement as the caller passed it.
    String GetRawCommandText() const;

    String GetTypeName() const override;
    void WriteContentToXML(Markwell::XMLWriteStream& stream) const override;

private:
    Holdwell::CoPtr<Askwell::SQLQuery> m_pQuery;
};

class DocumentSelectQuery : public DocumentQuery
{
public:
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    DocumentSelectQuery(const String& columns, DocumentDefPtrC documentDef, FilterPtrC filter,
                        const String& orderBy, AccessRight right, DocAdditionCriterionEnum criterion,
                        bool considerDocumentClients);
    // No select columns; documents' clients are considered.
    DocumentSelectQuery(DocumentDefPtrC documentDef, FilterPtrC filter, const String& orderBy,
                        AccessRight right, DocAdditionCriterionEnum criterion);
    ~DocumentSelectQuery() override;

    String GetSelectColumns() const;
    FilterPtrC GetFilter() const;
    // Replaces the filter.
    void SetFilter(FilterPtrC filter);
    String GetOrderBy() const;

    String GetTypeName() const override;
    void WriteContentToXML(Markwell::XMLWriteStream& stream) const override;

protected:
    // The attributes of a select query's element, without the element itself.
    void WriteSelectAttributes(Markwell::XMLWriteStream& stream) const;
    // The "Filter" element when a filter is set and not empty.
    void WriteFilter(Markwell::XMLWriteStream& stream) const;

private:
    // Never distinct; its table is the definition's table, taken at construction.
    Holdwell::CoPtr<Askwell::SelectQuery> m_pQuery;
};

// The position of a known row in an ordered selection, held as a document proxy:
//
//   atUndefined      no proxy, or the caller's
//   atByAnchorRow    "AnchorRow": the row number as decimal text
//   atByAnchorValue  the caller's proxy with the properties of the anchor row
//   atByKeys         "DOCKEY" and "BLOCKKEY": the texts of the two keys
//
// A copy shares the proxy; an assignment clones it.
class DocumentAnchor : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using ProxyPtr = Holdwell::CoPtr<IDocumentProxy>;
    using ProxyPtrC = Holdwell::CoPtrC<IDocumentProxy>;

    enum AnchorTypeEnum
    {
        atUndefined = 0,
        atByAnchorRow = 1,
        atByAnchorValue = 2,
        atByKeys = 3,
    };

    DocumentAnchor();
    DocumentAnchor(const DocumentAnchor& other);
    DocumentAnchor(AnchorTypeEnum type, const ProxyPtr proxy);
    explicit DocumentAnchor(int row);
    explicit DocumentAnchor(const ProxyPtr& proxy);
    DocumentAnchor(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey);
    DocumentAnchor& operator=(const DocumentAnchor& other);
    ~DocumentAnchor() override;

    // The row of "AnchorRow" when it is a decimal number (spaces around it allowed),
    // else -1.
    int GetAnchorRow() const;
    ProxyPtr GetAnchorValue() const;
    KelmarDef::DocKey GetDocKey() const;
    KelmarDef::BlockKey GetBlockKey() const;
    // The proxy whatever the kind; may be empty.
    ProxyPtr GetDocProxy();
    ProxyPtrC GetDocProxy() const;

    // "Undefined", "AnchorRow", "AnchorValue" or "Keys"; "Undefined" for any other value.
    String GetTypeName(AnchorTypeEnum type) const;
    // Raises "DocumentAnchor must have type %s, but currently it has type %s".
    void MustHaveType(AnchorTypeEnum type) const;
    // Asserts "atUndefined <= type" and "type <= atByKeys".
    static String TypeToStr(AnchorTypeEnum type);
    static AnchorTypeEnum StrToType(const LightString& text, AnchorTypeEnum defaultType);

    void WriteToXML(Markwell::XMLWriteStream& stream) const;

    AnchorTypeEnum Type = atUndefined;

private:
    // Asserts "!m_pAnchorValue.IsEmpty()".
    const IDocumentProxy& Proxy_() const;

    ProxyPtr m_pAnchorValue;
};

class DocumentRangeQuery : public DocumentSelectQuery
{
public:
    enum DirectionEnum
    {
        dirFirst = 0,
        dirPrev = 1,
        dirNext = 2,
        dirLast = 3,
    };

    // The query shares the proxy of `anchor`.
    DocumentRangeQuery(const String& columns, DocumentDefPtrC documentDef, FilterPtrC filter,
                       const String& orderBy, DirectionEnum direction, int count, DocumentAnchor anchor,
                       AccessRight right, String primaryKeyColumn, DocAdditionCriterionEnum criterion,
                       bool considerDocumentClients);
    ~DocumentRangeQuery() override;

    // Clones the proxy of `anchor`.
    void SetAnchor(const DocumentAnchor& anchor) { m_Anchor = anchor; }
    DirectionEnum GetDirection() const { return m_Direction; }
    int GetCount() const { return m_nCount; }
    const DocumentAnchor& GetAnchor() const { return m_Anchor; }
    String GetPrimaryKeyColumn() const { return m_PrimaryKeyColumn; }

    // What the session's document service answers (true for "Prev" and "Last").
    bool GetReverse(Holdwell::AutoPtrC<Session> session) const override;
    String GetTypeName() const override;
    void WriteContentToXML(Markwell::XMLWriteStream& stream) const override;

    // Asserts "dirFirst <= dir" and "dir <= dirLast".
    static String DirectionToStr(DirectionEnum direction);
    static DirectionEnum StrToDirection(const LightString& text, DirectionEnum defaultDirection);

private:
    DirectionEnum m_Direction;
    int m_nCount;
    DocumentAnchor m_Anchor;
    String m_PrimaryKeyColumn;
};

using DocumentQueryPtr = Holdwell::AutoPtr<DocumentQuery>;
using DocumentQueryPtrC = Holdwell::AutoPtrC<DocumentQuery>;

} // namespace KelmarDoc
