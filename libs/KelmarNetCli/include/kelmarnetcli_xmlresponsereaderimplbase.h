// The base of every request kind's body reader. The response reader hands it the
// elements inside a successful "Response"; the kind's DoStartElement pushes a token
// for each element it opens, and the base's DoEndElement matches the end tags and
// reports completion (status 1) when the kind's outermost element closes, which ends
// the read.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli {

class ClientRequest;
class XMLResponseReader;

class XMLResponseReaderImplBase : public Markwell::XMLReaderImplBase, public virtual Holdwell::RefObjectBase
{
public:
    XMLResponseReaderImplBase() = default;
    explicit XMLResponseReaderImplBase(XMLResponseReader* reader);
    ~XMLResponseReaderImplBase() override = default;

    void DoCharacters(const Markwell::XMLView&) override {}
    void DoEndDocument() override {}
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoStartDocument() override {}

    // Called once before the parse starts.
    virtual void BeforeRead() {}

    // Binds the response reader that drives this body reader.
    void SetResponseReader(XMLResponseReader* reader);
    // The reader's request and expected id; reader's success status.
    Holdwell::AutoPtr<ClientRequest> GetRequest();
    Holdwell::AutoPtrC<ClientRequest> GetRequest() const;
    Vexbind::COMID GetExpectedRequestID() const;
    void SetSuccessStatus(bool value);
    // The elements of the body that are open now.
    int GetOpenElementCount() const { return m_ElementStack.Count(); }

protected:
    // The response reader bound to this body reader: the reader wrapper of a reader
    // this one embeds.
    XMLResponseReader* GetResponseReader() const { return m_pReader; }

    vosk::ArrayT<Markwell::XMLToken> m_ElementStack;

private:
    XMLResponseReader* m_pReader = nullptr;
};

} // namespace KelmarNetCli
