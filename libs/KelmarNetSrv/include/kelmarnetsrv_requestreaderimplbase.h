// The base of every request body reader: it receives the events inside the request
// envelope, keeps the names of the body elements its derived reader accepted (the
// derived reader pushes each, as the last step of its start handling), pops them at
// their end tags and reports completion when the outermost one ends. Text is dropped
// unless a derived reader takes it. Every derived reader provides DoStartElement.
#pragma once

#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <markwell_xmlreaderimplbase.h>

#include <Holdwell_RefObject.h>

#include <cstddef>
#include <vector>

namespace KelmarDoc::Private {
class XMLRecording;
}

namespace KelmarNetSrv {

class RequestReaderImplBase : public Holdwell::RefObject, public Markwell::XMLReaderImplBase
{
public:
    // "!pResponse.IsEmpty()" for an empty response.
    RequestReaderImplBase(XMLRequestReader* reader, Holdwell::AutoPtr<Response> response);
    ~RequestReaderImplBase() override;

    // The reader of the envelope, whose parser a nested reader of an embedded format
    // shares.
    XMLRequestReader* GetRequestReader() const { return m_pRequestReader; }
    Holdwell::AutoPtr<Response> GetResponse() { return m_pResponse; }
    Holdwell::AutoPtrC<Response> GetResponse() const { return Holdwell::AutoPtrC<Response>(m_pResponse); }
    Server* GetServer();
    const Server* GetServer() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetPropertyDefinitionSet() const;

    void DoCharacters(const Markwell::XMLView&) override {}
    void DoEndDocument() override {}
    void DoStartDocument() override {}
    // Pops the innermost open element (missing-opening-tag error with none open,
    // missing-closing-tag error for the innermost when the names differ); completion
    // 1 when none is left open.
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    // Reads the body from the record of its request, its element starting at event
    // `first` and ending at event `last` - 1, as the parse would have handed it on, and
    // answers true; or answers false with nothing of it kept, for the parse to read it.
    // A body reader reads the parse unless it takes the record.
    virtual bool ReadRecorded(KelmarDoc::Private::XMLRecording&, std::size_t, std::size_t) { return false; }

protected:
    // The last step of a derived reader's start handling of an accepted element.
    void PushElement(const Markwell::XMLView& qName) { m_OpenElements.emplace_back(qName); }

    XMLRequestReader* m_pRequestReader;
    Holdwell::AutoPtr<Response> m_pResponse;
    std::vector<Textura::StringT<char16_t>> m_OpenElements;
};

template <class R>
void XMLRequestReader::BeginRead1(const Vexbind::COMID& id, NetClientTokenPtr token)
{
    Holdwell::AutoPtr<R> response(new R(m_pServer, token));
    response->SetID(id);
    m_pResponse = Holdwell::AutoPtr<Response>(response);
    SetReaderImpl(Holdwell::AutoPtr<RequestReaderImplBase>());
}

template <class R, class I>
void XMLRequestReader::BeginRead2(const Vexbind::COMID& id, NetClientTokenPtr token)
{
    Holdwell::AutoPtr<R> response(new R(m_pServer, token));
    response->SetID(id);
    m_pResponse = Holdwell::AutoPtr<Response>(response);
    SetReaderImpl(Holdwell::AutoPtr<RequestReaderImplBase>(new I(this, m_pResponse)));
}

} // namespace KelmarNetSrv
