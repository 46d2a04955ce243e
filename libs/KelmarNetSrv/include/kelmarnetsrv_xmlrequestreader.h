// The reader of one request envelope: reads the "Request" element (attributes "ID",
// "Type" and the ignored "SessionID"), lets only "Logon" (any letter case) through
// without a logged-on caller, finds the set-up of the type in the server's request
// table, and hands everything inside the envelope to the body reader of the type. The
// read ends at the end tag of the body's element; nothing after it is read.
//
// Failures: the library's envelope errors (invalid root, must be root, unrecognised
// attribute, missing opening or closing tag) without a code; 17 "Request is not
// authorized: '<type>'." without a caller; 20 "Request is not recognized: '<type>'."
// for a type the table does not serve. The first failure raised inside an element
// event is what GetResponse raises, code included; the parser's own errors go out
// without a code.
//
// One reader serves one body, on the request's thread; it takes no locks.
//
// A request that names a save type in its start tag is recorded first (KelmarDoc's
// recording of a parse, by bytes): when its envelope is plain (the three attributes,
// no namespace declaration) and its body reader reads the body from the record
// (RequestReaderImplBase::ReadRecorded), the request is read without the parse that
// hands the elements on one by one. Anything else is parsed, with the response and the
// body reader the record's attempt set up, so that every report is made at its place
// and the type's set-up runs once.
#pragma once

#include <kelmarnetsrv_responses.h>

#include <markwell_xmlreaderwrapper.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KelmarNetSrv {

class RequestReaderImplBase;
class XMLRequestReader;

// The request types the server serves, each with its set-up. Names match exactly.
class RequestTable
{
public:
    using SetUp = void (*)(XMLRequestReader& reader, const NetClientTokenPtr& token,
                           const Vexbind::COMID& id);

    // A name given twice is a fault of the caller (assertion).
    void Add(const Textura::LightStringT<char16_t>& name, SetUp setUp);
    // Null for a name the table does not hold.
    SetUp Find(const Textura::LightStringT<char16_t>& name) const;
    int Count() const { return static_cast<int>(m_Rows.size()); }

private:
    std::unordered_map<std::u16string, SetUp> m_Rows;
};

class XMLRequestReader : public Markwell::XMLReaderWrapper
{
public:
    enum SaveDocumentType
    {
        sdtSaveDocument = 0,
        sdtSaveNewDocument = 1,
        sdtSavePropertyDocument = 2,
        sdtSaveNewPropertyDocument = 3,
    };

    explicit XMLRequestReader(Server* server);
    ~XMLRequestReader() override;

    // The response of the body, ready to run; empty when the read did not succeed.
    Holdwell::AutoPtr<Response> GetResponse(const void* data, int size, Markwell::XMLEncoding encoding);
    // Installs the body reader that receives the events inside the envelope; empty
    // removes it.
    void SetReaderImpl(const Holdwell::AutoPtr<RequestReaderImplBase>& impl);
    // Whether a request may be read from its record (on at construction); off, every
    // request is parsed.
    void SetRecordedReading(bool recorded) { m_bRecordedReading = recorded; }

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartDocument() override;
    void DoEndDocument() override;

    void DoBeginReadRequest(const Textura::LightStringT<char16_t>& id,
                            const Textura::LightStringT<char16_t>& type);
    // Runs the set-up of the type's row, or raises 20.
    virtual void BeginReadRequest(NetClientTokenPtr token, const Vexbind::COMID& id,
                                  const Textura::LightStringT<char16_t>& type);

    // A request without body: response R, no body reader.
    template <class R>
    void BeginRead1(const Vexbind::COMID& id, NetClientTokenPtr token);
    // A request with a body: response R, body reader I.
    template <class R, class I>
    void BeginRead2(const Vexbind::COMID& id, NetClientTokenPtr token);
    void BeginReadSaveDocumentRequest(const Vexbind::COMID& id, const NetClientTokenPtr& token,
                                      SaveDocumentType type);

    // Ends the read as a success: the parse stops at the next event. Nothing is
    // thrown: a throw through the parser per request costs more than the parse of a
    // small body.
    void EndReadRequest();
    [[noreturn]] void ErrUnauthorizedRequest(const Textura::LightStringT<char16_t>& type) const;
    [[noreturn]] void ErrUnrecognizedRequest(const Textura::LightStringT<char16_t>& type) const;

    Server* GetServer() const { return m_pServer; }
    // What the set-ups fill.
    void SetResponse_(const Holdwell::AutoPtr<Response>& response) { m_pResponse = response; }
    Holdwell::AutoPtr<Response> GetResponse_() const { return m_pResponse; }
    Holdwell::AutoPtr<RequestReaderImplBase> GetReaderImpl_() const;

protected:
    // The client of the calling thread: true with its token when there is one.
    virtual bool FindCallerToken_(NetClientTokenPtr& token);
    // Keeps the first failure of an element event, for GetResponse to raise.
    bool HandleException(const InfoPtr& info) override;

private:
    // The read from the record, as above; false when the request is to be parsed.
    bool ReadRecorded_(const void* data, int size, Markwell::XMLEncoding encoding);

    // The envelope is the one element this reader opens itself (the body's go to its
    // reader), and it must be the root.
    bool m_bEnvelopeOpen = false;
    Server* m_pServer;
    Holdwell::AutoPtr<Response> m_pResponse;
    Holdwell::AutoPtr<RequestReaderImplBase> m_pImplSlot;
    InfoPtr m_pFirstFailure;
    bool m_bRecordedReading = true;
    // The body reader set up by a record given up, for the parse of the request.
    Holdwell::AutoPtr<RequestReaderImplBase> m_pPreparedImpl;
};

} // namespace KelmarNetSrv
