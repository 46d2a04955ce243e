// Arbitrary bytes through the reading frame and an element-handler reader, once with
// errors raised and once with every error reported to the event: the read must end
// with a result or the reader's error, and nothing else.
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreaderwrapper.h>

#include <cstdint>

namespace {

class Impl : public Markwell::XMLReaderImplBase
{
public:
    explicit Impl(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader)
    {
        // Visits every attribute by index, then looks one up by name, where a negative index means
        // absent: an Item with only a="1" raises the missing-attribute error, one with id="1" does
        // not.
        RegisterStartElementHandler(u"Item",
                                    [](XMLReaderImplBase*, const Markwell::XMLAttributesPtr& attributes) {
                                        Markwell::XMLView name, value;
                                        for (int i = 0; i < attributes->Count(); ++i)
                                            attributes->Get(i, name, value);
                                        if (attributes->Find(u"id") < 0)
                                            Markwell::ErrAttributeMissing(u"Item", u"id");
                                    });
        // The handler receives the base type; the cast down holds because Impl registers it for
        // itself.
        RegisterEndElementHandler(u"Stop", [](XMLReaderImplBase* self) { static_cast<Impl*>(self)->Done(); });
    }
    void Done() { m_nCompletionStatus = 2; }

    void DoCharacters(const Markwell::XMLView&) override {}
    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView& qName,
                        Markwell::XMLAttributesPtr) override
    {
        // Gives inputs an easy way to an error: "Paragraph" (9 units) is reported, "Item" (4) is
        // not.
        if (qName.Length() > 8)
            Markwell::ErrUnrecognizedElement(qName);
    }
    void DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView&) override
    {}
};

class Reader : public Markwell::XMLReaderWrapper
{
public:
    // The base is already constructed when the body runs, so Impl can be given this as its
    // wrapper.
    Reader() { m_pImpl.reset(new Impl(this)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const bool throwErrors : {true, false}) {
        // A new reader for each pass, so nothing left by a read that raised reaches the next one.
        Holdwell::AutoObjectBase<Reader> reader;
        reader.m_bThrowErrors = throwErrors;
        try {
            // Only the library's own exception type is caught, in both passes; any other exception
            // escapes and ends the run.
            reader.ReadFromByteArray(data, static_cast<int>(size));
        } catch (const Faulter::InformativeException&) {
        }
    }
    return 0;
}
