/*
 * Reads a definition set from XML given as a URL, a string or a BSTR, replacing what the set held
 * before. Each public overload wraps its base class parser in a lambda and hands it to Read_,
 * which opens an update on the set, clears it, points the content handler at it and then runs the
 * parse. A guard object undoes the handler state and closes the update on every way out,
 * exceptions included. The same reader is also registered as the definition file format during
 * static initialisation.
 */
#include "KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_XMLDefReader.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <vosk_Updatable.h>

#include <platform/typename.h>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreader";

// QueryInterface returns a counted reference, which the returned pointer takes over and releases.
// A set without IUpdatable raises an invalid cast error, and Read_ asks for it before anything in
// the set has changed.
Holdwell::CoPtr<vosk::IUpdatable> UpdatableOf(const DefinitionSetPtr& set)
{
    void* answer = nullptr;
    if (set->QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &answer) != S_OK || !answer)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<IDefinitionSet>().c_str(),
                                          platform::TypeName<vosk::IUpdatable>().c_str());
    return Holdwell::CoPtr<vosk::IUpdatable>(static_cast<vosk::IUpdatable*>(answer));
}

// The library's own sets also lose what Clear keeps: a read replaces the whole content.
void ClearAll(const DefinitionSetPtr& set)
{
    set->Clear();
    // Asking for the implementation class by its own id tells the library's sets from other
    // implementations of the interface; those answer no and get the plain Clear alone.
    void* impl = nullptr;
    if (set->QueryInterface(uuidT<DefinitionSetImpl>::uuid(), &impl) == S_OK && impl) {
        const Holdwell::CoPtr<DefinitionSetImpl> own(static_cast<DefinitionSetImpl*>(impl));
        own->ClearTexts_();
    }
}

// The definition set's read-from-URL: errors arrive as exceptions.
void ReadDefinitionFile(IDefinitionSet* set, const Textura::StringT<char16_t>& url, bool threadSafe)
{
    Holdwell::AutoObjectBase<XMLDefReader> reader(threadSafe);
    reader.ReadFromURL(url, DefinitionSetPtr(set, true));
}

// Nothing reads the object itself; constructing it during static initialisation is what registers
// the format.
const struct Registration
{
    Registration() { RegisterDefinitionFileFormat(&ReadDefinitionFile, nullptr); }
} kRegistration;

} // namespace

XMLDefReader::XMLDefReader(bool threadSafe) : XMLReaderWrapper(threadSafe)
{
    // The raw pointer is for use and m_pImpl holds the ownership, so both have to change together.
    m_pContentHandler = new XMLDefReaderImpl(this);
    m_pImpl.reset(m_pContentHandler);
}

XMLDefReader::~XMLDefReader() = default;

template <class Parse>
bool XMLDefReader::Read_(const DefinitionSetPtr& set, const Parse& parse)
{
    if (set.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kFile, __LINE__);
    // The update is open before the set is cleared, so that the clearing and the
    // whole read reach the set's receivers as one change.
    const Holdwell::CoPtr<vosk::IUpdatable> updatable = UpdatableOf(set);
    updatable->BeginUpdate();
    // Declared right after BeginUpdate, so that nothing can throw between opening the update and
    // the guard that closes it. The pointer it stores stays valid because updatable is declared
    // earlier and so is destroyed later.
    struct Finish
    {
        XMLDefReader& reader;
        vosk::IUpdatable* updatable;
        ~Finish()
        {
            // Also after a read that failed before its first event (a missing file).
            reader.SetCurrentHandler(nullptr);
            reader.m_pContentHandler->Reset();
            // Last, so that the reader is already reset when the set's update ends.
            updatable->EndUpdate();
        }
    } finish{*this, updatable.Get()};
    // Runs under the guard: if clearing raises, the update is still closed.
    ClearAll(set);
    m_pDef = set;
    m_pContentHandler->SetDefinitionSet(set);
    return parse();
}

bool XMLDefReader::ReadFromURL(const String& url, const DefinitionSetPtr& set)
{
    return Read_(set, [&] { return XMLReaderBase::ReadFromURL(url); });
}

bool XMLDefReader::ReadFromString(const Textura::LightStringT<char>& text, const DefinitionSetPtr& set)
{
    return Read_(set, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDefReader::ReadFromString(const Textura::LightStringT<char16_t>& text, const DefinitionSetPtr& set)
{
    return Read_(set, [&] { return XMLReaderBase::ReadFromString(text); });
}

bool XMLDefReader::ReadFromBSTR(BSTR text, const DefinitionSetPtr& set)
{
    return Read_(set, [&] { return XMLReaderBase::ReadFromBSTR(text); });
}

void XMLDefReader::DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                  const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    XMLReaderWrapper::DoStartElement(namespaceURI, localName, qName, attributes);
}

void XMLDefReader::DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                                const Markwell::XMLView& qName)
{
    XMLReaderWrapper::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarDef
