// "LookupArray": the display columns, with their names, of the list row that a
// foreign key names, for a field whose list source is a keyed table.
//
//   request body   <Field FieldDefPath="DOC/KIND" LCID="1033" ForeignKey="K2">...</Field>
//                  (the body of "FieldValues"; "ForeignKey" empty when absent)
//   answer         <Data Result="true">
//                    <Values><Row Value="..."/>...</Values><ColumnNames>...</ColumnNames>
//                  </Data>
#pragma once

#include <kelmarnetsrv_response_fieldvalues.h>

namespace KelmarNetSrv {
namespace Responses {
namespace LookupArray {

class Response : public FieldQueryResponseBase
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const StringArray& GetValues() const { return m_Values; }
    const StringArray& GetColumnNames() const { return m_ColumnNames; }

private:
    StringArray m_Values;
    StringArray m_ColumnNames;
};

class RequestReaderImpl : public FieldQueryReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response)
        : FieldQueryReaderImplBase(reader, response, true)
    {}
};

} // namespace LookupArray
} // namespace Responses
} // namespace KelmarNetSrv
