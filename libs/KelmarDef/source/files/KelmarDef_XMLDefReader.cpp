#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_ChangeBatch.h"

#include <KelmarDef_XMLDefReader.h>
#include <KelmarDef_XMLPPLReader.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <vosk_Updatable.h>

#include <platform/typename.h>

#include <string_view>
#include <utility>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreader";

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

const struct Registration
{
    Registration() { RegisterDefinitionFileFormat(&ReadDefinitionFile, nullptr); }
} kRegistration;

} // namespace

XMLDefReader::XMLDefReader(bool) : XMLReaderWrapper(ByteHooksOf<XMLDefReader>())
{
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
    struct Finish
    {
        XMLDefReader& reader;
        vosk::IUpdatable* updatable;
        ~Finish()
        {
            // Also after a read that failed before its first event (a missing file).
            reader.SetCurrentHandler(nullptr);
            reader.m_nMaskDepth = 0;
            reader.m_pContentHandler->Reset();
            if (reader.m_pMaskHandler)
                reader.m_pMaskHandler->Reset();
            updatable->EndUpdate();
        }
    } finish{*this, updatable.Get()};
    // The clearing's and the read's changes count once, before the update ends: the
    // set's receivers see them counted.
    const Private::ChangeBatch changes;
    ClearAll(set);
    m_pDef = set;
    m_pContentHandler->SetDefinitionSet(set);
    // The field definitions still waiting enter before the changes are counted, as
    // they would have at their start; so they do after a read that fails.
    struct Waiting
    {
        XMLDefReaderImpl& impl;
        ~Waiting()
        {
            try {
                impl.EnterQueuedFieldDefs_();
            } catch (...) {
                // only on the way out of a failed read: its own error is the one reported
            }
        }
    } waiting{*m_pContentHandler};
    const bool read = parse();
    m_pContentHandler->EnterQueuedFieldDefs_();
    return read;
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

// ---- path-panel masks ----------------------------------------------------------------------

namespace {

constexpr const char16_t* kPathPanelMask = u"kx:PathPanelMask";
constexpr const char16_t* kMask = u"kx:Mask";
// Every start tag is compared with both.
constexpr std::string_view kPathPanelMaskBytes("kx:PathPanelMask");
constexpr std::string_view kMaskBytes("kx:Mask");

using Markwell::ViewOf;

} // namespace

bool XMLDefReader::MaskCurrent_() const
{
    return m_pMaskHandler && GetCurrentHandler() == m_pMaskHandler.get();
}

bool XMLDefReader::TakesElementLive(const platform::xml::Utf8Name& name) const
{
    if (name.qName == kPathPanelMaskBytes || name.qName == kMaskBytes)
        return true;
    const Private::XMLDefElement* element = Private::XMLDefElements::Find(name);
    return element && element->characters;
}

void XMLDefReader::DeliverTextAsNeeded_() noexcept
{
    const XMLDefReaderImpl::TokenStack& tokens = m_pContentHandler->GetTokenStack();
    const Private::XMLDefElement* open = tokens.IsEmpty() ? nullptr : tokens.GetElement(0);
    SetTextDelivery(MaskCurrent_() || (open && open->characters) ? kAllText : kNoText);
}

namespace {

// Runs its function when it goes, also when an exception passes.
template <class F>
class AtExit
{
public:
    explicit AtExit(F f) : m_f(f) {}
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { m_f(); }

private:
    F m_f;
};

} // namespace

// Outside a mask the events go straight to the implementation, which registers no
// element handlers of the frame, with the names and values as the parser's bytes.
void XMLDefReader::HandleStartElement(const platform::xml::Utf8Name& name,
                                      const platform::xml::Utf8Attributes& attributes)
{
    const AtExit after([this] { DeliverTextAsNeeded_(); });
    if (!MaskCurrent_()) {
        if (name.qName != kPathPanelMaskBytes && name.qName != kMaskBytes) [[likely]] {
            m_pContentHandler->StartElementBytes(name, attributes);
            return;
        }
        StartMask_(name, attributes);
    }
    // Every start tag inside the mask counts, also one the mask reader refuses: its end
    // tag comes all the same.
    if (MaskCurrent_())
        ++m_nMaskDepth;
    const platform::xml::WidenedAttributes widened(attributes);
    Markwell::XMLElementAttributes list(&widened.List());
    XMLReaderWrapper::DoStartElement(ViewOf(name.uri16), ViewOf(name.localName16), ViewOf(name.qName16),
                                     Markwell::XMLAttributesPtr(&list));
}

// The text delivery, which depends on the open elements alone, is set at the run's end
// (EndOfRun). A mask current all the same (its depth gone wrong) takes the tag the
// general way.
void XMLDefReader::HandleRunStartElement(const platform::xml::Utf8Name& name,
                                         const platform::xml::Utf8Attributes& attributes)
{
    if (MaskCurrent_()) [[unlikely]]
        return HandleStartElement(name, attributes);
    m_pContentHandler->StartElementBytes(name, attributes);
}

void XMLDefReader::HandleRunEndElement(const platform::xml::Utf8Name& name)
{
    if (MaskCurrent_()) [[unlikely]]
        return HandleEndElement(name);
    m_pContentHandler->EndElementBytes(name);
    if (m_pContentHandler->GetCompletionStatus() == 2) [[unlikely]]
        HandleAbort();
}

void XMLDefReader::HandleCharacters(std::string_view text)
{
    // Text comes only where it is read (DeliverTextAsNeeded_): it is widened for it.
    std::u16string wide(text.size(), u'\0');
    wide.resize(platform::xml::WidenUtf8(text, wide.data()));
    const Markwell::XMLView view = ViewOf(wide);
    if (MaskCurrent_())
        XMLReaderWrapper::DoCharacters(view);
    else
        m_pContentHandler->DoCharacters(view);
}

void XMLDefReader::HandleEndElementWithText(std::string_view text, const platform::xml::Utf8Name& name)
{
    HandleCharacters(text);
    if (!IsAborted())
        HandleEndElement(name);
}

void XMLDefReader::StartMask_(const platform::xml::Utf8Name& name,
                              const platform::xml::Utf8Attributes& attributes)
{
    using Private::XMLDefElement;
    const char16_t* element = name.qName == kMaskBytes ? kMask : kPathPanelMask;
    m_pContentHandler->EnterQueuedFieldDefs_(); // as before any other element
    XMLDefReaderImpl::TokenStack& tokens = m_pContentHandler->GetTokenStack();
    if (tokens.IsEmpty())
        Markwell::ErrInvalidRootElement(element);
    XMLDefToken& parent = tokens.Peek(0);
    const XMLDefElement* holder = m_pContentHandler->GetElement(0);
    if (!holder || !holder->setMask)
        Markwell::ErrParentElementExpected(element, u"kx:Segment", u"kx:CompoundTitle",
                                           u"kx:VirtualIndexTerm");
    const Private::XMLDefAttributes a(element, attributes, {u"Language"});
    const unsigned long language = a.Language(u"Language", LCID_KELMAR_DEFAULT);
    const Holdwell::CoPtrC<ISegment> segment =
        holder->maskSegment ? holder->maskSegment(*m_pContentHandler, parent) : Holdwell::CoPtrC<ISegment>();
    if (!m_pMaskHandler)
        m_pMaskHandler = std::make_unique<PathPanelMask::XMLPPLReaderImpl>(this);
    m_pMaskHandler->SetRootElementName(holder->maskElement ? holder->maskElement : kPathPanelMask);
    m_pMaskHandler->SetLanguage(language);
    m_pMaskHandler->SetSegment(segment);
    m_nMaskLanguage = language;
    m_nMaskDepth = 0;
    SetCurrentHandler(m_pMaskHandler.get());
}

void XMLDefReader::HandleEndElement(const platform::xml::Utf8Name& name)
{
    const AtExit after([this] { DeliverTextAsNeeded_(); });
    if (!MaskCurrent_()) {
        m_pContentHandler->EndElementBytes(name);
        if (m_pContentHandler->GetCompletionStatus() == 2) [[unlikely]]
            HandleAbort();
        return;
    }
    try {
        XMLReaderWrapper::DoEndElement(ViewOf(name.uri16), ViewOf(name.localName16), ViewOf(name.qName16));
    } catch (...) {
        // With errors kept the parse goes on after this: the mask element's own end
        // must hand control back all the same.
        EndMask_(false);
        throw;
    }
    if (!IsAborted())
        EndMask_(true);
}

void XMLDefReader::EndMask_(bool completed)
{
    if (--m_nMaskDepth > 0)
        return;
    PathPanelMask::XMLPPLReaderImpl& masks = *m_pMaskHandler;
    // Status 1 only after a root element that the mask reader took as its mask; one it
    // refused leaves no expression of its own (nor an earlier mask's).
    const PathPanelMask::ExpressionPtr mask = completed && masks.GetCompletionStatus() == 1
                                                  ? masks.GetExpression()
                                                  : PathPanelMask::ExpressionPtr();
    masks.Reset();
    SetCurrentHandler(nullptr);
    if (mask.IsNull())
        return;
    XMLDefToken& parent = m_pContentHandler->GetTokenStack().Peek(0);
    m_pContentHandler->GetElement(0)->setMask(*m_pContentHandler, parent, m_nMaskLanguage, mask);
}

} // namespace KelmarDef
