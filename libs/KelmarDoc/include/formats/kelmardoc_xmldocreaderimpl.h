// The element handler of the document XML format (the format is described in
// kelmardoc_xmldocwriter.h): it keeps the stack of open elements, builds documents,
// blocks and fields from them and announces each finished document.
//
// XMLDocReader owns one; a reader of another format that carries documents inside
// its own XML embeds one:
//   1. create it bound to the embedding reader wrapper; set the session, the
//      definition set, the pool flag, SingleDocument and the events it needs;
//   2. pass it every start and end element of the embedded text, beginning with the
//      "kx:Document" start tag (StartElement and EndElement of the handler base);
//   3. while GetOpenedXMLElementsCount() is not 0 route end elements to it, and after
//      each read GetCompletionStatus(): 1 or 2 means the document is complete.
//
// While a document is built its two broadcasters are locked (what it would announce
// is dropped), its dirty state is locked, and a persistent document stays out of the
// document pool and does not stamp new blocks with the current time and user. Its
// end or a Reset releases all of it; only one document is built at a time. A block
// takes the fields that arrive in the order of their definitions as a run that it
// files at its end (Block::TakesReadField_); whatever else comes files the run first.
//
// Namespace declarations ("xmlns", "xmlns:p") are passed over before an element's
// attributes are read: they are never unknown or unrecognised attributes.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_session.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdx_Synonyms.h>
#include <KelmarUser_IDs.h>
#include <ZEPT_Properties.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Closures.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace KelmarDoc {

class PersistentDocument;

namespace Private {
struct XMLAttribute;
struct XMLAttributeList;
struct XMLStamps;
class XMLRecording;
} // namespace Private

class XMLDocReaderImpl : public Markwell::XMLReaderImplBase
{
public:
    using String = Textura::StringT<char16_t>;
    using XMLView = Markwell::XMLView;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;

    // Errors and warnings go to `reader`; the documents made without a session are
    // thread-safe exactly when it is.
    explicit XMLDocReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLDocReaderImpl() override;

    // The first place of definition look-ups; the storage definition set is the second.
    // The definitions found for the types the documents read repeat are kept from
    // document to document while the set is the same one: a set that another replaces
    // takes its answers along, and definitions changed in place while the reader holds
    // the set are not looked up again.
    void SetDefinitionSet(const DefinitionSetPtrC& definitions);
    void SetSession(const Holdwell::AutoPtr<Session>& session) { m_pSession = session; }
    Holdwell::AutoPtr<Session> GetSession() { return m_pSession; }
    Holdwell::AutoPtrC<Session> GetSession() const { return m_pSession; }
    // A persistent target brings its session along.
    void SetTargetDocument(const DocumentPtr& document);
    DocumentPtr GetTargetDocument() { return m_pTargetDocument; }
    DocumentPtrC GetTargetDocument() const { return m_pTargetDocument; }
    // Whether read documents replace and enter the session's document pool (on).
    void SetWorkWithPoolAllowed(bool allowed) { m_bWorkWithPoolAllowed = allowed; }
    int GetOpenedXMLElementsCount() const { return static_cast<int>(m_Stack.size()); }

    // Empties the stacks, releasing every lock of an open document.
    void Reset() override;

    // Builds the first document of a recorded text as its parse would have, and
    // answers true, or answers false with nothing built and nothing announced when the
    // record holds something whose report would need the parse at its place (a
    // warning, an error, a key to generate, attributes for OnUnknownAttributes) or no
    // complete document: the caller then parses the text itself. OnStartDocument
    // fires either way; the changes of a document let go of are dropped, not sent.
    // The document may be read from a stretch of the record, events `first` up to
    // `last` (not included), as an embedding reader would pass them on.
    bool BuildFromRecording(Private::XMLRecording& recording, std::size_t first = 0,
                            std::size_t last = SIZE_MAX);

    bool FindBlockDef(const String& id, Holdwell::CoPtrC<KelmarDef::IBlockDef>& out) const;
    bool FindTag(const String& id, Holdwell::CoPtrC<KelmarDef::ITag>& out) const;
    // The session's storage definition set, else one made here; kept once found.
    DefinitionSetPtrC getStorageDef() const;

    void LockDocumentBroadcasts(const DocumentPtr& document);
    void UnlockDocumentBroadcasts();
    void EmptyDocumentPersistentAttributes();

    virtual void DoGotDocument(const DocumentPtr& document);
    void DoGotInvalidDocument(const DocumentPtr& document);
    void DoStartDocument_(const DocumentPtr& document);

    void DoCharacters(const XMLView&) override {}
    void DoEndDocument() override {}
    void DoStartDocument() override {}
    // Every element arrives here: no handler is registered.
    void DoStartElement(const XMLView& uri, const XMLView& localName, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName) override;

    [[noreturn]] void ErrBlockMustHaveKeyField(const String& blockType, const String& keyTag) const;
    [[noreturn]] void ErrDocumentMustHaveKeyField(const String& keyTag) const;
    [[noreturn]] void ErrDocumentMustHaveRootBlock() const;
    [[noreturn]] void ErrInvalidBlockDef(const String& id) const;
    // Expected level 0 names the root block.
    [[noreturn]] void ErrInvalidBlockDefLevel(const String& id, int level, int expectedLevel) const;
    [[noreturn]] void ErrInvalidTag(const String& id) const;
    void WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID);
    void WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID);

    // End the parse after the first document.
    bool SingleDocument = false;
    vosk::ClosureT<void(XMLDocReaderImpl*, const DocumentPtr&)> OnGotDocument;
    vosk::ClosureT<void(XMLDocReaderImpl*, const DocumentPtr&)> OnGotInvalidDocument;
    vosk::ClosureT<void(XMLDocReaderImpl*, const DocumentPtr&)> OnStartDocument;
    // Once per document element that carries attributes outside the format: the
    // element's name, all its attributes and the unknown ones by name.
    vosk::ClosureT<void(XMLDocReaderImpl*, const XMLView&, const Markwell::XMLAttributesPtr&,
                        const ZEPT::IPropertiesPtrC&)>
        OnUnknownAttributes;

private:
    // One open element and what was built for it (a skipped field holds none). The
    // name is one of the format's constant names, or the copy in `keep` of a name
    // outside the format.
    struct Token
    {
        XMLView name;
        String keep;
        DocumentPtr document;
        BlockPtr block;
        FieldPtr field;
        DocumentPtr synonymDocument; // of a "kx:SynonymSet": whose set its rings join
        KelmarIdx::SynonymRingPtr synonymRing;
    };
    // The outermost element of a skipped subtree and the stack depth of its token.
    struct Ignored
    {
        String name;
        std::size_t depth;
    };
    // A short text kept in place, for an answer the reader takes again when it meets
    // the same text; a longer one does not fit and is never kept.
    template <int Room>
    struct KeptText
    {
        static bool Fits(const XMLView& text) { return text.Length() <= Room; }
        bool Is(const XMLView& text) const
        {
            return length == text.Length() &&
                   std::memcmp(chars.data(), text.c_str(),
                               static_cast<std::size_t>(length) * sizeof(char16_t)) == 0;
        }
        void Keep(const XMLView& text)
        {
            length = text.Length();
            std::memcpy(chars.data(), text.c_str(), static_cast<std::size_t>(length) * sizeof(char16_t));
        }

        int length = -1; // none kept
        std::array<char16_t, Room> chars;
    };
    // A root field definition a segment answered for a type, and what it answered the
    // fields read of it: the fields of a block mostly repeat a few types. The entries
    // take no counts: the definitions are shared by every thread that reads, and a
    // count per field read made their counters the busiest memory of a load. The
    // reader holds each segment once (m_FoundSegments), so that no other one takes its
    // place meanwhile, and the segment holds the definition; the entries are forgotten
    // at each document's start, so that a definition edited away between two reads is
    // never answered.
    using TypeText = KeptText<24>;
    struct FoundFieldDef
    {
        const KelmarDef::ISegment* segment = nullptr; // none: an empty entry
        TypeText type;
        const KelmarDef::FieldDef* fieldDef = nullptr;
        KelmarDef::FieldDefPtr holder; // the count of a segment of another kind than the model's
        Block::ReadFieldFacts facts;
    };
    // The definition found for a block type, of a root or of a block below the root of
    // a document definition (held, as the segment above): the blocks of the documents
    // read mostly repeat a few types.
    struct FoundBlockDef
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef; // a root's: none
        bool root = false;
        TypeText type; // none kept: an empty entry
        Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef;
    };
    // A date-time read from a text in the user's locale of then: the blocks of a
    // document mostly repeat the stamps of the first, and documents stored one after
    // the other share theirs. A text that did not read is not kept.
    using DateText = KeptText<32>;
    struct ReadDate
    {
        DateText text;
        LCID locale = 0;
        Chronel::DateTime value;
    };
    struct DocumentAttributes
    {
        Chronel::DateTime creationDate;
        Chronel::DateTime changeDate;
        KelmarUser::UserID creatorID;
        KelmarUser::UserID changerID;
        KelmarUser::UserID ownerID;
    };

    // The elements of the format are told apart by name here, not through the handler
    // registry: by the element's number in the format's table (0 for any other name).
    static int ElementOf(const XMLView& qName);
    void Start_(int element, const XMLView& qName, const Private::XMLAttributeList& attributes);
    void StartElement_(int element, const XMLView& qName, const Private::XMLAttributeList& attributes);
    void End_(int element, const XMLView& qName);
    // An element that holds others and states nothing itself.
    void StartStructure_(const XMLView& name, std::initializer_list<XMLView> parents);
    // Unknown elements: the outermost one of a subtree is warned about once.
    void StartOther_(const XMLView& qName);
    // `name` is a constant of the format, which outlives the token.
    Token& Push_(const XMLView& name);
    // For an element outside the format, whose name the parser's text holds only for
    // the moment.
    Token& PushCopy_(const XMLView& name);
    void Pop_(const XMLView& name);
    // Refuses the root position and any parent not listed.
    void CheckParent_(const XMLView& name, std::initializer_list<XMLView> parents) const;
    const Token* Parent_() const;
    Chronel::DateTime ReadDateTime_(const XMLView& element, const XMLView& attribute, const XMLView& text);
    [[gnu::cold]] [[gnu::noinline]] void
    WarnDateTimeNotReadable_(const XMLView& element, const XMLView& attribute, const XMLView& text);

    void StartDocumentSet_();
    void EndDocumentSet_();
    void StartDocument_(const Private::XMLAttributeList& attributes);
    // The rare parts of a document start, kept out of the path every document takes:
    // a pooled target leaving the pool, and the handler of unknown attributes.
    [[gnu::cold]] [[gnu::noinline]] void RemovePooledTarget_(PersistentDocument& target);
    [[gnu::cold]] [[gnu::noinline]] void
    ReportUnknownDocumentAttributes_(const ZEPT::IEditPropertiesPtr& unknown);
    void EndDocument_();
    void StartBlock_(const Private::XMLAttributeList& attributes);
    // The dates and users of a root block that leaves one of them out, which takes the
    // document's for it; out of line, as the root blocks a store writes state them all.
    [[gnu::noinline]] void StampRootBlock_(Block& block, const Private::XMLStamps& stamps);
    void EndBlock_();
    void StartField_(const Private::XMLAttributeList& attributes);
    void StartOwnerHistoryItem_(const Private::XMLAttributeList& attributes);
    // The document an index term or a word belongs to, from its parent.
    DocumentPtr IndexDocument_() const;
    void StartIndexTerm_(const Private::XMLAttributeList& attributes);
    void StartWord_(const XMLView& name, const XMLView& list, const Private::XMLAttributeList& attributes);
    void StartSynonymSet_();
    void StartSynonymRing_(const Private::XMLAttributeList& attributes);
    void StartSynonymWord_(const Private::XMLAttributeList& attributes);
    // Gives back what a document start took; `allowPool` lets a persistent document
    // enter the pool again.
    void ReleaseDocument_(const DocumentPtr& document, bool allowPool);
    void UpdatePool_(const DocumentPtr& document);
    // The document as a persistent one, or none; the target's answer is kept from when
    // it was set, for the several times every document read asks.
    PersistentDocument* Persistent_(const DocumentPtr& document) const;
    // The segment's root field definition of the type (ISegment::FindRootFieldDef), or
    // null, asked once for each of the few types the documents read repeat. It is lent:
    // the reader's entry for the type holds it until the next look-up, and `holder`
    // one of a type too long to keep. `facts` are the entry's (null without one).
    void ForgetFoundFieldDefs_();
    const KelmarDef::FieldDef* FindRootFieldDef_(KelmarDef::ISegment& segment, const XMLView& type,
                                                 KelmarDef::FieldDefPtr& holder,
                                                 Block::ReadFieldFacts*& facts);
    // The definition of a block of the type, the document's root or one below it
    // (found by the document definition's id and the type), asked once for each type
    // the document being read repeats; an unknown type is refused.
    Holdwell::CoPtrC<KelmarDef::IBlockDef> FindBlockDefOf_(bool root, const Document& document,
                                                           const XMLView& type);
    // Raised while building from a recording where the parse must be there.
    void GiveUpRecording_() const;
    // Files the run of fields the block being filled took unfiled (Block::TakesReadField_):
    // before anything but the next field of the run reaches the document, when the
    // block ends, and when the reader is reset.
    void FileReadFields_();

    std::vector<Token> m_Stack;
    // The attributes of the start element being read from the parser, as a list and as
    // the parser's own (only while its start event runs).
    std::vector<Private::XMLAttribute> m_LiveAttributes;
    Markwell::XMLAttributesPtr m_pLiveAttributes;
    std::vector<Ignored> m_Ignored;
    DefinitionSetPtrC m_pDefinitionSet;
    mutable DefinitionSetPtrC m_pStorageDefinitionSet;
    Holdwell::AutoPtr<Session> m_pSession;
    DocumentPtr m_pTargetDocument;
    PersistentDocument* m_pPersistentTarget = nullptr; // the target as a persistent document
    DocumentPtr m_pLockedDocument;
    Block* m_pUnfiledBlock = nullptr; // held by its token while it has a run to file
    bool m_bWorkWithPoolAllowed = true;
    bool m_bThreadSafe = false;
    // Building from a recording: whatever would be reported gives the building up.
    bool m_bFromRecording = false;
    DocumentAttributes m_DocumentAttributes;
    // Forgotten with the definition set.
    std::vector<Holdwell::CoPtrC<KelmarDef::ISegment>> m_FoundSegments;
    std::array<FoundFieldDef, 8> m_FoundFieldDefs;
    std::size_t m_nNextFoundFieldDef = 0;
    std::array<FoundBlockDef, 4> m_FoundBlockDefs;
    std::size_t m_nNextFoundBlockDef = 0;
    // Kept from document to document: a text reads as the same date-time for as long
    // as the user's locale is the same.
    std::array<ReadDate, 2> m_ReadDates;
    std::size_t m_nNextReadDate = 0;
};

} // namespace KelmarDoc
