// What the eight history requests of this folder share: the rows they add to the
// request table, the reading of their one body element, the checks they make of the
// client before the history service is reached, and the "Blob" element of a snapshot.
//
//   | request                 | refused                                | text            | code |
//   |-------------------------|----------------------------------------|-----------------|------|
//   | ClearHistory,           | a client that is no administrator      | 1124            | 18   |
//   | ClearHistoryBeforeDate  | a "TableName" naming no document table | 1103            | 18   |
//   | FindHistoryBlobByID,    | a "BaseTableName" naming no document   | 1103            | 18   |
//   | GetHistoryBlobBytes     | table; a snapshot of a document the    | the access      |      |
//   |                         | client may not read                    | check's reason  |      |
//   | the four asked by key   | a document the client may not read     | the access      |      |
//   |                         |                                        | check's reason  |      |
//
// Snapshots are old versions of documents: whoever may not read a document reads
// none of its snapshots either.
#pragma once

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <kelmardoc_interfaces.h>

#include <Chronel_DateTime.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmlwritestream.h>

#include <initializer_list>

namespace KelmarNetSrv {

class ServerSession;

// The eight history requests, added by the server object after the document rows.
void AddRequestRows_history(RequestTable& table);

namespace HistoryRequests {

using LightString = Textura::LightStringT<char16_t>;

// One attribute a body element knows, and where its value goes.
struct KnownAttribute
{
    LightString name;
    Markwell::XMLView* value;
};

// Reads the start of the body element `element`: another element name raises the
// unrecognised-element error; with `mustBeRoot` an element nested in an open one
// (`nested`) raises the must-be-root error. Each known attribute's value is stored
// (the last of repeated ones counts), the first unknown one raises the
// unrecognised-attribute error; then the first `required` of `known`, in their
// order, must not be missing or empty.
void ReadBodyElement(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes,
                     const LightString& element, bool mustBeRoot, bool nested,
                     std::initializer_list<KnownAttribute> known, int required);

// The "Date" text in the date form of `language`; a text that is no date there raises
// the invalid-value error of the element's "Date".
Chronel::DateTime ReadDate(const LightString& element, const LightString& attribute,
                           const Markwell::XMLView& text, unsigned long language);

// "ReverseOrder": false when omitted or empty; a text that is no boolean raises the
// invalid-value error.
bool ReadReverseOrder(const LightString& element, const LightString& attribute,
                      const Markwell::XMLView& text);

// A client that is no administrator is refused the request (code 18, text 1124).
void CheckAdministrator(const NetClientToken& client, const LightString& requestType);

// The access check's refusal, raised with its reason, when the client may not read
// the document of `key`. A key of a type the definitions lack raises the document
// layer's missing-definition error. A connection must be reserved for the thread.
void CheckCanReadHistory(ServerSession& session, const NetClientToken& client, const KelmarDef::DocKey& key);

// The "Blob" element of a snapshot with its 13 attributes: first "DocKey" in the key
// form (`keyForm`), else "ID"; dates in the form of `language`.
void WriteBlob(Markwell::XMLWriteStream& writer, const KelmarDoc::HistoryBlob& blob, bool keyForm,
               unsigned long language);

} // namespace HistoryRequests
} // namespace KelmarNetSrv
