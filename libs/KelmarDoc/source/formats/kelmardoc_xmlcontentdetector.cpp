#include <kelmardoc_xmlcontentdetector.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <markwell_xmlhelpers.h>

namespace KelmarDoc {

namespace {

struct RootKind
{
    Markwell::XMLView name;
    ClipboardContentType kind;
};

const RootKind kRootKinds[] = {
    {u"kx:DocumentSet", cctDocumentSet},
    {u"kx:Document", cctDocument},
    {u"kx:Block", cctBlock},
    {u"kx:Field", cctField},
};

bool SameName(const Markwell::XMLView& a, const Markwell::XMLView& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

} // namespace

XMLContentDetector::XMLContentDetector(bool threadSafe) : XMLReaderWrapper(threadSafe) {}

ClipboardContentType XMLContentDetector::GetType(const Textura::StringT<char16_t>& text)
{
    m_Result = cctNone;
    // The prefix is markup, compared by code units: a linguistic comparison would
    // pass over a byte order mark (an ignorable character) in front of it.
    static const Markwell::XMLView kDeclarationStart(u"<?xml");
    if (Markwell::XMLView(text).ComparePartialBinary(kDeclarationStart) != 0)
        return cctNone;
    try {
        ReadFromString(Markwell::XMLView(text));
    } catch (...) {
        // Whatever stopped the parse, the kind stored before it counts.
    }
    return m_Result;
}

void XMLContentDetector::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr)
{
    for (const RootKind& root : kRootKinds) {
        if (SameName(qName, root.name)) {
            m_Result = root.kind;
            Faulter::Abort();
        }
    }
    Markwell::ErrInvalidRootElement(qName);
}

void XMLContentDetector::DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                      const Markwell::XMLView&)
{}

} // namespace KelmarDoc
