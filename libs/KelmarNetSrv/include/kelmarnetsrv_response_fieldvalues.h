// "FieldValues": the values a field may take by its field definition's list source
// in the store, with the default values and the primary keys of the list rows.
//
//   request body   <Field FieldDefPath="DOC/KIND" LCID="1033">
//                    <Query Type="SQL">                          (optional)
//                      <SQL Statement="CODE &lt;&gt; :c"><Param Name="c" Type="String" Value="x"/></SQL>
//                    </Query>
//                  </Field>
//   answer         <Data Result="true">
//                    <Values><Row Value="..."/>...</Values>      (each list only when not empty)
//                    <DefaultValues>...</DefaultValues><PrimaryKeys>...</PrimaryKeys>
//                  </Data>
//
// The statement stands as the condition of the list's query: it is client SQL and
// passes the server's condition check first. "LookupArray" reads the same body.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Askwell_Query.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_FieldDef.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <vector>

namespace KelmarNetSrv {
namespace Responses {

// What FieldValues and LookupArray share: the field, its language and the client's
// condition, and the check and look-up of both before their query runs.
class FieldQueryResponseBase : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;
    using StringArray = vosk::ArrayT<String>;

    FieldQueryResponseBase(Server* server, NetClientTokenPtr token);
    ~FieldQueryResponseBase() override;

    void SetFieldDefPath(const String& path) { m_FieldDefPath = path; }
    void SetLanguage(unsigned long lcid) { m_LCID = lcid; }
    void SetForeignKey(const String& key) { m_ForeignKey = key; }
    // Empty: the list source's own condition.
    void SetQuery(const Holdwell::CoPtrC<Askwell::IQuery>& query) { m_pQuery = query; }
    const String& GetFieldDefPath() const { return m_FieldDefPath; }
    unsigned long GetLanguage() const { return m_LCID; }
    const String& GetForeignKey() const { return m_ForeignKey; }
    const Holdwell::CoPtrC<Askwell::IQuery>& GetQuery() const { return m_pQuery; }
    bool GetResult() const { return m_bResult; }

protected:
    // The field definition of the path, "Cannot find field definition by path 'P'."
    // without one; the client's condition checked.
    KelmarDef::FieldDef::PtrC PrepareQuery_(const Textura::LightStringT<char16_t>& requestType);
    // One list element of "Data" with a "Row" per entry; nothing for an empty list.
    static void WriteList_(Markwell::XMLWriteStream& writer, const Textura::LightStringT<char16_t>& element,
                           const StringArray& list);

    String m_FieldDefPath;
    unsigned long m_LCID = 0;
    String m_ForeignKey;
    Holdwell::CoPtrC<Askwell::IQuery> m_pQuery;
    bool m_bResult = false;
};

// "Field" (the root; "FieldDefPath" and "LCID" required, "ForeignKey" read when
// asked for, others skipped) holding "Query", "SQL" ("Statement" required) and
// "Param" ("Type" required) at any depth. A parameter joins the "SQL" it stands in;
// a later "SQL" replaces the query at its end tag.
class FieldQueryReaderImplBase : public RequestReaderImplBase
{
public:
    FieldQueryReaderImplBase(XMLRequestReader* reader, Holdwell::AutoPtr<Response> response, bool foreignKey);

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    bool m_bForeignKey;
    // The query of each open element, empty for all but "SQL".
    std::vector<Holdwell::CoPtr<Askwell::SQLQuery>> m_OpenQueries;
};

namespace FieldValues {

class Response : public FieldQueryResponseBase
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const StringArray& GetValues() const { return m_Values; }
    const StringArray& GetDefaultValues() const { return m_DefaultValues; }
    const StringArray& GetPrimaryKeys() const { return m_PrimaryKeys; }

private:
    StringArray m_Values;
    StringArray m_DefaultValues;
    StringArray m_PrimaryKeys;
};

class RequestReaderImpl : public FieldQueryReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response)
        : FieldQueryReaderImplBase(reader, response, false)
    {}
};

} // namespace FieldValues
} // namespace Responses
} // namespace KelmarNetSrv
