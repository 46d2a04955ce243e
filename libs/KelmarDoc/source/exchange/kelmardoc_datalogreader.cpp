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
#include <markwell_xmlbytes.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreaderwrapper.h>
#include <platform/xmlsaxutf8.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_datalogs";

using Markwell::XMLView;
using String = Textura::StringT<char16_t>;
using Markwell::IsNamespaceDeclaration;
using Markwell::ViewOf;
using platform::xml::Utf8Attributes;
using platform::xml::Utf8Name;

// A name of the format, as the parser's bytes and as the text that errors name, with
// its place in the reader's memo of the parser's name objects (NameMemo).
struct Name
{
    std::string_view bytes;
    XMLView text;
    int place;
};

// The journal's elements; the token of an open one keeps its name.
const Name kDataLog{"DataLog", XMLView(u"DataLog"), 0};
const Name kSaveDocument{"SaveDocument", XMLView(u"SaveDocument"), 1};
const Name kDeleteDocument{"DeleteDocument", XMLView(u"DeleteDocument"), 2};
const Name kSetDocumentLock{"SetDocumentLock", XMLView(u"SetDocumentLock"), 3};
const Name kChangeDocumentStatus{"ChangeDocumentStatus", XMLView(u"ChangeDocumentStatus"), 4};
const Name kKeyRange{"KeyRange", XMLView(u"KeyRange"), 5};
const Name kFilter{"Filter", XMLView(u"Filter"), 6};
const Name kParam{"Param", XMLView(u"Param"), 7};

const Name kConnectionDef{"ConnectionDef", XMLView(u"ConnectionDef"), 8};
const Name kTimestamp{"Timestamp", XMLView(u"Timestamp"), 9};
const Name kDocKey{"DocKey", XMLView(u"DocKey"), 10};
const Name kLockState{"LockState", XMLView(u"LockState"), 11};
const Name kLockUserID{"LockUserID", XMLView(u"LockUserID"), 12};
const Name kStatus{"Status", XMLView(u"Status"), 13};
const Name kForcedChange{"ForcedChange", XMLView(u"ForcedChange"), 14};
const Name kMinKey{"MinKey", XMLView(u"MinKey"), 15};
const Name kMaxKey{"MaxKey", XMLView(u"MaxKey"), 16};
const Name kSQL{"SQL", XMLView(u"SQL"), 17};
const Name kName{"Name", XMLView(u"Name"), 18};
const Name kType{"Type", XMLView(u"Type"), 19};
const Name kValue{"Value", XMLView(u"Value"), 20};

constexpr int kNames = 21;

// Names compare exactly, byte for byte: the same as unit for unit in UTF-16.
bool Same(std::string_view bytes, const Name& name)
{
    return bytes == name.bytes;
}

// The parser's name object that each name of the format came as last. The parser keeps
// one object per name for a parse, so that a name met again is known by its address;
// a memo serves one parse (one reader). Another object of the same text (a prefix
// bound elsewhere) is compared by its text and taken instead.
class NameMemo
{
public:
    // Whether the object is the name, by address when it was met before.
    bool Is(const Utf8Name& object, const Name& name)
    {
        const Utf8Name*& seen = m_Seen[name.place];
        if (seen == &object)
            return true;
        if (!Same(object.qName, name))
            return false;
        seen = &object;
        return true;
    }
    // Whether the object was last met as the name.
    bool Seen(const Utf8Name& object, const Name& name) const { return m_Seen[name.place] == &object; }

private:
    const Utf8Name* m_Seen[kNames] = {};
};

// The element of the format that a start tag names, or none. Their names differ in
// length, so that one comparison decides.
const Name* ElementOf(const Utf8Name& name, NameMemo& memo)
{
    const Name* element = nullptr;
    switch (name.qName.size()) {
    case 5:
        element = &kParam;
        break;
    case 6:
        element = &kFilter;
        break;
    case 7:
        element = &kDataLog;
        break;
    case 8:
        element = &kKeyRange;
        break;
    case 12:
        element = &kSaveDocument;
        break;
    case 14:
        element = &kDeleteDocument;
        break;
    case 15:
        element = &kSetDocumentLock;
        break;
    case 20:
        element = &kChangeDocumentStatus;
        break;
    default:
        return nullptr;
    }
    return memo.Is(name, *element) ? element : nullptr;
}

// Eight ASCII digits from `text` on, in the order they are written, or false. A
// time stamp has 18, which read one by one make a chain of as many multiplications.
bool EightDigits(const char* text, std::uint64_t& value)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, text, 8);
    if constexpr (std::endian::native != std::endian::little)
        bytes = __builtin_bswap64(bytes);
    // Each byte 0x30 to 0x39: a high half of 3, and still 3 with 6 added to the low half.
    if (((bytes & 0xF0F0F0F0F0F0F0F0u) | (((bytes + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
        0x3333333333333333u)
        return false;
    bytes -= 0x3030303030303030u;
    bytes = bytes * 10 + (bytes >> 8); // two digits in every other byte
    bytes = (((bytes & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
             (((bytes >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
            32;
    value = static_cast<std::uint32_t>(bytes);
    return true;
}

// A text of 1 to 18 ASCII digits and nothing else, as the integer reading takes it
// (no radix prefix or "r" can occur in it, and it cannot overflow).
bool PlainDecimal(std::string_view text, long long& value)
{
    const std::size_t length = text.size();
    if (length < 1 || length > 18)
        return false;
    std::size_t at = length % 8;
    long long result = 0;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    for (; at < length; at += 8) {
        std::uint64_t eight = 0;
        if (!EightDigits(text.data() + at, eight))
            return false;
        result = result * 100000000 + static_cast<long long>(eight);
    }
    value = result;
    return true;
}

// The attributes of one start tag by name, as the parser's bytes; namespace
// declarations are never attributes of the format. The list is gone through once,
// when the entry's names are known: each attribute goes to the slot of its name, and
// the first that has none is kept for RefuseOthers. A look-up of one of those names
// (the same constant) reads its slot; any other name searches the list.
class EntryAttributes
{
public:
    static constexpr int kMaxKnown = 4;

    EntryAttributes(const Utf8Attributes& attributes, const Utf8Name& element, NameMemo& memo,
                    std::initializer_list<const Name*> known)
        : m_Attributes(attributes), m_Element(ViewOf(element.qName16)),
          m_nKnown(static_cast<int>(known.size()))
    {
        int j = 0;
        for (const Name* name : known)
            m_Known[j++] = name;
        const int count = m_Attributes.Count();
        for (int i = 0; i < count; ++i) {
            const Utf8Name& name = m_Attributes.Name(i);
            // The names met before by their objects, only then by their text.
            int slot = 0;
            while (slot < m_nKnown && !memo.Seen(name, *m_Known[slot]))
                ++slot;
            if (slot == m_nKnown) {
                slot = 0;
                while (slot < m_nKnown && !memo.Is(name, *m_Known[slot]))
                    ++slot;
            }
            if (slot < m_nKnown) {
                if (m_Index[slot] < 0) { // the first of a name, as a search finds it
                    m_Index[slot] = i;
                    m_Values[slot] = m_Attributes.Value(i);
                }
            } else if (m_nUnknown < 0 && !IsNamespaceDeclaration(name.qName)) {
                m_nUnknown = i;
            }
        }
    }

    bool Has(const Name& name) const { return Index_(name) >= 0; }
    // Empty when absent.
    String Optional(const Name& name) const
    {
        const int index = Index_(name);
        return index < 0 ? String() : Markwell::WidenedString(Value_(name, index));
    }
    String Required(const Name& name) const { return Markwell::WidenedString(RequiredBytes_(name)); }
    template <class Key>
    Key RequiredKey(const Name& name) const
    {
        return Key(Markwell::WideText(RequiredBytes_(name)).View());
    }
    // The missing-attribute error when absent.
    void Require(const Name& name) const { RequiredBytes_(name); }
    // The unrecognised-attribute error for the first attribute of another name than
    // those given at construction.
    void RefuseOthers() const
    {
        if (m_nUnknown >= 0)
            Markwell::ErrUnrecognizedAttribute(m_Element, ViewOf(m_Attributes.Name(m_nUnknown).qName16));
    }

    // A 64-bit integer after optional spaces and sign; what follows it is ignored.
    Chronel::DateTime Timestamp() const
    {
        const std::string_view bytes = RequiredBytes_(kTimestamp);
        long long value = 0;
        if (!PlainDecimal(bytes, value)) {
            const Markwell::WideText text(bytes);
            Textura::StringIteratorW it(text.View().c_str(), text.View().Length());
            if (!it._GetInt(value, 10))
                Markwell::ErrInvalidAttributeValue(m_Element, kTimestamp.text, String(text.View()));
        }
        const auto bits = static_cast<unsigned long long>(value);
        Chronel::DateTime time;
        time.Copy(FILETIME{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)});
        return time;
    }
    template <class E>
    E Enum(const Name& name) const
    {
        const Markwell::WideText text(RequiredBytes_(name));
        E value{};
        if (!StringWToEnum(text.View(), value))
            Markwell::ErrInvalidAttributeValue(m_Element, name.text, String(text.View()));
        return value;
    }
    bool Boolean(const Name& name) const
    {
        const String text = Optional(name);
        Textura::StringIteratorW it(text.c_str(), text.Length());
        bool value = false;
        if (!it.GetBool(value))
            Markwell::ErrInvalidAttributeValue(m_Element, name.text, text);
        return value;
    }

private:
    // The slot of one of the known names, by its address: the callers pass the same
    // constants.
    int Slot_(const Name& name) const
    {
        for (int slot = 0; slot < m_nKnown; ++slot)
            if (m_Known[slot] == &name)
                return slot;
        return -1;
    }
    int Index_(const Name& name) const
    {
        const int slot = Slot_(name);
        if (slot >= 0)
            return m_Index[slot];
        return m_Attributes.Find(name.bytes);
    }
    std::string_view Value_(const Name& name, int index) const
    {
        const int slot = Slot_(name);
        return slot >= 0 ? m_Values[slot] : m_Attributes.Value(index);
    }
    // The value where the parser holds it, valid while the start tag is handled.
    std::string_view RequiredBytes_(const Name& name) const
    {
        const int index = Index_(name);
        if (index < 0)
            Markwell::ErrAttributeMissing(m_Element, name.text);
        return Value_(name, index);
    }

    const Utf8Attributes& m_Attributes;
    XMLView m_Element;
    const Name* m_Known[kMaxKnown] = {};
    std::string_view m_Values[kMaxKnown];
    int m_Index[kMaxKnown] = {-1, -1, -1, -1};
    int m_nKnown;
    int m_nUnknown = -1;
};

// One read of one journal. The parser's events come as its bytes: the journal's own
// elements are read from them; a saved document's elements and text go to the
// document reader in UTF-16, as any reader of elements takes them.
class XMLDataLogReader : public Markwell::XMLReaderWrapper
{
public:
    explicit XMLDataLogReader(const Holdwell::CoPtr<IDataLogReaderEvents>& events)
        : XMLReaderWrapper(ByteHooksOf<XMLDataLogReader>()), m_pEvents(events)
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

    void HandleStartElement(const Utf8Name& name, const Utf8Attributes& attributes)
    {
        if (m_nSkipped > 0) {
            ++m_nSkipped;
            return;
        }
        if (InDocument_()) {
            const platform::xml::WidenedAttributes widened(attributes);
            Markwell::XMLElementAttributes list(&widened.List());
            XMLReaderWrapper::DoStartElement(ViewOf(name.uri16), ViewOf(name.localName16),
                                             ViewOf(name.qName16), Markwell::XMLAttributesPtr(&list));
            return;
        }
        const std::size_t depth = m_Stack.size();
        try {
            Start_(name, attributes);
        } catch (...) {
            const bool root = depth == 0 && Same(name.qName, kDataLog);
            if (!root) {
                m_Stack.resize(depth);
                EndDocument_();
                m_nSkipped = 1;
            }
            throw;
        }
    }

    void HandleEndElement(const Utf8Name& name)
    {
        if (m_nSkipped > 0) {
            --m_nSkipped;
            return;
        }
        if (InDocument_()) {
            // No document begun: this is the entry's own end tag.
            if (m_pDocReader->GetOpenedXMLElementsCount() == 0) {
                EndDocument_();
                End_(name);
                return;
            }
            try {
                m_pDocReader->EndElement(ViewOf(name.uri16), ViewOf(name.localName16), ViewOf(name.qName16));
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
        End_(name);
    }

    // Text comes only while a document is read (SetTextDelivery): it is widened for it.
    void HandleCharacters(std::string_view text)
    {
        if (!InDocument_())
            return;
        std::u16string wide(text.size(), u'\0');
        wide.resize(platform::xml::WidenUtf8(text, wide.data()));
        XMLReaderWrapper::DoCharacters(ViewOf(wide));
    }
    void HandleEndElementWithText(std::string_view text, const Utf8Name& name)
    {
        HandleCharacters(text);
        if (!IsAborted())
            HandleEndElement(name);
    }
    bool HandleElementWithText(const Utf8Name&, const Utf8Attributes&, std::string_view) { return false; }

private:
    struct Token
    {
        // One of the element names above.
        const Name* name;
        // The parser's object of the start tag's name.
        const Utf8Name* start = nullptr;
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
    Token& Push_(const Name& name, const Name& parent, const Utf8Name& start)
    {
        if (m_Stack.empty() || m_Stack.back().name != &parent)
            Markwell::ErrParentElementExpected(name.text, parent.text);
        m_Stack.push_back(Token{&name, &start});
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

    void Start_(const Utf8Name& name, const Utf8Attributes& attributes)
    {
        const Name* element = ElementOf(name, m_Names);
        if (element == &kDataLog) {
            const EntryAttributes a(attributes, name, m_Names, {&kConnectionDef});
            if (!m_Stack.empty())
                Markwell::ErrMustBeRootElement(kDataLog.text);
            m_Stack.push_back(Token{&kDataLog, &name});
            a.RefuseOthers();
            const String connection = a.Required(kConnectionDef);
            if (!m_pEvents.IsNull())
                m_pEvents->VerifyConnectionDef(connection);
        } else if (element == &kSaveDocument) {
            const EntryAttributes a(attributes, name, m_Names, {&kTimestamp, &kLockState, &kLockUserID});
            Token& token = Push_(kSaveDocument, kDataLog, name);
            const Holdwell::AutoPtr<Session> session =
                Session_(u"Could not save document because session is not open");
            a.RefuseOthers();
            SetTimestamp_(a);
            token.lockState = a.Enum<EnumLockState>(kLockState);
            token.lockUserID = a.Optional(kLockUserID);
            BeginDocument_(session);
        } else if (element == &kSetDocumentLock) {
            const EntryAttributes a(attributes, name, m_Names,
                                    {&kTimestamp, &kDocKey, &kLockState, &kLockUserID});
            Push_(kSetDocumentLock, kDataLog, name);
            Session_(u"Could not set document lock because session is not open");
            a.RefuseOthers();
            a.Require(kTimestamp);
            const auto key = a.RequiredKey<KelmarDef::DocKey>(kDocKey);
            SetTimestamp_(a);
            const EnumLockState state = a.Enum<EnumLockState>(kLockState);
            if (!m_pEvents.IsNull())
                m_pEvents->SetDocumentLock(key, state, a.Optional(kLockUserID));
        } else if (element == &kChangeDocumentStatus) {
            const EntryAttributes a(attributes, name, m_Names, {&kStatus, &kForcedChange, &kTimestamp});
            Token& token = Push_(kChangeDocumentStatus, kDataLog, name);
            a.RefuseOthers();
            token.status = a.Enum<DocumentStatusEnum>(kStatus);
            if (a.Has(kForcedChange))
                token.forcedChange = a.Boolean(kForcedChange);
            SetTimestamp_(a);
        } else if (element == &kDeleteDocument) {
            const EntryAttributes a(attributes, name, m_Names, {&kDocKey, &kTimestamp});
            Push_(kDeleteDocument, kDataLog, name);
            a.RefuseOthers();
            const auto key = a.RequiredKey<KelmarDef::DocKey>(kDocKey);
            a.Require(kTimestamp);
            SetTimestamp_(a);
            if (!m_pEvents.IsNull())
                m_pEvents->DeleteDocument(key);
        } else if (element == &kKeyRange) {
            // Other attributes are ignored.
            const EntryAttributes a(attributes, name, m_Names, {&kMinKey, &kMaxKey});
            Push_(kKeyRange, kChangeDocumentStatus, name);
            const auto minKey = a.RequiredKey<KelmarDef::BlockKey>(kMinKey);
            const auto maxKey = a.RequiredKey<KelmarDef::BlockKey>(kMaxKey);
            Holdwell::RefPtr<KeyRange> range(new KeyRange);
            range->SetRange(minKey, maxKey);
            Parent_().range = range;
        } else if (element == &kFilter) {
            const EntryAttributes a(attributes, name, m_Names, {&kSQL});
            Token& token = Push_(kFilter, kChangeDocumentStatus, name);
            a.RefuseOthers();
            token.parametrized = Askwell::ParametrizedFilter::Create(a.Optional(kSQL));
            Parent_().filter = Holdwell::CoPtr<Askwell::IFilter>(token.parametrized);
        } else if (element == &kParam) {
            // Other attributes are ignored.
            const EntryAttributes a(attributes, name, m_Names, {&kType, &kName, &kValue});
            Push_(kParam, kFilter, name);
            const String type = a.Required(kType);
            Parent_().parametrized->AddParam(
                Askwell::QueryParam(a.Optional(kName), Textura::StringT<char>(type), a.Optional(kValue)));
        } else {
            Markwell::ErrUnrecognizedElement(ViewOf(name.qName16));
        }
    }

    void End_(const Utf8Name& name)
    {
        if (m_Stack.empty())
            Markwell::ErrElementNotOpen(ViewOf(name.qName16));
        const Name* open = m_Stack.back().name;
        if (m_Stack.back().start != &name && !Same(name.qName, *open))
            Markwell::ErrElementNotClosed(open->text);
        if (open != &kChangeDocumentStatus) {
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
        if (m_Stack.empty() || m_Stack.back().name != &kSaveDocument)
            Faulter::ThrowAssertException("m_Tokens.Top().GetName() == XML_ELEM_W_SAVE_DOCUMENT", kFile,
                                          __LINE__);
        const PersistentDocumentPtr document(m_pDocReader->GetTargetDocument());
        EndDocument_();
        if (!m_pEvents.IsNull())
            m_pEvents->SaveDocument(document, m_Stack.back().lockState, m_Stack.back().lockUserID);
    }

    Holdwell::CoPtr<IDataLogReaderEvents> m_pEvents;
    NameMemo m_Names;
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
        m_bDataLog = Private::SameName(qName, kDataLog.text);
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
