// Term hits and document hits.
#include <KelmarIdx_Hits.h>

#include <Holdwell_BlockBatch.h>
#include <Holdwell_ComObj.h>
#include <Textura_Compare.h>
#include <ZEPT_Value.h>
#include <markwell_xmloutput.h>
#include <markwell_xmlwritestream.h>

#include <cstddef>
#include <iterator>
#include <span>
#include <utility>

namespace KelmarIdx {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

// Implements term hits and document hits as reference-counted interface objects, together with the
// factories that fill them and a matcher that picks reliable items. A shared template holds the
// common fields and comparisons; the two classes derived from it add their own XML form, debug
// text and interface answers. The factories write the fields directly and hand out smart pointers.
// Document hits can also be made in bulk, where their memory comes from a batch and their strings
// are moved in. The matcher works through the reliability interface, which term hits answer and
// document hits do not.
constexpr std::uint32_t kIgnoreCaseStringSort = 0x1001;

int CompareLabels(std::uint32_t locale, const StringW& label, const Textura::LightStringT<char16_t>& text)
{
    return Textura::StrCompareEx(locale, kIgnoreCaseStringSort, label.c_str(), label.Length(), text.c_str(),
                                 text.Length());
}

// Unlike labels, keys are compared with no locale and no flags, and CompareDocKey accordingly
// takes no locale from its caller.
int CompareKeys(const StringW& key, const Textura::LightStringT<char16_t>& text)
{
    return Textura::StrCompare(key.c_str(), key.Length(), text.c_str(), text.Length());
}

// The text in the ANSI code page between single quotes.
StringA Quoted(const StringW& text)
{
    // Characters the code page lacks do not survive the conversion, so this serves the debug texts
    // only; the XML writers pass the UTF-16 strings themselves.
    return StringA(text).SQuote();
}

// What both kinds of hit hold, read, set and compare: the document's ID, key and
// type, the block's key, the display label and the term path.
template <class Interface, class HitPtrC>
class HitT : public Holdwell::UnknownImplBase, public Interface, public Streams::ITextDebugStreamable
{
public:
    int CompareDisplayLabel(std::uint32_t locale, const Textura::LightStringT<char16_t>& text) const override
    {
        return CompareLabels(locale, m_DisplayLabel, text);
    }
    int CompareDisplayLabel(std::uint32_t locale, const HitPtrC& other) const override
    {
        // The other hit is read through its interface, not its fields, so it may be of another
        // implementation; it must not be null.
        const StringW label = other->GetDisplayLabel();
        return CompareLabels(locale, m_DisplayLabel, label);
    }
    int CompareDocKey(const Textura::LightStringT<char16_t>& text) const override
    {
        return CompareKeys(m_DocKey, text);
    }
    int CompareDocKey(const HitPtrC& other) const override
    {
        const StringW key = other->GetDocKey();
        return CompareKeys(m_DocKey, key);
    }
    StringW GetBlockKey() const override { return m_BlockKey; }
    StringW GetDisplayLabel() const override { return m_DisplayLabel; }
    int GetDocInfoID() const override { return m_DocInfoID; }
    StringW GetDocKey() const override { return m_DocKey; }
    StringW GetDocTypeDescr() const override { return m_DocTypeDescr; }
    StringW GetTermPath() const override { return m_TermPath; }
    void SetBlockKey(const StringW& value) override { m_BlockKey = value; }
    void SetDisplayLabel(const StringW& value) override { m_DisplayLabel = value; }
    void SetDocInfoID(int value) override { m_DocInfoID = value; }
    void SetDocKey(const StringW& value) override { m_DocKey = value; }
    void SetDocTypeDescr(const StringW& value) override { m_DocTypeDescr = value; }
    void SetTermPath(const StringW& value) override { m_TermPath = value; }

    // Public because the factories below fill the fields directly instead of going through the
    // virtual setters. A hit made without values has ID 0 and empty texts.
    int m_DocInfoID = 0;
    StringW m_DocKey;
    StringW m_BlockKey;
    StringW m_DocTypeDescr;
    StringW m_DisplayLabel;
    StringW m_TermPath;
};

// A term hit adds the block and zone IDs, the term adjacency and the reliability flag. The flag is
// set through the hit's own interface but read through IReliableIndexItem, which a holder of an
// ITermHit reaches by an interface query.
class TermHit : public HitT<ITermHit, TermHitPtrC>, public IReliableIndexItem
{
public:
    int GetBlockInfoID() const override { return m_BlockInfoID; }
    int GetZoneID() const override { return m_ZoneID; }
    int GetTermAdjacency() const override { return m_TermAdjacency; }
    void SetBlockInfoID(int value) override { m_BlockInfoID = value; }
    void SetReliable(bool value) override { m_Reliable = value; }
    void SetTermAdjacency(int value) override { m_TermAdjacency = value; }
    void SetZoneID(int value) override { m_ZoneID = value; }

    void WriteToXML(Markwell::XMLWriteStream& stream) const override
    {
        stream.BeginWriteElement(u"TermHit");
        stream.WriteAttribute(u"DocInfoID", m_DocInfoID);
        stream.WriteAttribute(u"BlockInfoID", m_BlockInfoID);
        stream.WriteAttribute(u"ZoneID", m_ZoneID);
        stream.WriteAttribute(u"TermAdjacency", m_TermAdjacency);
        stream.WriteAttribute(u"DocKey", m_DocKey);
        stream.WriteAttribute(u"BlockKey", m_BlockKey);
        stream.WriteAttribute(u"DocTypeDescr", m_DocTypeDescr);
        stream.WriteAttribute(u"DisplayLabel", m_DisplayLabel);
        stream.WriteAttribute(u"TermPath", m_TermPath);
        // Written only for an unreliable hit, so a missing attribute means reliable. The other
        // attributes are written even when empty, TermPath included, unlike in a document hit.
        if (!m_Reliable)
            stream.WriteAttribute(u"Reliable", u"false");
        stream.EndWriteElement(u"TermHit");
    }

    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override
    {
        StringA text = StringA("TermHit(DocKey=") + Quoted(m_DocKey) + ", BlockKey=" + Quoted(m_BlockKey) +
                       ", TermPath=" + Quoted(m_TermPath) + ", TermAdjacency=";
        // The adjacency is shown even when it is 0, whereas the document type appears only when it
        // has a text.
        StringA number;
        number.FromInt(m_TermAdjacency);
        text += number;
        if (!m_DocTypeDescr.IsEmpty())
            text += StringA(", DocTypeDescr=") + Quoted(m_DocTypeDescr);
        text += ")";
        stream->WriteString(text);
    }

    bool IsReliable() const override { return m_Reliable; }

    int m_BlockInfoID = 0;
    int m_ZoneID = 0;
    int m_TermAdjacency = 0;
    // A hit counts as reliable until told otherwise, also one from the factory without arguments.
    bool m_Reliable = true;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The first interface that matches ends the chain. For an unknown one the out pointer is
        // set to null before the error is returned, as COM requires.
        if (Holdwell::AnswerInterface<ITermHit>(iid, this, object) ||
            Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object) ||
            Holdwell::AnswerInterface<IReliableIndexItem>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A document hit's start tag, laid out once: an answer writes thousands of hits, and
// the names need no check each time.
const Markwell::XMLStartTagTemplate& DocumentHitStartTag()
{
    // Built at the first call and shared from then on; the language makes that initialisation
    // thread-safe. The place of a name in this list is the number WriteToXML gives with its value,
    // DocInfoID being 0 and TermPath 5, so a change of order here has to be made there too.
    static const Markwell::XMLStartTagTemplate tag(
        u"DocumentHit",
        {u"DocInfoID", u"DocKey", u"BlockKey", u"DocTypeDescr", u"DisplayLabel", u"TermPath"});
    return tag;
}

// A document hit has no fields beyond the shared ones and no reliability, so a query for
// IReliableIndexItem fails on it. Its own allocation operators let many hits be created cheaply.
class DocumentHit : public HitT<IDocumentHit, DocumentHitPtrC>
{
public:
    // Carved while a Holdwell::BlockBatch stands on the thread (CreateDocumentHits),
    // from the heap otherwise.
    static void* operator new(std::size_t size)
    {
        // The object created is the UnknownImplT around this class, so it is that type's alignment
        // that carved blocks have to meet, and `size` is that type's size.
        static_assert(alignof(Holdwell::UnknownImplT<DocumentHit>) <= Holdwell::Private::kCarveAlign);
        // A null answer means that nothing was carved, and the block then comes from the heap.
        if (void* block = Holdwell::CarveBatchBlock(size))
            return block;
        return ::operator new(size);
    }
    static void operator delete(void* block) noexcept
    {
        // A pointer does not show where its block came from, so the batch code is asked first and
        // only a block it does not claim goes back to the heap. The two operators belong together:
        // a carved block given to the global delete would be undefined behaviour.
        if (!Holdwell::ReleaseCarvedBlock(block))
            ::operator delete(block);
    }

    void WriteToXML(Markwell::XMLWriteStream& stream) const override
    {
        // The number's text is made in a local that stays, like the member strings, until the tag
        // has been written.
        const Markwell::XMLDecimal id(m_DocInfoID);
        const Markwell::XMLStartTagTemplate::Value values[] = {
            {0, id.Text()},      {1, m_DocKey},       {2, m_BlockKey},
            {3, m_DocTypeDescr}, {4, m_DisplayLabel}, {5, m_TermPath},
        };
        // An empty term path is left out by passing a span that is one shorter, five values
        // instead of six. This works only while TermPath is the last entry; the other values are
        // written even when empty.
        stream.WriteStartTag(
            DocumentHitStartTag(),
            std::span(values, m_TermPath.IsEmpty() ? std::size(values) - 1 : std::size(values)));
        stream.EndWriteElement(u"DocumentHit");
    }

    void dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const override
    {
        StringA text = StringA("DocumentHit(DocKey=") + Quoted(m_DocKey) + ", BlockKey=" + Quoted(m_BlockKey);
        if (!m_DocTypeDescr.IsEmpty())
            text += StringA(", DocTypeDescr=") + Quoted(m_DocTypeDescr);
        text += ")";
        stream->WriteString(text);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDocumentHit>(iid, this, object) ||
            Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The value starts as 0, false or an empty string and is then converted from the named property.
template <class T>
T Read(const Holdwell::CoPtrC<ZEPT::IProperties>& properties, const char16_t* name)
{
    T value{};
    ZEPT::Convert(value, ZEPT::GetProperty(properties, name));
    return value;
}

} // namespace

TermHitPtr CreateTermHit()
{
    return TermHitPtr(new Holdwell::UnknownImplT<TermHit>);
}

TermHitPtr CreateTermHit(int docInfoID, int blockInfoID, int zoneID, int termAdjacency, const StringW& docKey,
                         const StringW& blockKey, const StringW& docTypeDescr, const StringW& displayLabel,
                         const StringW& termPath, bool reliable)
{
    // The smart pointer takes the hit before any string is copied, so that a copy that throws does
    // not leak it.
    auto* hit = new Holdwell::UnknownImplT<TermHit>;
    const TermHitPtr result(hit);
    hit->m_DocInfoID = docInfoID;
    hit->m_BlockInfoID = blockInfoID;
    hit->m_ZoneID = zoneID;
    hit->m_TermAdjacency = termAdjacency;
    hit->m_DocKey = docKey;
    hit->m_BlockKey = blockKey;
    hit->m_DocTypeDescr = docTypeDescr;
    hit->m_DisplayLabel = displayLabel;
    hit->m_TermPath = termPath;
    hit->m_Reliable = reliable;
    return result;
}

TermHitPtr CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties> properties)
{
    // No property set gives a null hit, not an error.
    if (!properties)
        return TermHitPtr();
    // Read in this order: a set without "Reliable" fails on it first.
    const bool reliable = Read<bool>(properties, u"Reliable");
    const StringW termPath = Read<StringW>(properties, u"TermPath");
    const StringW displayLabel = Read<StringW>(properties, u"DisplayLabel");
    const StringW docTypeDescr = Read<StringW>(properties, u"DocTypeDescr");
    const StringW blockKey = Read<StringW>(properties, u"BlockKey");
    const StringW docKey = Read<StringW>(properties, u"DocKey");
    const int termAdjacency = Read<int>(properties, u"TermAdjacency");
    const int zoneID = Read<int>(properties, u"ZoneID");
    const int blockInfoID = Read<int>(properties, u"BlockInfoID");
    const int docInfoID = Read<int>(properties, u"DocInfoID");
    // The values were read into locals first because C++ leaves the order in which arguments are
    // evaluated open; reading them inside this call would lose the fixed order.
    return CreateTermHit(docInfoID, blockInfoID, zoneID, termAdjacency, docKey, blockKey, docTypeDescr,
                         displayLabel, termPath, reliable);
}

// The reverse of the factory that takes a property set: the ten names written here are the ten it
// reads, so a name changed in one must be changed in the other. A null hit gives a null set.
Holdwell::CoPtrC<ZEPT::IProperties> TermHitPropertiesAdapter(TermHitPtrC hit)
{
    if (!hit)
        return Holdwell::CoPtrC<ZEPT::IProperties>();
    // Reliability is not part of ITermHit, so it is fetched through a second interface. The hit
    // must answer IReliableIndexItem, as TermHit does, because the pointer is used below without a
    // test.
    const Holdwell::CoPtrC<IReliableIndexItem> reliable(hit);
    const ZEPT::IEditPropertiesPtr set = ZEPT::CreateEditProperties();
    set->SetProperty(u"DocInfoID", ZEPT::VariantValue(hit->GetDocInfoID()));
    set->SetProperty(u"BlockInfoID", ZEPT::VariantValue(hit->GetBlockInfoID()));
    set->SetProperty(u"ZoneID", ZEPT::VariantValue(hit->GetZoneID()));
    set->SetProperty(u"TermAdjacency", ZEPT::VariantValue(hit->GetTermAdjacency()));
    set->SetProperty(u"DocKey", ZEPT::VariantValue(hit->GetDocKey()));
    set->SetProperty(u"BlockKey", ZEPT::VariantValue(hit->GetBlockKey()));
    set->SetProperty(u"DocTypeDescr", ZEPT::VariantValue(hit->GetDocTypeDescr()));
    set->SetProperty(u"DisplayLabel", ZEPT::VariantValue(hit->GetDisplayLabel()));
    set->SetProperty(u"TermPath", ZEPT::VariantValue(hit->GetTermPath()));
    set->SetProperty(u"Reliable", ZEPT::VariantValue(reliable->IsReliable()));
    return Holdwell::CoPtrC<ZEPT::IProperties>(set);
}

// Comes from the heap unless the calling thread has a batch standing at that moment.
DocumentHitPtr CreateDocumentHit()
{
    return DocumentHitPtr(new Holdwell::UnknownImplT<DocumentHit>);
}

DocumentHitPtr CreateDocumentHit(int docInfoID, const StringW& docKey, const StringW& blockKey,
                                 const StringW& docTypeDescr, const StringW& displayLabel,
                                 const StringW& termPath)
{
    auto* hit = new Holdwell::UnknownImplT<DocumentHit>;
    const DocumentHitPtr result(hit);
    hit->m_DocInfoID = docInfoID;
    hit->m_DocKey = docKey;
    hit->m_BlockKey = blockKey;
    hit->m_DocTypeDescr = docTypeDescr;
    hit->m_DisplayLabel = displayLabel;
    hit->m_TermPath = termPath;
    return result;
}

// Fills hits[0] to hits[count - 1], so the array needs room for `count` pointers; a count of 0
// creates nothing. The strings are moved out of `values`, whose entries must not be relied on for
// their texts afterwards.
void CreateDocumentHits(DocumentHitValues* values, int count, DocumentHitPtr* hits)
{
    // Carved side by side in the blocks of a batch: a run of hits costs the heap next to
    // nothing, and they go with the chunk that holds them, on whichever thread.
    const Holdwell::BlockBatch batch;
    for (int i = 0; i < count; ++i) {
        // This goes through DocumentHit's operator new, which finds the batch by the thread and
        // not by an argument; the batch object therefore has to stay alive for the whole loop
        // although nothing here names it.
        auto* hit = new Holdwell::UnknownImplT<DocumentHit>;
        // Stored before the fields are filled, so the array owns each hit as soon as it exists.
        hits[i] = DocumentHitPtr(hit);
        DocumentHitValues& from = values[i];
        hit->m_DocInfoID = from.docInfoID;
        hit->m_DocKey = std::move(from.docKey);
        hit->m_BlockKey = std::move(from.blockKey);
        hit->m_DocTypeDescr = std::move(from.docTypeDescr);
        hit->m_DisplayLabel = std::move(from.displayLabel);
        hit->m_TermPath = std::move(from.termPath);
    }
}

// A matcher without state of its own that accepts an item when the item calls itself reliable. It
// inherits reference counting from one base and the match interface from the other.
class MatchReliableIndexItem : public Holdwell::UnknownImplBase, public vosk::_IMatch
{
public:
    // The one IUnknown of both bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    // Forwarded to the one counter in UnknownImplBase, so references taken through either base
    // keep the same object alive.
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    bool Match(Holdwell::CoPtrC<IUnknown> item) const override
    {
        // The item is asked for the interface and then used without a test, so it has to be one
        // that answers IReliableIndexItem: a term hit does, a document hit does not.
        const Holdwell::CoPtrC<IReliableIndexItem> reliable(item);
        return reliable->IsReliable();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The class answers for itself as well as for _IMatch, so a holder of the interface can
        // find out whether a matcher is this particular one.
        if (Holdwell::AnswerInterface<vosk::_IMatch>(iid, this, object) ||
            Holdwell::AnswerInterface<MatchReliableIndexItem>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Each call makes a new matcher, owned by the pointer returned.
Holdwell::CoPtr<vosk::_IMatch> CreateMatchReliableIndexItem()
{
    return Holdwell::CoPtr<vosk::_IMatch>(new Holdwell::UnknownImplT<MatchReliableIndexItem>);
}

} // namespace KelmarIdx
