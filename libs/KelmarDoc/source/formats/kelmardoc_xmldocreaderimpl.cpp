/*
 * Turns XML element events into documents with their blocks, fields and index data. The events
 * come from a live parser through DoStartElement and DoEndElement, or from a recording through
 * BuildFromRecording, and both ways meet in Start_ and End_. Open elements lie on a stack of
 * tokens; a token carries the document, block, field or synonym ring its element made, and child
 * elements find their place there. StartDocument_ locks the document's broadcasts and dirty state,
 * and EndDocument_ or Reset lets them go. Plain fields are appended to their block as an unfiled
 * run, which must be filed before anything else looks into that block.
 */
#include "kelmardoc_formatsresources.h"
#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_documentservice.h>
#include <kelmardoc_indexterms_helpers.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldatetime.h>
#include <kelmardoc_xmldocreaderimpl.h>
#include <kelmardoc_xmlrecording.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SegmentLookups.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <platform/locale.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace KelmarDoc {

namespace {

using Markwell::XMLView;
using String = Textura::StringT<char16_t>;

// Given together with the line number to assertions and lock calls, so that they can tell where
// they were made.
const char kFile[] = "kelmardoc_xmldocreaderimpl";

const XMLView kAbstract(u"kx:Abstract");
const XMLView kBlock(u"kx:Block");
const XMLView kContentInfo(u"kx:ContentInfo");
// The element, with its prefix. The attribute of the same word is kCreationDate, further down, so
// the two must not be exchanged.
const XMLView kCreationDateElement(u"kx:CreationDate");
const XMLView kDocument(u"kx:Document");
const XMLView kDocuments(u"kx:Documents");
const XMLView kDocumentSet(u"kx:DocumentSet");
const XMLView kField(u"kx:Field");
const XMLView kFormat(u"kx:Format");
const XMLView kGenerator(u"kx:Generator");
const XMLView kIndexTerm(u"kx:IndexTerm");
const XMLView kOwnerHistory(u"kx:OwnerHistory");
const XMLView kOwnerHistoryItem(u"kx:OwnerHistoryItem");
const XMLView kPersistentIndexTerms(u"kx:PersistentIndexTerms");
const XMLView kPositiveWord(u"kx:PositiveWord");
const XMLView kPositiveWords(u"kx:PositiveWords");
const XMLView kSourceDocument(u"kx:SourceDocument");
const XMLView kStopWord(u"kx:StopWord");
const XMLView kStopWords(u"kx:StopWords");
const XMLView kSynonymRing(u"kx:SynonymRing");
const XMLView kSynonymSet(u"kx:SynonymSet");
const XMLView kSynonymWord(u"kx:SynonymWord");
const XMLView kTitle(u"kx:Title");

// The attribute names, which carry no prefix, unlike the element names above.
const XMLView kAdjacency(u"Adjacency");
const XMLView kChangeDate(u"ChangeDate");
const XMLView kChangerID(u"ChangerID");
const XMLView kCreationDate(u"CreationDate");
const XMLView kCreatorID(u"CreatorID");
const XMLView kDisplay(u"Display");
const XMLView kDocKey(u"DocKey");
const XMLView kEnd(u"End");
const XMLView kFieldsCount(u"FieldsCount");
const XMLView kID(u"ID");
const XMLView kIndexDefID(u"IndexDefID");
const XMLView kIndexTermsCount(u"IndexTermsCount");
const XMLView kLocation(u"Location");
const XMLView kManual(u"Manual");
const XMLView kOffset(u"Offset");
const XMLView kOwnerID(u"OwnerID");
const XMLView kPermission(u"Permission");
const XMLView kStart(u"Start");
const XMLView kType(u"Type");
const XMLView kValue(u"Value");

using Private::ForEachXMLAttribute;
using Private::ReadXMLBoolean;
using Private::ReadXMLInteger;

bool Same(const XMLView& a, const XMLView& b)
{
    return Private::SameXMLName(a, b);
}

// The value of the one attribute the element allows, which it requires; any other
// attribute is refused.
XMLView OnlyAttribute(const Private::XMLAttributeList& attributes, const XMLView& element,
                      const XMLView& allowed)
{
    XMLView found;
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        if (!Same(name, allowed))
            Markwell::ErrUnrecognizedAttribute(element, name);
        found = value;
    });
    // An attribute that is there but empty counts as missing too, because emptiness is the only
    // sign looked at. What is returned is a view, not a copy.
    if (found.IsEmpty())
        Markwell::ErrAttributeMissing(element, allowed);
    return found;
}

// What gives a building from a recording up; never leaves the building.
struct RecordingGivenUp
{};

// Gives a bare pointer without a count of its own: the caller's document must outlive its use.
// Null stands both for no document and for one that is not persistent.
PersistentDocument* Persistent(const DocumentPtr& document)
{
    return document.IsNull() ? nullptr : document->AsPersistentDocument();
}

} // namespace

// Thread safety is asked of the wrapper once, and a null wrapper counts as not thread-safe. The
// answer is used for documents made without a session.
XMLDocReaderImpl::XMLDocReaderImpl(Markwell::XMLReaderWrapper* reader)
    : XMLReaderImplBase(reader), m_bThreadSafe(reader && reader->IsThreadSafe())
{}

XMLDocReaderImpl::~XMLDocReaderImpl()
{
    // A handler dropped by an embedding reader in the middle of a document still
    // leaves that document as it found it.
    try {
        // An exception that left a destructor would end the process, so whatever the reset throws
        // is dropped here.
        Reset();
    } catch (...) {
    }
}

namespace {

// The elements of the format, by their place in the table of names; 0 is an element
// outside the format. The content of a document comes first: it is looked up most.
enum Element : int
{
    eOther,
    eField,
    eBlock,
    eDocument,
    eDocumentSet,
    eDocuments,
    eContentInfo,
    eTitle,
    eAbstract,
    eFormat,
    eGenerator,
    eCreationDate,
    eSourceDocument,
    eOwnerHistory,
    eOwnerHistoryItem,
    ePersistentIndexTerms,
    eIndexTerm,
    ePositiveWords,
    ePositiveWord,
    eStopWords,
    eStopWord,
    eSynonymSet,
    eSynonymRing,
    eSynonymWord,
    // Not an element: it sizes the name table and ends the search in ElementOf, so it must stay
    // last.
    eElementCount
};

// The order must follow the enumeration exactly, since an Element value is used as the index.
// Place 0 is null for eOther and must not be dereferenced. A new element needs an entry at the
// same place in both.
const XMLView* const kElementNames[eElementCount] = {
    nullptr,
    &kField,
    &kBlock,
    &kDocument,
    &kDocumentSet,
    &kDocuments,
    &kContentInfo,
    &kTitle,
    &kAbstract,
    &kFormat,
    &kGenerator,
    &kCreationDateElement,
    &kSourceDocument,
    &kOwnerHistory,
    &kOwnerHistoryItem,
    &kPersistentIndexTerms,
    &kIndexTerm,
    &kPositiveWords,
    &kPositiveWord,
    &kStopWords,
    &kStopWord,
    &kSynonymSet,
    &kSynonymRing,
    &kSynonymWord,
};

} // namespace

int XMLDocReaderImpl::ElementOf(const XMLView& qName)
{
    // Starts behind the null entry and stops at the first match: a field costs one comparison, a
    // block two, and an unknown name goes through the whole table.
    for (int element = eField; element < eElementCount; ++element) {
        if (Same(qName, *kElementNames[element]))
            return element;
    }
    return eOther;
}

void XMLDocReaderImpl::Start_(int element, const XMLView& qName, const Private::XMLAttributeList& attributes)
{
    try {
        // A field is left out because it may lengthen the pending run; StartField_ decides that
        // itself. Any other element may look into the block or add to it, so the run is filed
        // first.
        if (element != eField)
            FileReadFields_();
        StartElement_(element, qName, attributes);
    } catch (...) {
        // Whoever hears of the error finds the block's fields filed.
        FileReadFields_();
        throw;
    }
}

void XMLDocReaderImpl::StartElement_(int element, const XMLView& qName,
                                     const Private::XMLAttributeList& attributes)
{
    // Elements that share a case need nothing but their place on the stack and the right parent;
    // their name is taken from the table.
    switch (element) {
    case eField:
        return StartField_(attributes);
    case eBlock:
        return StartBlock_(attributes);
    case eDocument:
        return StartDocument_(attributes);
    case eDocumentSet:
        return StartDocumentSet_();
    case eDocuments:
    case eContentInfo:
        return StartStructure_(*kElementNames[element], {kDocumentSet});
    case eTitle:
    case eAbstract:
    case eFormat:
    case eGenerator:
    case eCreationDate:
    case eSourceDocument:
        return StartStructure_(*kElementNames[element], {kContentInfo});
    case eOwnerHistory:
        return StartStructure_(kOwnerHistory, {kBlock});
    case ePersistentIndexTerms:
    case ePositiveWords:
    case eStopWords:
        return StartStructure_(*kElementNames[element], {kDocument});
    case eOwnerHistoryItem:
        return StartOwnerHistoryItem_(attributes);
    case eIndexTerm:
        return StartIndexTerm_(attributes);
    case ePositiveWord:
        return StartWord_(kPositiveWord, kPositiveWords, attributes);
    case eStopWord:
        return StartWord_(kStopWord, kStopWords, attributes);
    case eSynonymSet:
        return StartSynonymSet_();
    case eSynonymRing:
        return StartSynonymRing_(attributes);
    case eSynonymWord:
        return StartSynonymWord_(attributes);
    default:
        return StartOther_(qName);
    }
}

// Three elements have work to do at their end; the others, ignored ones included, are just popped.
// A field's end leaves the pending run alone, so the next field can still join it.
void XMLDocReaderImpl::End_(int element, const XMLView& qName)
{
    switch (element) {
    case eDocumentSet:
        return EndDocumentSet_();
    case eDocument:
        return EndDocument_();
    case eBlock:
        return EndBlock_();
    default:
        return Pop_(qName);
    }
}

bool XMLDocReaderImpl::BuildFromRecording(Private::XMLRecording& recording, std::size_t first,
                                          std::size_t last)
{
    // While this is set, GiveUpRecording_ throws, which ends the playing at the first thing that
    // should be warned of, reported or generated.
    m_bFromRecording = true;
    bool built = false;
    try {
        recording.Play(
            [&](const XMLView& qName, const Private::XMLAttributeList& attributes) {
                Start_(ElementOf(qName), qName, attributes);
            },
            [&](const XMLView& qName) {
                End_(ElementOf(qName), qName);
                // The answer turns false as soon as a single document is complete, as EndDocument_
                // marks with status 2.
                return m_nCompletionStatus != 2;
            },
            first, last);
        // Playing to the end is not enough: without a completed single document the building
        // counts as failed. Exceptions of any kind lead to the same result, since the parse that
        // follows meets the error again and can report it.
        built = m_nCompletionStatus == 2;
    } catch (...) {
    }
    // Cleared after success and failure alike, so that a later live parse warns and reports
    // instead of throwing.
    m_bFromRecording = false;
    if (!built) {
        // What the document held back is dropped: the parse that follows reports it.
        Private::UnlockReaderBroadcasts(m_pLockedDocument, true);
        // Must come after the unlock above: a reset on its own unlocks without dropping, and would
        // send what the abandoned document held back.
        Reset();
    }
    return built;
}

// Does nothing in a live parse. Callers put it directly before a warning, an event or a key
// generation, so that none of these happens once in the recording and again in the parse after it.
void XMLDocReaderImpl::GiveUpRecording_() const
{
    if (m_bFromRecording)
        throw RecordingGivenUp();
}

void XMLDocReaderImpl::FileReadFields_()
{
    // The pointer is cleared before the filing starts. If the filing throws inside StartField_,
    // the handler in Start_ calls this method again, finds null and does not file the same run
    // twice.
    if (Block* block = std::exchange(m_pUnfiledBlock, nullptr))
        block->FileReadFields_();
}

void XMLDocReaderImpl::StartStructure_(const XMLView& name, std::initializer_list<XMLView> parents)
{
    // The push comes first because CheckParent_ takes the second token from the top as the parent.
    // Pushing later would make it check the grandparent.
    Push_(name);
    CheckParent_(name, parents);
}

// ---- configuration and look-ups ----------------------------------------------------------

void XMLDocReaderImpl::SetDefinitionSet(const DefinitionSetPtrC& definitions)
{
    // Found definitions belong to the set they were looked up in, so another set empties the
    // stores; giving the same set again keeps them. The field entries go before the segments,
    // because they point to definitions that those segments keep alive.
    if (definitions.Get() != m_pDefinitionSet.Get()) {
        ForgetFoundFieldDefs_();
        m_FoundSegments.clear();
        m_FoundBlockDefs = {};
        m_nNextFoundBlockDef = 0;
    }
    m_pDefinitionSet = definitions;
}

void XMLDocReaderImpl::ForgetFoundFieldDefs_()
{
    // Only the entries and the place of the next one are reset. The segments stay held in
    // m_FoundSegments and can serve the entries made next.
    m_FoundFieldDefs = {};
    m_nNextFoundFieldDef = 0;
}

void XMLDocReaderImpl::SetTargetDocument(const DocumentPtr& document)
{
    ForgetFoundFieldDefs_();
    m_pTargetDocument = document;
    // Kept so that Persistent_ need not ask the target again at each block and document.
    m_pPersistentTarget = Persistent(document);
    // A null or plain target has no session to offer, and the session set before stays in use.
    if (m_pPersistentTarget)
        m_pSession = m_pPersistentTarget->GetSession();
}

PersistentDocument* XMLDocReaderImpl::Persistent_(const DocumentPtr& document) const
{
    // The comparison also works for null: with no target set, a null document matches it and the
    // kept pointer is null as well.
    return document.Get() == m_pTargetDocument.Get() ? m_pPersistentTarget : Persistent(document);
}

bool XMLDocReaderImpl::FindBlockDef(const String& id, Holdwell::CoPtrC<KelmarDef::IBlockDef>& out) const
{
    if (m_pDefinitionSet.IsNull())
        Holdwell::ThrowError_NullData_("KelmarDef::IDefinitionSet", kFile, __LINE__);
    // The reader's own set is asked first, so its definition wins over a storage definition with
    // the same id. The storage set is not even fetched unless the first search fails.
    if (m_pDefinitionSet->FindBlockDef(id, out))
        return true;
    const DefinitionSetPtrC storage = getStorageDef();
    return !storage.IsNull() && storage->FindBlockDef(id, out);
}

bool XMLDocReaderImpl::FindTag(const String& id, Holdwell::CoPtrC<KelmarDef::ITag>& out) const
{
    if (m_pDefinitionSet.IsNull())
        Holdwell::ThrowError_NullData_("KelmarDef::IDefinitionSet", kFile, __LINE__);
    Holdwell::CoPtr<KelmarDef::ITag> found;
    // Used for both sets; a null set simply counts as not having the tag.
    const auto find = [&](const DefinitionSetPtrC& set) {
        return !set.IsNull() && const_cast<KelmarDef::IDefinitionSet*>(set.Get())->FindTag(id, found);
    };
    if (!find(m_pDefinitionSet) && !find(getStorageDef()))
        return false;
    // Written on success alone: when the tag is in neither set, the caller's pointer keeps what it
    // held.
    out = found;
    return true;
}

XMLDocReaderImpl::DefinitionSetPtrC XMLDocReaderImpl::getStorageDef() const
{
    // Fetched at the first need and then kept. The session's set comes first; without a session,
    // or when it gives none, the reader creates a set of its own.
    if (m_pStorageDefinitionSet.IsNull()) {
        if (!m_pSession.IsNull())
            m_pStorageDefinitionSet = m_pSession->GetStorageDefinitionSet();
        if (m_pStorageDefinitionSet.IsNull())
            m_pStorageDefinitionSet = CreateStorageDefinitionSet();
    }
    return m_pStorageDefinitionSet;
}

// ---- locks and events --------------------------------------------------------------------

void XMLDocReaderImpl::LockDocumentBroadcasts(const DocumentPtr& document)
{
    Private::LockReaderBroadcasts(m_pLockedDocument, document, kFile, __LINE__);
}

void XMLDocReaderImpl::UnlockDocumentBroadcasts()
{
    Private::UnlockReaderBroadcasts(m_pLockedDocument, false);
}

void XMLDocReaderImpl::EmptyDocumentPersistentAttributes()
{
    // Otherwise the stamps of one document could pass to the root block of the next one that
    // states none.
    m_DocumentAttributes = DocumentAttributes();
}

void XMLDocReaderImpl::DoGotDocument(const DocumentPtr& document)
{
    if (!OnGotDocument.IsEmpty())
        OnGotDocument(this, document);
}

void XMLDocReaderImpl::DoGotInvalidDocument(const DocumentPtr& document)
{
    // Stands before the test for a handler, so a recording is given up even when nobody listens.
    GiveUpRecording_();
    if (!OnGotInvalidDocument.IsEmpty())
        OnGotInvalidDocument(this, document);
}

void XMLDocReaderImpl::DoStartDocument_(const DocumentPtr& document)
{
    if (!OnStartDocument.IsEmpty())
        OnStartDocument(this, document);
}

// ---- errors and warnings -----------------------------------------------------------------

void XMLDocReaderImpl::ErrBlockMustHaveKeyField(const String& blockType, const String& keyTag) const
{
    Private::ErrXMLBlockMustHaveKeyField(blockType, keyTag);
}

void XMLDocReaderImpl::ErrDocumentMustHaveKeyField(const String& keyTag) const
{
    Private::ErrXMLDocumentMustHaveKeyField(keyTag);
}

void XMLDocReaderImpl::ErrDocumentMustHaveRootBlock() const
{
    Private::ErrXMLDocumentMustHaveRootBlock();
}

void XMLDocReaderImpl::ErrInvalidBlockDef(const String& id) const
{
    Faulter::ThrowException(u"Block type %s is not defined.", id.SQuote());
}

void XMLDocReaderImpl::ErrInvalidBlockDefLevel(const String&, int level, int expectedLevel) const
{
    Private::ErrXMLInvalidBlockDefLevel(level, expectedLevel);
}

void XMLDocReaderImpl::ErrInvalidTag(const String& id) const
{
    Private::ErrXMLInvalidTag(id);
}

void XMLDocReaderImpl::WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID)
{
    // A recording ends here, before the text is made; the live parse comes to the same field again
    // and warns then.
    GiveUpRecording_();
    _Warning(Private::FieldDefNotFoundInSegmentText(segmentID, tagID));
}

void XMLDocReaderImpl::WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID)
{
    GiveUpRecording_();
    _Warning(Private::FieldDefNotFoundInFieldDefText(parentTagID, tagID));
}

Chronel::DateTime XMLDocReaderImpl::ReadDateTime_(const XMLView& element, const XMLView& attribute,
                                                  const XMLView& text)
{
    Chronel::DateTime value;
    // A missing date is no error: the default value is returned without a warning.
    if (text.IsEmpty())
        return value;
    const LCID locale = platform::GetUserDefaultLCID();
    // The user's locale is part of the match, so a text kept under one locale is parsed anew after
    // the user's locale has changed.
    for (const ReadDate& read : m_ReadDates) {
        if (read.locale == locale && read.text.Is(text))
            return read.value;
    }
    // An unreadable text is not kept, and so is warned of each time it occurs.
    if (!ParseXMLDateTime(text, value)) {
        WarnDateTimeNotReadable_(element, attribute, text);
    } else if (DateText::Fits(text)) {
        // The entries are overwritten in turn. With four of them, for example, the places would
        // run 0, 1, 2, 3 and then 0 again, so the oldest entry goes first.
        ReadDate& kept = m_ReadDates[m_nNextReadDate];
        m_nNextReadDate = (m_nNextReadDate + 1) % m_ReadDates.size();
        kept.text.Keep(text);
        kept.locale = locale;
        kept.value = value;
    }
    return value;
}

void XMLDocReaderImpl::WarnDateTimeNotReadable_(const XMLView& element, const XMLView& attribute,
                                                const XMLView& text)
{
    GiveUpRecording_();
    // The text's placeholders take the attribute, the element and the unreadable value, in this
    // order; a changed resource text has to keep to it.
    const String format = KELMARDOC_FORMATS_STRING(Private::IDS_DATE_TIME_NOT_READABLE);
    Warning(format.c_str(), String(attribute).SQuote(), String(element).SQuote(), String(text).SQuote());
}

// ---- the element stack -------------------------------------------------------------------

XMLDocReaderImpl::Token& XMLDocReaderImpl::Push_(const XMLView& name)
{
    // Made in its place: a token built aside would move its six empty pointers over
    // and then let them go, at every element.
    Token& token = m_Stack.emplace_back();
    // Just a view is stored, so the characters must live as long as the token. The constants of
    // this source do; for a name that comes from the parser use PushCopy_. The returned reference
    // holds until the next push, which may move the tokens.
    token.name = name;
    return token;
}

XMLDocReaderImpl::Token& XMLDocReaderImpl::PushCopy_(const XMLView& name)
{
    // Used for unknown names, whose characters belong to the event and need not last until the
    // element's end.
    Token& token = Push_(name);
    // The view stays on the copy's characters as the token moves: the block goes with
    // it.
    token.keep = String(name);
    token.name = token.keep;
    return token;
}

void XMLDocReaderImpl::Pop_(const XMLView& name)
{
    if (m_Stack.empty())
        Markwell::ErrElementNotOpen(name);
    // The error names the element still open, not the one whose end has come.
    if (!Same(m_Stack.back().name, name))
        Markwell::ErrElementNotClosed(m_Stack.back().name);
    // An ignored entry goes with the very token that made it. If an unknown element stands at
    // depth 2 and has an unknown child at depth 3, the child's end finds depth 2 noted against a
    // stack of 3 and leaves the entry; the outer end finds 2 and 2 and removes it. The comparison
    // must come before the pop, since the noted depth counts the token itself.
    if (!m_Ignored.empty() && m_Ignored.back().depth == m_Stack.size())
        m_Ignored.pop_back();
    m_Stack.pop_back();
}

const XMLDocReaderImpl::Token* XMLDocReaderImpl::Parent_() const
{
    // The top token is the element being started, so the parent is the one below it. With a single
    // token the element is the root, and null is returned. Like any pointer into the stack, it
    // holds until the next push.
    return m_Stack.size() < 2 ? nullptr : &m_Stack[m_Stack.size() - 2];
}

void XMLDocReaderImpl::CheckParent_(const XMLView& name, std::initializer_list<XMLView> parents) const
{
    const Token* parent = Parent_();
    // Without a parent there is nothing to compare, and the error says that the element cannot be
    // a root.
    if (!parent)
        Markwell::ErrInvalidRootElement(name);
    for (const XMLView& allowed : parents) {
        if (Same(parent->name, allowed))
            return;
    }
    // The names are copied for the error message only, so an element in its right place costs no
    // strings.
    vosk::ArrayT<String> names;
    for (const XMLView& allowed : parents)
        names.Add(String(allowed));
    Markwell::ErrParentElementExpected(name, names);
}

void XMLDocReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                      Markwell::XMLAttributesPtr attributes)
{
    // The parser's list as name and value views, kept in a room of the reader's own.
    m_LiveAttributes.clear();
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        m_LiveAttributes.push_back(Private::XMLAttribute{name, value});
    });
    // Kept for ReportUnknownDocumentAttributes_, which hands the parser's own list to a handler.
    // It is let go on both ways out, because the list belongs to this one event.
    m_pLiveAttributes = attributes;
    try {
        // The list passed on is a pointer and a count into m_LiveAttributes, which must therefore
        // stay unchanged until Start_ returns.
        Start_(ElementOf(qName), qName,
               Private::XMLAttributeList{m_LiveAttributes.data(), static_cast<int>(m_LiveAttributes.size())});
    } catch (...) {
        m_pLiveAttributes.Reset();
        throw;
    }
    m_pLiveAttributes.Reset();
}

void XMLDocReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    End_(ElementOf(qName), qName);
}

void XMLDocReaderImpl::StartOther_(const XMLView& qName)
{
    PushCopy_(qName);
    // Only the outermost unknown element is warned of; unknown elements inside it are pushed in
    // silence. A known element inside it is still handled as such and must pass its own parent
    // check.
    if (m_Ignored.empty()) {
        GiveUpRecording_();
        // The depth is taken after the push and so includes this element, as Pop_ expects.
        m_Ignored.push_back(Ignored{String(qName), m_Stack.size()});
        Warning(u"XML element %s is ignored.", String(qName).SQuote());
    }
}

void XMLDocReaderImpl::Reset()
{
    // A run of read fields still unfiled here belongs to a read that broke off (a read
    // that ends files its runs at each block's end). Filing it can fail in turn (a key
    // field whose key is taken, with no key to generate in its place): that failure is
    // dropped, the read's own error stands, and the documents are let go of all the
    // same, else one keeps its broadcasts locked, holding a message that holds its own
    // nodes and so the document itself.
    try {
        FileReadFields_();
    } catch (...) {
    }
    XMLReaderImplBase::Reset();
    // The tokens are moved out first, so that the reader's stack is already empty while the
    // documents are let go.
    std::vector<Token> stack;
    stack.swap(m_Stack);
    m_Ignored.clear();
    // From the innermost token outwards, the reverse of the order in which the elements were
    // opened.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!it->document.IsNull())
            ReleaseDocument_(it->document, true);
    }
    // Covers a document that was locked but had not reached its token when the start broke off;
    // the loop above cannot find that one.
    UnlockDocumentBroadcasts();
    EmptyDocumentPersistentAttributes();
    // The emptied stack keeps its room for the next document the reader reads.
    stack.clear();
    // Done only if the stack is still empty, so that tokens pushed while the documents were let go
    // are not swapped away.
    if (m_Stack.empty())
        m_Stack.swap(stack);
}

void XMLDocReaderImpl::ReleaseDocument_(const DocumentPtr& document, bool allowPool)
{
    // Takes back what StartDocument_ set. Each lock is tested before it is undone, so this also
    // works for a start that got only part of the way. With allowPool false, the ban on entering
    // the pool stays in place.
    if (PersistentDocument* persistent = Persistent_(document)) {
        if (allowPool)
            persistent->SetMayAddToDocumentPool(true);
        if (persistent->IsAutoSetBlockCreatorLocked())
            persistent->UnLockAutoSetBlockCreator();
    }
    if (document->IsDirtyStateLocked())
        document->_UnlockDirtyState();
    // The broadcasts come last: what they send goes out when the document's other locks are
    // already off.
    if (m_pLockedDocument.Get() == document.Get())
        UnlockDocumentBroadcasts();
}

// ---- document sets and documents ---------------------------------------------------------

void XMLDocReaderImpl::StartDocumentSet_()
{
    Push_(kDocumentSet);
    // The set has just been pushed, so more than one token means that something encloses it.
    if (m_Stack.size() > 1)
        Markwell::ErrMustBeRootElement(kDocumentSet);
}

void XMLDocReaderImpl::EndDocumentSet_()
{
    Pop_(kDocumentSet);
    // Not the 2 that BuildFromRecording waits for: the end of a set does not count there as a
    // document built.
    m_nCompletionStatus = 1;
}

namespace {

// An attribute of a document element that the format does not know, kept for the
// reader's handler; documents the store writes have none.
[[gnu::cold]] [[gnu::noinline]] void KeepUnknownAttribute(ZEPT::IEditPropertiesPtr& unknown,
                                                          const XMLView& name, const XMLView& value)
{
    // Made at the first unknown attribute, so null later means that there was none. Name and value
    // are copied, since the views last no longer than the event.
    if (unknown.IsNull())
        unknown = ZEPT::CreateEditProperties();
    unknown->SetProperty(String(name), ZEPT::VariantValue(String(value)));
}

} // namespace

void XMLDocReaderImpl::StartDocument_(const Private::XMLAttributeList& attributes)
{
    Push_(kDocument);
    // A document may also be the root element, and its parent is checked only when it has one.
    if (m_Stack.size() > 1)
        CheckParent_(kDocument, {kDocumentSet, kDocuments});
    EmptyDocumentPersistentAttributes();
    ForgetFoundFieldDefs_();

    Private::XMLStamps stamps;
    XMLView docKey;
    ZEPT::IEditPropertiesPtr unknown;
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        // Take answers true for an attribute that is one of the stamps, which is then done with.
        if (stamps.Take(name, value))
            return;
        // The two counts are known to the format but not used; they are passed over so that they
        // are not reported as unknown.
        if (Same(name, kDocKey))
            docKey = value;
        else if (!Same(name, kIndexTermsCount) && !Same(name, kFieldsCount))
            KeepUnknownAttribute(unknown, name, value);
    });

    // The handler is given the parser's own attribute list, which is there only in a live parse.
    if (!unknown.IsNull() && !OnUnknownAttributes.IsEmpty())
        GiveUpRecording_();

    // A changed document in the pool is never overwritten: refused before anything
    // of the new one is built.
    if (!docKey.IsEmpty() && m_bWorkWithPoolAllowed && !m_pSession.IsNull()) {
        // The DocKey attribute serves this check alone. The key the document ends up with comes
        // from its content, or is generated at its end.
        PersistentDocumentPtr pooled;
        if (m_pSession->GetDocumentService()->FindDocumentInPool(KelmarDef::DocKey(docKey), pooled) &&
            pooled->IsDirty())
            Faulter::ThrowAssertException("!m_pSession->GetDocumentService()->FindDocumentInPool(DocKey("
                                          "strCurrentDocKey), pOldDoc) || !pOldDoc->IsDirty()",
                                          kFile, __LINE__);
    }

    // A target set by the caller is filled again. Without one, the session makes the document, or
    // a plain one is made if there is no session.
    DocumentPtr document = m_pTargetDocument;
    if (document.IsNull())
        document = m_pSession.IsNull() ? DocumentPtr(new Document(m_bThreadSafe))
                                       : DocumentPtr(m_pSession->CreateDocument());
    // The first step, so that clearing and emptying the document is already held back from its
    // listeners. The clear state is set before the dirty state is locked, and filling in the
    // content then leaves it as it is.
    LockDocumentBroadcasts(document);
    document->SetClearState();
    document->_LockDirtyState();
    if (PersistentDocument* persistent = Persistent_(document)) {
        // A pooled target leaves the pool before its key changes with the content:
        // the pool finds its entries by the key they had when they entered, and the
        // document end puts the target back under its new key.
        if (persistent->GetPoolCount() > 0 && !m_pSession.IsNull())
            RemovePooledTarget_(*persistent);
        // A half-read document must not get into the pool; UpdatePool_ or ReleaseDocument_ allows
        // it again.
        persistent->SetMayAddToDocumentPool(false);
        persistent->LockAutoSetBlockCreator();
    }
    // From here on a reset releases the document.
    m_Stack.back().document = document;
    // Only a given target can hold old content. It is emptied after its token has it, so a failure
    // here still ends with the locks undone.
    if (!m_pTargetDocument.IsNull())
        document->Empty();

    m_DocumentAttributes.creationDate = ReadDateTime_(kDocument, kCreationDate, stamps.creationDate);
    m_DocumentAttributes.changeDate = ReadDateTime_(kDocument, kChangeDate, stamps.changeDate);
    m_DocumentAttributes.creatorID = KelmarUser::UserID(String(stamps.creatorID));
    m_DocumentAttributes.changerID = KelmarUser::UserID(String(stamps.changerID));
    // Without an owner the creator owns the document: a CreatorID of "A" and no OwnerID give the
    // owner "A".
    m_DocumentAttributes.ownerID =
        KelmarUser::UserID(String(stamps.ownerID.IsEmpty() ? stamps.creatorID : stamps.ownerID));

    // The handler sees a document with neither blocks nor fields, its locks still on and the
    // stamps kept aside for the root block.
    DoStartDocument_(document);
    if (!unknown.IsNull() && !OnUnknownAttributes.IsEmpty())
        ReportUnknownDocumentAttributes_(unknown);
}

void XMLDocReaderImpl::RemovePooledTarget_(PersistentDocument& target)
{
    // Declared before the lock and so destroyed after it: the service outlives the lock on its
    // pool.
    const Holdwell::AutoPtr<DocumentService> service = m_pSession->GetDocumentService();
    const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
    // The key is still the old one here, because StartDocument_ empties the target only after this
    // call.
    service->RemoveDocumentFromPool(target.GetKey());
}

void XMLDocReaderImpl::ReportUnknownDocumentAttributes_(const ZEPT::IEditPropertiesPtr& unknown)
{
    // The handler gets the parser's complete list and, apart from it, just the attributes the
    // format does not know.
    OnUnknownAttributes(this, kDocument, m_pLiveAttributes, ZEPT::IPropertiesPtrC(unknown));
}

void XMLDocReaderImpl::EndDocument_()
{
    if (m_Stack.empty())
        Markwell::ErrElementNotOpen(kDocument);
    // A counted copy, since the pop destroys the token that holds the document.
    const DocumentPtr document = m_Stack.back().document;
    Pop_(kDocument);
    // The token has no document when its start broke off too early; nothing is left to finish
    // then.
    if (document.IsNull())
        return;
    try {
        // Must come first, because the key generation below takes its definition from the root
        // block.
        if (!document->HasRootBlock())
            ErrDocumentMustHaveRootBlock();
        // A key read from the content is kept; one is generated only when the content had none.
        if (document->GetKeyField().IsNull()) {
            GiveUpRecording_();
            document->GenerateKey(document->GetRootBlock()->GetBlockDef());
        }
        UpdatePool_(document);
    } catch (...) {
        if (m_bFromRecording) {
            // Given up, the document drops what it held back instead of sending it:
            // the parse that follows sends its own.
            Private::UnlockReaderBroadcasts(m_pLockedDocument, true);
            ReleaseDocument_(document, m_bWorkWithPoolAllowed);
            // Always throws here, as the document comes from a recording. The lines below, with
            // their event for an invalid document, are thus for a live parse alone.
            GiveUpRecording_();
        }
        ReleaseDocument_(document, m_bWorkWithPoolAllowed);
        DoGotInvalidDocument(document);
        throw;
    }
    // The handler is told after the locks are off, so it gets a document it can use like any
    // other.
    ReleaseDocument_(document, m_bWorkWithPoolAllowed);
    DoGotDocument(document);
    if (SingleDocument)
        m_nCompletionStatus = 2;
}

void XMLDocReaderImpl::UpdatePool_(const DocumentPtr& document)
{
    PersistentDocument* persistent = Persistent_(document);
    if (!m_bWorkWithPoolAllowed || !persistent)
        return;
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<DocumentService> service = m_pSession->GetDocumentService();
    const KelmarDef::DocKey key = document->GetKey();
    PersistentDocumentPtr pooled;
    const bool found = service->FindDocumentInPool(key, pooled);
    // The document is already in the pool under its key, and nothing needs replacing.
    if (found && pooled.Get() == persistent)
        return;
    // The pooled document's outside references are this one and any other holder's.
    if (found && (pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2))
        Faulter::ThrowAssertException("!bFoundInPool || pOldDoc == pPersDocument || (!pOldDoc->IsDirty() && "
                                      "pOldDoc->GetExternalRefCount() < 2)",
                                      kFile, __LINE__);
    // The document's lock before the pool's. The document replaced leaves both parts
    // of the pool at once, so that the key is free for the new one, and is let go
    // through `pooled` after both locks: its destruction takes its broadcasters'
    // locks, which never come after the pool's.
    const Document::WriteLock documentLock(document.Get(), kFile, __LINE__);
    const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
    if (found) {
        service->RemoveDocumentFromPool(key);
        service->RemoveDocumentFromPoolReferencedObjects(key);
    }
    // Allowed again before the document is added, since StartDocument_ had forbidden it.
    persistent->SetMayAddToDocumentPool(true);
    service->AddDocumentToPool(persistent->Self());
}

// ---- blocks ------------------------------------------------------------------------------

void XMLDocReaderImpl::StartBlock_(const Private::XMLAttributeList& attributes)
{
    Push_(kBlock);
    const Token* parent = Parent_();
    if (!parent)
        Markwell::ErrInvalidRootElement(kBlock);
    DocumentPtr document;
    BlockPtr parentBlock;
    // Directly in a document the element is its root block; in another block it is a child, and
    // the document is taken from that block.
    if (Same(parent->name, kDocument)) {
        document = parent->document;
    } else if (Same(parent->name, kBlock) && !parent->block.IsNull()) {
        parentBlock = parent->block;
        document = parentBlock->GetDocument();
    } else {
        Markwell::ErrParentElementExpected(kBlock, kDocument, kBlock);
    }
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);

    XMLView type;
    Private::XMLStamps stamps;
    // Only the type and the stamps are looked at; other attributes of a block are passed over
    // without a warning.
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        if (!stamps.Take(name, value) && Same(name, kType))
            type = value;
    });
    if (type.IsEmpty())
        Markwell::ErrAttributeMissing(kBlock, kType);

    const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef =
        FindBlockDefOf_(parentBlock.IsNull(), *document, type);
    // A root block must be defined at level 0 and a child one level below its parent: in a block
    // of level 1 only a definition of level 2 is accepted. This refuses a type that is defined,
    // but for another depth.
    const int expected = parentBlock.IsNull() ? 0 : parentBlock->GetBlockDef()->GetLevel() + 1;
    if (blockDef->GetLevel() != expected)
        ErrInvalidBlockDefLevel(blockDef->GetID(), blockDef->GetLevel(), expected);

    const BlockPtr block =
        parentBlock.IsNull() ? document->CreateRootBlock(blockDef) : parentBlock->CreateChildBlock(blockDef);
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    // From here on child blocks and fields find the block through the token.
    m_Stack.back().block = block;

    // A root block takes the document's values for the stamps it does not state; the
    // blocks a store writes state them all, and take the short way.
    if (parentBlock.IsNull() &&
        (stamps.creationDate.IsEmpty() || stamps.changeDate.IsEmpty() || stamps.creatorID.IsEmpty() ||
         stamps.changerID.IsEmpty() || stamps.ownerID.IsEmpty())) {
        StampRootBlock_(*block, stamps);
        return;
    }
    // A stamp that is missing here belongs to a child block and is not set, so the block keeps the
    // one it was created with.
    if (!stamps.creationDate.IsEmpty())
        block->SetCreationDate(ReadDateTime_(kBlock, kCreationDate, stamps.creationDate));
    if (!stamps.changeDate.IsEmpty())
        block->SetChangeDate(ReadDateTime_(kBlock, kChangeDate, stamps.changeDate));
    if (!stamps.creatorID.IsEmpty())
        block->SetCreatorID(KelmarUser::UserID(String(stamps.creatorID)));
    if (!stamps.changerID.IsEmpty())
        block->SetChangerID(KelmarUser::UserID(String(stamps.changerID)));
    if (!stamps.ownerID.IsEmpty())
        block->SetOwnerID(KelmarUser::UserID(String(stamps.ownerID)), false);
}

void XMLDocReaderImpl::StampRootBlock_(Block& block, const Private::XMLStamps& stamps)
{
    const DocumentAttributes& defaults = m_DocumentAttributes;
    if (!stamps.creationDate.IsEmpty())
        block.SetCreationDate(ReadDateTime_(kBlock, kCreationDate, stamps.creationDate));
    else
        block.SetCreationDate(defaults.creationDate);
    if (!stamps.changeDate.IsEmpty())
        block.SetChangeDate(ReadDateTime_(kBlock, kChangeDate, stamps.changeDate));
    else
        block.SetChangeDate(defaults.changeDate);
    if (!stamps.creatorID.IsEmpty())
        block.SetCreatorID(KelmarUser::UserID(String(stamps.creatorID)));
    else
        block.SetCreatorID(defaults.creatorID);
    if (!stamps.changerID.IsEmpty())
        block.SetChangerID(KelmarUser::UserID(String(stamps.changerID)));
    else
        block.SetChangerID(defaults.changerID);
    // The owner comes last because it may fall back on the creator set above. With no owner or
    // creator stated for the document and a CreatorID of "A" on the block, the owner becomes "A".
    if (!stamps.ownerID.IsEmpty())
        block.SetOwnerID(KelmarUser::UserID(String(stamps.ownerID)), false);
    else
        block.SetOwnerID(defaults.ownerID.Get().IsEmpty() ? block.GetCreatorID() : defaults.ownerID, false);
}

Holdwell::CoPtrC<KelmarDef::IBlockDef> XMLDocReaderImpl::FindBlockDefOf_(bool root, const Document& document,
                                                                         const XMLView& type)
{
    const bool keep = TypeText::Fits(type);
    // Part of the match, since the same type can mean different definitions in different
    // documents. Root blocks have none, which is why the root flag is compared as well.
    const KelmarDef::IDocumentDef* documentDef = root ? nullptr : document.GetDocumentDef_();
    if (keep) {
        for (const FoundBlockDef& found : m_FoundBlockDefs) {
            if (found.root == root && found.documentDef.Get() == documentDef && found.type.Is(type))
                return found.blockDef;
        }
    }
    // Root types are looked up as they stand, child types below the document's definition: type
    // "Line" in a document defined as "Order" is searched as "Order.Line".
    const String id = root ? String(type) : document.GetDocumentDefID() + u"." + String(type);
    Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef;
    // The error throws, so a type that is not defined never gets into the kept entries.
    if (!FindBlockDef(id, blockDef))
        ErrInvalidBlockDef(id);
    if (keep) {
        FoundBlockDef& kept = m_FoundBlockDefs[m_nNextFoundBlockDef];
        m_nNextFoundBlockDef = (m_nNextFoundBlockDef + 1) % m_FoundBlockDefs.size();
        // The entry holds the definition, so the address it is compared by cannot pass to another
        // definition while the entry lives.
        kept.documentDef = Holdwell::CoPtrC<KelmarDef::IDocumentDef>(documentDef, true);
        kept.root = root;
        kept.type.Keep(type);
        kept.blockDef = blockDef;
    }
    return blockDef;
}

void XMLDocReaderImpl::EndBlock_()
{
    if (m_Stack.empty())
        Markwell::ErrElementNotOpen(kBlock);
    // Copied before the pop, which destroys the token holding it.
    const BlockPtr block = m_Stack.back().block;
    // Must come before the question for the key field: the pending run may contain it, and a
    // second key would be generated otherwise.
    FileReadFields_();
    Pop_(kBlock);
    // Only a document of a session can make keys; a plain document's would be empty.
    if (!block.IsNull() && block->GetKeyField().IsNull() && Persistent_(block->GetDocument())) {
        GiveUpRecording_();
        block->GenerateKey();
    }
}

// ---- fields and ownership history --------------------------------------------------------

void XMLDocReaderImpl::StartField_(const Private::XMLAttributeList& attributes)
{
    Push_(kField);
    const Token* parent = Parent_();
    if (!parent)
        Markwell::ErrInvalidRootElement(kField);
    // The tokens of the stack hold the blocks while the field is read.
    Block* block = nullptr;
    FieldPtr parentField;
    if (Same(parent->name, kBlock)) {
        block = parent->block.Get();
    } else if (Same(parent->name, kField)) {
        // Null when the parent field was skipped for want of a definition.
        parentField = parent->field;
        // The nearest enclosing block holds the field, also when its parent field
        // was skipped.
        for (std::size_t i = m_Stack.size() - 2; i-- > 0 && !block;) {
            if (Same(m_Stack[i].name, kBlock))
                block = m_Stack[i].block.Get();
        }
    } else {
        Markwell::ErrParentElementExpected(kField, kBlock, kField);
    }
    if (!block)
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);

    const Private::XMLFieldAttributes read(attributes);
    const XMLView& type = read.type;

    FieldPtr field;
    // Below a skipped parent this is null, and the field is looked up in the block's segment as if
    // it had no parent.
    if (!parentField.IsNull()) {
        // The parent may itself be part of the pending run, so it is filed before its children are
        // searched.
        FileReadFields_();
        KelmarDef::FieldDefPtrC childDef;
        // On return the token stays without a field, which is how the children learn that their
        // parent was skipped.
        if (parentField->GetFieldDef().IsNull() ||
            !parentField->GetFieldDef()->FindChildFieldDef(type, childDef)) {
            WarnFieldDefNotFoundInFieldDef(parentField->GetTagID(), String(type));
            return;
        }
        // Repetitions of a member stay repetitions.
        if (childDef->IsRepeated() || !parentField->FindChildField(type, field, false))
            field = parentField->CreateChildField(childDef, String());
    } else {
        // The shared definitions are asked in place and their counts left alone.
        auto* editable = const_cast<KelmarDef::ISegment*>(block->GetSegment_());
        KelmarDef::FieldDefPtr fieldDef; // a definition the reader keeps no entry for
        Block::ReadFieldFacts* facts = nullptr;
        const KelmarDef::FieldDef* found =
            editable ? FindRootFieldDef_(*editable, type, fieldDef, facts) : nullptr;
        // True only while this very reader has locked the document's broadcasts; the two short
        // ways below depend on it.
        const bool held = m_pLockedDocument.Get() == block->GetDocument_();
        // The quickest way, for a field with a known definition and a value that the block is
        // willing to take unfiled. An empty value or a document not locked here goes the longer
        // way.
        if (found && held && !read.value.IsEmpty() && block->TakesReadField_(*found)) {
            // Behind every field of the block: none of its definition is there to take
            // the value instead.
            if (m_pUnfiledBlock != block)
                FileReadFields_();
            // Noted before the append, so that a failure in it still gets the run filed by the
            // handler in Start_.
            m_pUnfiledBlock = block;
            FieldPtr& taken = m_Stack.back().field;
            taken = block->AppendReadField_(*found, String(read.value), facts);
            // The value went in with the append, so only the link is left to apply.
            read.ApplyLinkTo(taken);
            return;
        }
        // The ways below search the block for an existing field, and would miss one that is still
        // unfiled.
        FileReadFields_();
        if (found) {
            // A repeated field is created anew each time. One that is not repeated is created if
            // missing; otherwise the existing field receives the value at the end of this method.
            if (found->IsRepeated() || !block->FindChildField(type, field, false)) {
                if (held) {
                    // Held by this reader, the document's reports of the value are dropped.
                    field = block->CreateReadChildField_(*found, String(read.value));
                    // The token takes the new field over: no count of its own.
                    FieldPtr& kept = m_Stack.back().field;
                    kept = std::move(field);
                    read.ApplyLinkTo(kept);
                    return;
                }
                // Created empty: ApplyTo sets the value below.
                field = block->CreateChildField(found->Self(), String());
            }
        } else if (editable && editable->FindFieldDef(type, fieldDef) && fieldDef->GetParent_()) {
            // A member written without its group gets a group of its own.
            const FieldPtr group = block->CreateChildField(fieldDef->GetParent_()->Self(), String());
            // If creating the group has already made the member, that one takes the value instead
            // of a second one.
            if (fieldDef->IsRepeated() || !group->FindChildField(type, field, false))
                field = group->CreateChildField(KelmarDef::FieldDefPtrC(fieldDef), String());
        } else {
            WarnFieldDefNotFoundInSegment(block->GetSegmentID(), String(type));
            return;
        }
    }
    m_Stack.back().field = field;
    read.ApplyTo(field);
}

const KelmarDef::FieldDef* XMLDocReaderImpl::FindRootFieldDef_(KelmarDef::ISegment& segment,
                                                               const XMLView& type,
                                                               KelmarDef::FieldDefPtr& holder,
                                                               Block::ReadFieldFacts*& facts)
{
    // Stays null for a type that does not fit into an entry, so the caller must be ready for a
    // definition without facts.
    facts = nullptr;
    // The block read holds its segment, and the segment the definition.
    if (!TypeText::Fits(type))
        return KelmarDef::FindRootFieldDefInPlace(segment, type, holder);
    for (FoundFieldDef& found : m_FoundFieldDefs) {
        // Comparing addresses is enough, because each segment with an entry is held in
        // m_FoundSegments and its address cannot be used again meanwhile.
        if (found.segment == &segment && found.type.Is(type)) {
            facts = &found.facts;
            return found.fieldDef;
        }
    }
    KelmarDef::FieldDefPtr counted;
    const KelmarDef::FieldDef* fieldDef = KelmarDef::FindRootFieldDefInPlace(segment, type, counted);
    // A failed search is not kept; the next field of this type searches again.
    if (!fieldDef)
        return nullptr;
    // Each segment is held once, however many of its fields have entries. It is taken before the
    // entry is written, so no entry points to a segment that is not held.
    const bool held = std::any_of(m_FoundSegments.begin(), m_FoundSegments.end(),
                                  [&](const auto& kept) { return kept.Get() == &segment; });
    if (!held)
        m_FoundSegments.emplace_back(&segment, true);
    FoundFieldDef& kept = m_FoundFieldDefs[m_nNextFoundFieldDef];
    m_nNextFoundFieldDef = (m_nNextFoundFieldDef + 1) % m_FoundFieldDefs.size();
    kept.segment = &segment;
    kept.type.Keep(type);
    kept.fieldDef = fieldDef;
    kept.holder = std::move(counted);
    // Facts gathered for the entry's former definition must not pass to the new one. The pointer
    // handed out stays good until this place is used again, so the caller uses it at once.
    kept.facts = Block::ReadFieldFacts();
    facts = &kept.facts;
    return fieldDef;
}

void XMLDocReaderImpl::StartOwnerHistoryItem_(const Private::XMLAttributeList& attributes)
{
    Push_(kOwnerHistoryItem);
    CheckParent_(kOwnerHistoryItem, {kOwnerHistory});
    // The block stands two below the item, with the history between them: in a stack of 4 that is
    // number 1.
    const BlockPtr block = m_Stack.size() >= 3 ? m_Stack[m_Stack.size() - 3].block : BlockPtr();
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    XMLView owner, start, end;
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        if (Same(name, kOwnerID))
            owner = value;
        else if (Same(name, kStart))
            start = value;
        else if (Same(name, kEnd))
            end = value;
    });
    // A missing start or end is passed as the default date, without a warning.
    block->AddOwnershipHistoryItem(KelmarUser::UserID(String(owner)),
                                   ReadDateTime_(kOwnerHistoryItem, kStart, start),
                                   ReadDateTime_(kOwnerHistoryItem, kEnd, end));
}

// ---- index data --------------------------------------------------------------------------

DocumentPtr XMLDocReaderImpl::IndexDocument_() const
{
    // The parent is a block, the document, or a list whose parent is the document.
    const Token* parent = Parent_();
    DocumentPtr document;
    if (!parent->block.IsNull())
        document = parent->block->GetDocument();
    else if (!parent->document.IsNull())
        document = parent->document;
    else if (m_Stack.size() >= 3)
        document = m_Stack[m_Stack.size() - 3].document;
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    return document;
}

void XMLDocReaderImpl::StartIndexTerm_(const Private::XMLAttributeList& attributes)
{
    Push_(kIndexTerm);
    CheckParent_(kIndexTerm, {kPersistentIndexTerms, kDocument, kBlock});
    XMLView value, display, docKey, location, indexDefID;
    // What holds for a term that does not state it: adjacency 0, active and automatic. A
    // Permission other than 1 makes it inactive.
    int adjacency = 0;
    bool active = true;
    bool manual = false;
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& text) {
        if (Same(name, kValue))
            value = text;
        else if (Same(name, kDisplay))
            display = text;
        else if (Same(name, kDocKey))
            docKey = text;
        else if (Same(name, kLocation))
            location = text;
        else if (Same(name, kIndexDefID))
            indexDefID = text;
        else if (Same(name, kOffset))
            adjacency = 0;
        else if (Same(name, kAdjacency))
            adjacency = ReadXMLInteger(text);
        else if (Same(name, kPermission))
            active = ReadXMLInteger(text) == 1;
        else if (Same(name, kManual))
            manual = ReadXMLBoolean(text, manual) && manual;
        else
            Markwell::ErrUnrecognizedAttribute(kIndexTerm, name);
    });
    // Done after the loop, since the attributes may come in any order.
    if (display.IsEmpty())
        display = value;
    // The index definition and the document key are required, and an empty one counts as missing;
    // a term without a value is let through.
    if (indexDefID.IsEmpty())
        Markwell::ErrAttributeMissing(kIndexTerm, kIndexDefID);
    if (docKey.IsEmpty())
        Markwell::ErrAttributeMissing(kIndexTerm, kDocKey);
    Holdwell::CoPtr<IIndexTermProperties> holder;
    // A bare pointer into the object that the holder keeps alive; it is used for setting only.
    IndexTermProperties* properties = IndexTermProperties::Create(holder);
    properties->SetActive(active ? itaActive : itaInactive);
    properties->SetDocKey(KelmarDef::DocKey(docKey));
    properties->SetDisplayLabel(String(display));
    properties->SetIndexDefID(String(indexDefID));
    properties->SetKind(manual ? itkManual : itkAutomatic);
    properties->SetTermAdjacency(adjacency);
    properties->SetTermLocation(String(location));
    properties->SetTermValue(String(value));
    IndexDocument_()->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(holder));
}

void XMLDocReaderImpl::StartWord_(const XMLView& name, const XMLView& list,
                                  const Private::XMLAttributeList& attributes)
{
    // Serves positive words and stop words alike; the name decides which list of the document the
    // word goes to.
    Push_(name);
    const Token* parent = Parent_();
    if (!parent)
        Markwell::ErrInvalidRootElement(name);
    if (!Same(parent->name, list) && !Same(parent->name, kBlock)) {
        if (Same(name, kPositiveWord))
            Markwell::ErrParentElementExpected(name, list, kBlock);
        Markwell::ErrParentElementExpected(name, list);
    }
    XMLView value;
    // An IndexDefID is accepted and not used. Any other attribute besides the value is an error.
    ForEachXMLAttribute(attributes, [&](const XMLView& attribute, const XMLView& text) {
        if (Same(attribute, kValue))
            value = text;
        else if (!Same(attribute, kIndexDefID))
            Markwell::ErrUnrecognizedAttribute(name, attribute);
    });
    if (value.IsEmpty())
        Markwell::ErrAttributeMissing(name, kValue);
    const DocumentPtr document = IndexDocument_();
    if (Same(name, kPositiveWord))
        document->AddDynamicPositiveWord(String(value));
    else
        document->AddDynamicStopWord(String(value));
}

void XMLDocReaderImpl::StartSynonymSet_()
{
    Push_(kSynonymSet);
    CheckParent_(kSynonymSet, {kDocument});
    // A new set replaces any earlier one; its rings are made in the document's set.
    const DocumentPtr document = Parent_()->document;
    // The new set is made as thread-safe as the document it belongs to.
    document->SetDynamicSynonymSet(
        KelmarIdx::SynonymSetPtrC(new KelmarIdx::SynonymSet(document->IsThreadSafe())));
    // The token keeps the document and not the set, because the rings are created through the
    // document.
    m_Stack.back().synonymDocument = document;
}

void XMLDocReaderImpl::StartSynonymRing_(const Private::XMLAttributeList& attributes)
{
    Push_(kSynonymRing);
    CheckParent_(kSynonymRing, {kSynonymSet});
    const XMLView id = OnlyAttribute(attributes, kSynonymRing, kID);
    const DocumentPtr document = Parent_()->synonymDocument;
    if (document.IsNull())
        Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", kFile, __LINE__);
    // The words of the ring find it here, in the token of their parent.
    m_Stack.back().synonymRing = document->CreateSynonymRing(String(id));
}

void XMLDocReaderImpl::StartSynonymWord_(const Private::XMLAttributeList& attributes)
{
    Push_(kSynonymWord);
    CheckParent_(kSynonymWord, {kSynonymRing});
    const XMLView value = OnlyAttribute(attributes, kSynonymWord, kValue);
    const KelmarIdx::SynonymRingPtr ring = Parent_()->synonymRing;
    if (ring.IsNull())
        Faulter::ThrowAssertException("!pSynonymRing.IsEmpty()", kFile, __LINE__);
    KelmarIdx::SynonymWordPtrC found;
    // A word the ring already has is passed over: "car", "auto", "car" leaves two words.
    if (!ring->Find(value, found))
        ring->AddSynonym(value);
}

} // namespace KelmarDoc
