// The reader of data-log journals (the format is described in
// exchange/kelmardoc_datalogjournal.h and exchange/kelmardoc_datalogwriter.h).
//
// Rules a journal is read by (other attributes: an error, except where ignored):
//
//   | element              | parent               | required             | optional          | others  |
//   |----------------------|----------------------|----------------------|-------------------|---------|
//   | DataLog              | none                 | ConnectionDef        |                   | error   |
//   | SaveDocument         | DataLog              | Timestamp, LockState | LockUserID        | error   |
//   | DeleteDocument       | DataLog              | DocKey, Timestamp    |                   | error   |
//   | SetDocumentLock      | DataLog              | Timestamp, DocKey,   | LockUserID        | error   |
//   |                      |                      | LockState            |                   |         |
//   | ChangeDocumentStatus | DataLog              | Status, Timestamp    | ForcedChange      | error   |
//   | KeyRange             | ChangeDocumentStatus | MinKey, MaxKey       |                   | ignored |
//   | Filter               | ChangeDocumentStatus |                      | SQL               | error   |
//   | Param                | Filter               | Type                 | Name, Value       | ignored |
//
// An element whose start tag fails is reported once and skipped with everything
// inside it, so that one bad entry costs one report; the root's own failures leave
// the journal readable. Everything inside a "SaveDocument" belongs to its document,
// whatever the names.
#include <kelmardoc_datalogs.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreaderimpl.h>

#include "services/kelmardoc_xmlattributes.h"

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_Errors.h>
#include <Holdwell_MultiThreading.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreaderwrapper.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_datalogs";

using Markwell::XMLView;
using String = Textura::StringT<char16_t>;
using Attributes = Markwell::XMLAttributesPtr;

const XMLView kDataLog(u"DataLog");
const XMLView kSaveDocument(u"SaveDocument");
const XMLView kDeleteDocument(u"DeleteDocument");
const XMLView kSetDocumentLock(u"SetDocumentLock");
const XMLView kChangeDocumentStatus(u"ChangeDocumentStatus");
const XMLView kKeyRange(u"KeyRange");
const XMLView kFilter(u"Filter");
const XMLView kParam(u"Param");

const XMLView kConnectionDef(u"ConnectionDef");
const XMLView kTimestamp(u"Timestamp");
const XMLView kDocKey(u"DocKey");
const XMLView kLockState(u"LockState");
const XMLView kLockUserID(u"LockUserID");
const XMLView kStatus(u"Status");
const XMLView kForcedChange(u"ForcedChange");
const XMLView kMinKey(u"MinKey");
const XMLView kMaxKey(u"MaxKey");
const XMLView kSQL(u"SQL");
const XMLView kName(u"Name");
const XMLView kType(u"Type");
const XMLView kValue(u"Value");

bool Same(const XMLView& a, const XMLView& b)
{
    return Private::SameName(a, b);
}

// A text of 1 to 18 ASCII digits and nothing else, as the integer reading takes it
// (no radix prefix or "r" can occur in it, and it cannot overflow).
bool PlainDecimal(const XMLView& text, long long& value)
{
    const int length = text.Length();
    if (length < 1 || length > 18)
        return false;
    long long result = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text.c_str()[i];
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
    }
    value = result;
    return true;
}

// The attributes of one start tag by name; namespace declarations are never
// attributes of the format. The list is gone through once, when the entry's names
// are known: each attribute goes to the slot of its name, and the first that has
// none is kept for RefuseOthers. A look-up of one of those names (the same constant)
// reads its slot; any other name searches the list.
class EntryAttributes
{
public:
    static constexpr int kMaxKnown = 4;

    EntryAttributes(const Attributes& attributes, const XMLView& element,
                    std::initializer_list<XMLView> known)
        : m_pAttributes(attributes), m_Element(element), m_nKnown(static_cast<int>(known.size()))
    {
        int j = 0;
        for (const XMLView& name : known)
            m_Known[j++] = name;
        const int count = m_pAttributes ? m_pAttributes->Count() : 0;
        for (int i = 0; i < count; ++i) {
            XMLView name, value;
            m_pAttributes->Get(i, name, value);
            int slot = 0;
            while (slot < m_nKnown && !Private::SameName(name, m_Known[slot]))
                ++slot;
            if (slot < m_nKnown) {
                if (m_Index[slot] < 0) { // the first of a name, as a search finds it
                    m_Index[slot] = i;
                    m_Values[slot] = value;
                }
            } else if (m_nUnknown < 0 && !Private::IsNamespaceDeclaration(name)) {
                m_nUnknown = i;
            }
        }
    }

    bool Has(const XMLView& name) const { return Index_(name) >= 0; }
    // Empty when absent.
    String Optional(const XMLView& name) const
    {
        const int slot = Slot_(name);
        if (slot >= 0)
            return m_Index[slot] < 0 ? String() : String(m_Values[slot]);
        const int index = Index_(name);
        return index < 0 ? String() : String(m_pAttributes->GetValue(index));
    }
    String Required(const XMLView& name) const { return String(RequiredView_(name)); }
    // The key of a required attribute, read from the parser's text without a copy
    // of its own.
    template <class Key>
    Key RequiredKey(const XMLView& name) const
    {
        return Key(RequiredView_(name));
    }
    // The missing-attribute error when absent.
    void Require(const XMLView& name) const { RequiredView_(name); }
    // The unrecognised-attribute error for the first attribute of another name than
    // those given at construction.
    void RefuseOthers() const
    {
        if (m_nUnknown >= 0)
            Markwell::ErrUnrecognizedAttribute(m_Element, m_pAttributes->GetQName(m_nUnknown));
    }

    // A 64-bit integer after optional spaces and sign; what follows it is ignored.
    Chronel::DateTime Timestamp() const
    {
        const XMLView text = RequiredView_(kTimestamp);
        long long value = 0;
        if (!PlainDecimal(text, value)) {
            Textura::StringIteratorW it(text.c_str(), text.Length());
            if (!it._GetInt(value, 10))
                Markwell::ErrInvalidAttributeValue(m_Element, kTimestamp, String(text));
        }
        const auto bits = static_cast<unsigned long long>(value);
        Chronel::DateTime time;
        time.Copy(FILETIME{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)});
        return time;
    }
    template <class E>
    E Enum(const XMLView& name) const
    {
        const XMLView text = RequiredView_(name);
        E value{};
        if (!StringWToEnum(text, value))
            Markwell::ErrInvalidAttributeValue(m_Element, name, String(text));
        return value;
    }
    bool Boolean(const XMLView& name) const
    {
        const String text = Optional(name);
        Textura::StringIteratorW it(text.c_str(), text.Length());
        bool value = false;
        if (!it.GetBool(value))
            Markwell::ErrInvalidAttributeValue(m_Element, name, text);
        return value;
    }

private:
    // The slot of one of the known names, by its characters' address: the callers
    // pass the same constants.
    int Slot_(const XMLView& name) const
    {
        for (int slot = 0; slot < m_nKnown; ++slot)
            if (m_Known[slot].c_str() == name.c_str() && m_Known[slot].Length() == name.Length())
                return slot;
        return -1;
    }
    int Index_(const XMLView& name) const
    {
        const int slot = Slot_(name);
        if (slot >= 0)
            return m_Index[slot];
        return m_pAttributes ? m_pAttributes->Find(name) : -1;
    }
    // The value where the parser holds it, valid while the start tag is handled.
    XMLView RequiredView_(const XMLView& name) const
    {
        const int slot = Slot_(name);
        if (slot >= 0 && m_Index[slot] >= 0)
            return m_Values[slot];
        const int index = slot >= 0 ? -1 : Index_(name);
        if (index < 0)
            Markwell::ErrAttributeMissing(m_Element, name);
        return m_pAttributes->GetValue(index);
    }

    Attributes m_pAttributes;
    XMLView m_Element;
    XMLView m_Known[kMaxKnown];
    XMLView m_Values[kMaxKnown];
    int m_Index[kMaxKnown] = {-1, -1, -1, -1};
    int m_nKnown;
    int m_nUnknown = -1;
};

// One read of one journal.
class XMLDataLogReader : public Markwell::XMLReaderWrapper
{
public:
    explicit XMLDataLogReader(const Holdwell::CoPtr<IDataLogReaderEvents>& events) : m_pEvents(events)
    {
        // Text outside a saved document means nothing to the journal: the parser
        // passes over it without decoding it. A document gets all text, as any
        // reader of elements would (the document reader takes none of it today).
        SetTextDelivery(kNoText);
        if (m_pEvents.IsNull())
            return;
        OnError.Bind<XMLDataLogReader, &XMLDataLogReader::Error_>(this);
        OnWarning.Bind<XMLDataLogReader, &XMLDataLogReader::Warning_>(this);
        OnProgress.Bind<XMLDataLogReader, &XMLDataLogReader::Progress_>(this);
    }
    ~XMLDataLogReader() override { EndDocument_(); }

    void DoStartElement(const XMLView& uri, const XMLView& localName, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override
    {
        if (m_nSkipped > 0) {
            ++m_nSkipped;
            return;
        }
        if (InDocument_()) {
            XMLReaderWrapper::DoStartElement(uri, localName, qName, attributes);
            return;
        }
        const std::size_t depth = m_Stack.size();
        try {
            Start_(qName, attributes);
        } catch (...) {
            const bool root = depth == 0 && Same(qName, kDataLog);
            if (!root) {
                m_Stack.resize(depth);
                EndDocument_();
                m_nSkipped = 1;
            }
            throw;
        }
    }

    void DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName) override
    {
        if (m_nSkipped > 0) {
            --m_nSkipped;
            return;
        }
        if (InDocument_()) {
            // No document begun: this is the entry's own end tag.
            if (m_pDocReader->GetOpenedXMLElementsCount() == 0) {
                EndDocument_();
                End_(qName);
                return;
            }
            try {
                m_pDocReader->EndElement(uri, localName, qName);
            } catch (...) {
                if (m_pDocReader->GetOpenedXMLElementsCount() == 0)
                    EndDocument_();
                throw;
            }
            const int status = m_pDocReader->GetCompletionStatus();
            if (status == 1 || status == 2)
                GotDocument_();
            else if (m_pDocReader->GetOpenedXMLElementsCount() == 0)
                EndDocument_();
            return;
        }
        End_(qName);
    }

private:
    struct Token
    {
        // One of the element name constants above.
        XMLView name;
        // "SaveDocument"
        EnumLockState lockState = lsFree;
        String lockUserID;
        // "ChangeDocumentStatus"
        DocumentStatusEnum status = dsNew;
        bool forcedChange = false;
        Holdwell::RefPtr<KeyRange> range;
        Holdwell::CoPtr<Askwell::IFilter> filter;
        // "Filter"
        Holdwell::CoPtr<Askwell::ParametrizedFilter> parametrized;
    };

    void Error_(Lexmoor::ReaderBase*, int line, int position, const InfoPtr& info)
    {
        m_pEvents->Error(line, position, String(Textura::StringT<char>(info->GetMessage())));
    }
    void Warning_(Lexmoor::ReaderBase*, int line, int position, const String& message)
    {
        m_pEvents->Warning(line, position, message);
    }
    void Progress_(Lexmoor::ReaderBase*, long long position, long long minimum, long long maximum)
    {
        m_pEvents->Progress(static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(minimum),
                            static_cast<std::uint64_t>(maximum));
    }

    bool InDocument_() const { return GetCurrentHandler() != nullptr; }

    // A token below the given parent, or the parent error.
    Token& Push_(const XMLView& name, const XMLView& parent)
    {
        if (m_Stack.empty() || !Same(m_Stack.back().name, parent))
            Markwell::ErrParentElementExpected(name, parent);
        m_Stack.push_back(Token{name});
        return m_Stack.back();
    }
    Token& Parent_() { return m_Stack[m_Stack.size() - 2]; }

    Holdwell::AutoPtr<Session> Session_(const char16_t* refusal) const
    {
        Holdwell::AutoPtr<Session> session;
        if (!m_pEvents.IsNull())
            session = m_pEvents->GetSession();
        if (session.IsNull())
            Faulter::ThrowException(refusal);
        return session;
    }
    void SetTimestamp_(const EntryAttributes& a) const
    {
        const Chronel::DateTime time = a.Timestamp();
        if (!m_pEvents.IsNull())
            m_pEvents->SetTimestamp(time);
    }

    void Start_(const XMLView& name, const Attributes& attributes)
    {
        if (Same(name, kDataLog)) {
            const EntryAttributes a(attributes, name, {kConnectionDef});
            if (!m_Stack.empty())
                Markwell::ErrMustBeRootElement(name);
            m_Stack.push_back(Token{kDataLog});
            a.RefuseOthers();
            const String connection = a.Required(kConnectionDef);
            if (!m_pEvents.IsNull())
                m_pEvents->VerifyConnectionDef(connection);
        } else if (Same(name, kSaveDocument)) {
            const EntryAttributes a(attributes, name, {kTimestamp, kLockState, kLockUserID});
            Token& token = Push_(kSaveDocument, kDataLog);
            const Holdwell::AutoPtr<Session> session =
                Session_(u"Could not save document because session is not open");
            a.RefuseOthers();
            SetTimestamp_(a);
            token.lockState = a.Enum<EnumLockState>(kLockState);
            token.lockUserID = a.Optional(kLockUserID);
            BeginDocument_(session);
        } else if (Same(name, kSetDocumentLock)) {
            const EntryAttributes a(attributes, name, {kTimestamp, kDocKey, kLockState, kLockUserID});
            Push_(kSetDocumentLock, kDataLog);
            Session_(u"Could not set document lock because session is not open");
            a.RefuseOthers();
            a.Require(kTimestamp);
            const auto key = a.RequiredKey<KelmarDef::DocKey>(kDocKey);
            SetTimestamp_(a);
            const EnumLockState state = a.Enum<EnumLockState>(kLockState);
            if (!m_pEvents.IsNull())
                m_pEvents->SetDocumentLock(key, state, a.Optional(kLockUserID));
        } else if (Same(name, kChangeDocumentStatus)) {
            const EntryAttributes a(attributes, name, {kStatus, kForcedChange, kTimestamp});
            Token& token = Push_(kChangeDocumentStatus, kDataLog);
            a.RefuseOthers();
            token.status = a.Enum<DocumentStatusEnum>(kStatus);
            if (a.Has(kForcedChange))
                token.forcedChange = a.Boolean(kForcedChange);
            SetTimestamp_(a);
        } else if (Same(name, kDeleteDocument)) {
            const EntryAttributes a(attributes, name, {kDocKey, kTimestamp});
            Push_(kDeleteDocument, kDataLog);
            a.RefuseOthers();
            const auto key = a.RequiredKey<KelmarDef::DocKey>(kDocKey);
            a.Require(kTimestamp);
            SetTimestamp_(a);
            if (!m_pEvents.IsNull())
                m_pEvents->DeleteDocument(key);
        } else if (Same(name, kKeyRange)) {
            // Other attributes are ignored.
            const EntryAttributes a(attributes, name, {kMinKey, kMaxKey});
            Push_(kKeyRange, kChangeDocumentStatus);
            const auto minKey = a.RequiredKey<KelmarDef::BlockKey>(kMinKey);
            const auto maxKey = a.RequiredKey<KelmarDef::BlockKey>(kMaxKey);
            Holdwell::RefPtr<KeyRange> range(new KeyRange);
            range->SetRange(minKey, maxKey);
            Parent_().range = range;
        } else if (Same(name, kFilter)) {
            const EntryAttributes a(attributes, name, {kSQL});
            Token& token = Push_(kFilter, kChangeDocumentStatus);
            a.RefuseOthers();
            token.parametrized = Askwell::ParametrizedFilter::Create(a.Optional(kSQL));
            Parent_().filter = Holdwell::CoPtr<Askwell::IFilter>(token.parametrized);
        } else if (Same(name, kParam)) {
            // Other attributes are ignored.
            const EntryAttributes a(attributes, name, {kType, kName, kValue});
            Push_(kParam, kFilter);
            const String type = a.Required(kType);
            Parent_().parametrized->AddParam(
                Askwell::QueryParam(a.Optional(kName), Textura::StringT<char>(type), a.Optional(kValue)));
        } else {
            Markwell::ErrUnrecognizedElement(name);
        }
    }

    void End_(const XMLView& name)
    {
        if (m_Stack.empty())
            Markwell::ErrElementNotOpen(name);
        if (!Same(m_Stack.back().name, name))
            Markwell::ErrElementNotClosed(m_Stack.back().name);
        if (!Same(m_Stack.back().name, kChangeDocumentStatus)) {
            m_Stack.pop_back();
            return;
        }
        const Token token = std::move(m_Stack.back());
        m_Stack.pop_back();
        if (token.range.IsNull())
            Holdwell::ThrowError_NullData_("Holdwell::RefPtr<KelmarDoc::KeyRange>");
        if (!m_pEvents.IsNull())
            m_pEvents->ChangeDocumentStatus(*token.range, token.status, token.forcedChange,
                                            Holdwell::CoPtrC<Askwell::IFilter>(token.filter));
    }

    // From the next start tag on, every element goes to the document reader.
    void BeginDocument_(const Holdwell::AutoPtr<Session>& session)
    {
        if (!m_pDocReader) {
            m_pDocReader = std::make_unique<XMLDocReaderImpl>(this);
            m_pDocReader->SetWorkWithPoolAllowed(false);
            m_pDocReader->SingleDocument = true;
        }
        m_pDocReader->SetDefinitionSet(session->GetDefinitionSet());
        m_pDocReader->SetSession(session);
        m_pDocReader->SetTargetDocument(DocumentPtr(session->CreateDocument()));
        SetCurrentHandler(m_pDocReader.get());
        SetTextDelivery(kAllText);
    }

    void EndDocument_()
    {
        if (!InDocument_())
            return;
        m_pDocReader->Reset();
        SetCurrentHandler(nullptr);
        SetTextDelivery(kNoText);
    }

    void GotDocument_()
    {
        if (m_Stack.empty() || !Same(m_Stack.back().name, kSaveDocument))
            Faulter::ThrowAssertException("m_Tokens.Top().GetName() == XML_ELEM_W_SAVE_DOCUMENT", kFile,
                                          __LINE__);
        const PersistentDocumentPtr document(m_pDocReader->GetTargetDocument());
        EndDocument_();
        if (!m_pEvents.IsNull())
            m_pEvents->SaveDocument(document, m_Stack.back().lockState, m_Stack.back().lockUserID);
    }

    Holdwell::CoPtr<IDataLogReaderEvents> m_pEvents;
    std::vector<Token> m_Stack;
    std::unique_ptr<XMLDocReaderImpl> m_pDocReader;
    // The open elements of a skipped subtree, its own included.
    int m_nSkipped = 0;
};

class DataLogReader : public Holdwell::UnknownImplBase, public IDataLogReader
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void SetEvents(const Holdwell::CoPtr<IDataLogReaderEvents>& events, bool attach) override
    {
        const Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        if (attach)
            m_pEvents = events;
        else if (m_pEvents.Get() == events.Get())
            m_pEvents = Holdwell::CoPtr<IDataLogReaderEvents>();
    }
    bool GetThrowOnError() override
    {
        const Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        return m_bThrowOnError;
    }
    void SetThrowOnError(bool throwOnError) override
    {
        const Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        m_bThrowOnError = throwOnError;
    }

    void Read(const String& fileName) override
    {
        const Holdwell::ThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
        const Holdwell::CoPtr<IDataLogReaderEvents> events = m_pEvents;
        XMLDataLogReader reader(events);
        // Without events the reader base raises the first error after the parse, or
        // drops them all; with events every error goes to them and reading goes on.
        reader.m_bThrowErrors = events.IsNull() && m_bThrowOnError;
        reader.ReadFromURL(fileName);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDataLogReader>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    mutable Holdwell::ThreadMutex m_Mutex{true};
    Holdwell::CoPtr<IDataLogReaderEvents> m_pEvents;
    bool m_bThrowOnError = true;
};

// Looks at the first start tag only.
class XMLDataLogFormatDetector : public Markwell::XMLReaderBase, public Holdwell::RefObject
{
public:
    XMLDataLogFormatDetector() { m_bThrowErrors = false; }

    bool IsDataLog() const { return m_bDataLog; }

    void DoCharacters(const XMLView&) override {}
    void DoEndDocument() override {}
    void DoEndElement(const XMLView&, const XMLView&, const XMLView&) override {}
    void DoStartDocument() override {}
    void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                        Markwell::XMLAttributesPtr) override
    {
        m_bDataLog = Same(qName, kDataLog);
        HandleAbort();
    }

private:
    bool m_bDataLog = false;
};

} // namespace

Holdwell::CoPtr<IDataLogReader> CreateDataLogReader()
{
    return Holdwell::CoPtr<IDataLogReader>(new Holdwell::UnknownImplT<DataLogReader>);
}

bool IsDataLogFile(const String& fileName)
{
    XMLDataLogFormatDetector detector;
    detector.ReadFromURL(fileName);
    return detector.IsDataLog();
}

} // namespace KelmarDoc
