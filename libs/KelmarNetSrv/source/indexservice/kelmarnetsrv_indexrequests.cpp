/*
 * Connects the index requests to the server's request table and reads the element that names an
 * index. Each row pairs a request name with a function that starts reading with that request's
 * response and reader types. ReadIndexIDElement is shared parsing: it accepts one root element
 * with one attribute and returns the id as a string of its own.
 */
#include "indexservice/kelmarnetsrv_indexrequests.h"
#include "requests/kelmarnetsrv_names.h"

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_response_closeindex.h>
#include <kelmarnetsrv_response_defaultwordlists.h>
#include <kelmarnetsrv_response_discoverindexes.h>
#include <kelmarnetsrv_response_openindex.h>

#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {

namespace {

namespace RC = KelmarNet::RequestConstants;

// One instance per pair of types gives the rows a plain function pointer of a common signature, so
// the table needs to know neither type.
template <class ResponseT, class ReaderT>
void ModuleSetUp(XMLRequestReader& reader, const NetClientTokenPtr& token, const Vexbind::COMID& id)
{
    reader.BeginRead2<ResponseT, ReaderT>(id, token);
}

} // namespace

// A new index request needs its row here, with the reader that belongs to its response.
void AddRequestRows_indexservice(RequestTable& table)
{
    namespace R = Responses;
    table.Add(RC::REQUEST_W_OPEN_INDEX,
              &ModuleSetUp<R::OpenIndex::Response, R::OpenIndex::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_CLOSE_INDEX,
              &ModuleSetUp<R::CloseIndex::Response, R::CloseIndex::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_DISCOVER_INDEXES,
              &ModuleSetUp<R::DiscoverIndexes::Response, R::DiscoverIndexes::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDEFAULTSTOPWORDS,
              &ModuleSetUp<R::GetDefaultStopWords::Response, R::GetDefaultStopWords::RequestReaderImpl>);
    table.Add(
        RC::REQUEST_W_GETDEFAULTPOSITIVEWORDS,
        &ModuleSetUp<R::GetDefaultPositiveWords::Response, R::GetDefaultPositiveWords::RequestReaderImpl>);
    table.Add(RC::REQUEST_W_GETDEFAULTSYNONYMSET,
              &ModuleSetUp<R::GetDefaultSynonymSet::Response, R::GetDefaultSynonymSet::RequestReaderImpl>);
}

Textura::StringT<char16_t> ReadIndexIDElement(const Markwell::XMLView& qName,
                                              const Markwell::XMLAttributesPtr& attributes,
                                              const Textura::LightStringT<char16_t>& element,
                                              const std::vector<Textura::StringT<char16_t>>& openElements)
{
    // The name is tested before the position, so an unknown element inside another is reported as
    // unrecognised, not as misplaced.
    if (!Private::IsName(qName, element))
        Markwell::ErrUnrecognizedElement(qName);
    if (!openElements.empty())
        Markwell::ErrMustBeRootElement(element);
    const Textura::LightStringT<char16_t> indexIDName = RC::OpenIndex::XML_ATTR_W_INDEX_ID;
    Markwell::XMLView indexID;
    // A null attribute list counts as empty and ends in the missing-attribute error below.
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, indexIDName))
            indexID = value;
        else
            Markwell::ErrUnrecognizedAttribute(element, name);
    }
    if (indexID.IsEmpty())
        Markwell::ErrAttributeMissing(element, indexIDName);
    // Copies by pointer and length, so the result does not depend on the parser's buffer.
    return Textura::StringT<char16_t>(indexID.c_str(), indexID.Length());
}

} // namespace KelmarNetSrv
