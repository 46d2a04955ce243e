// A small index for the element tests: a definition set, its index definition "Main"
// and a language, and, once opened in a folder, the element lists "BlockInfos",
// "BlockInfosByID", "DocInfos", "DocInfosByID", "Zones", "ZonesByID", "Descriptors",
// "DescriptorsByID", "DescriptorsByDocInfoID" and "Sections" as real skip-list files
// there, with the DocPointers file. Members the elements do not reach answer empty.
#pragma once

#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdxStream_DescriptorCursors.h>
#include <KelmarIdxStream_Descriptors.h>
#include <KelmarIdxStream_DocPointerCursors.h>
#include <KelmarIdxStream_DocPointers.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexValue.h>
#include <KelmarIdxStream_Sections.h>
#include <KelmarIdxStream_Zones.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <kelmardoc_block.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_SkipListT.h>
#include <Streams_FileTypedStreams.h>
#include <ZEPT_Notifications.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace KelmarIdxStreamTest {

using String = Textura::StringT<char16_t>;

// The aliases differ in their traits, and the traits fix the element and its key. KeysByID keeps a
// binary key under an ID and serves block infos, doc infos and descriptors, while PathsByID keeps
// a text path under an ID and serves zones.
template <class T>
using List = Laddera::SkipListT<T>;
using BlockInfoList = List<KelmarIdxStream::BlockInfoSkipListTraits>;
using ZoneList = List<KelmarIdxStream::ZoneSkipListTraits>;
using KeysByID = List<KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>>;
using PathsByID = List<KelmarIdxStream::IDSkipListTraits<String>>;
using DescriptorList = List<KelmarIdxStream::DescriptorSkipListTraits>;
using DescriptorsByDocInfo = List<KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits>;
using SectionList = List<KelmarIdxStream::SectionSkipListTraits>;

// The text in the ANSI code page (this header stays free of the test helpers: the
// benchmarks take it too).
inline std::string Text(const String& s)
{
    // The length is handed on with the pointer, so a zero character inside the narrowed text does
    // not cut the result short.
    const Textura::StringT<char> narrow(s);
    return std::string(narrow.c_str(), static_cast<std::size_t>(narrow.Length()));
}

// The way back from Text, but without a length: the text ends at its first zero character, so
// "ab\0cd" would arrive as "ab".
inline String Wide(const std::string& text)
{
    return String(Textura::StringT<char>(text.c_str()));
}

// The lists exist between Open and CloseLists. Outside that span m_pLists is null, and of the
// members that read it IsEmpty and GetDocPointerStorage alone test for that; the accessors, the
// Add calls, the lookups by ID and the section and descriptor cursors need an open index.
class TestIndex : public Holdwell::UnknownImplBase, public KelmarIdxStream::Index
{
public:
    TestIndex(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions, unsigned long language)
        : m_pDefinitions(std::move(definitions)), m_nLanguage(language)
    {
        // The parameter has been moved from by now, so the member is asked. Without a definition
        // set, which NewTestIndex allows, the index definition stays empty and GetIndexDef answers
        // so.
        if (m_pDefinitions)
            m_pDefinitions->FindIndexDef(String(u"Main"), m_pIndexDef);
    }

    // Opens (or reopens) the lists in `folder`, each in the file of its name.
    void Open(const std::filesystem::path& folder)
    {
        // On a reopening the new lists are built first, still without streams, and the assignment
        // then destroys the old ones. The old files are thus let go before the calls below open
        // the same names again.
        m_pLists = std::make_unique<Lists>(this);
        // Must be set before the first File call, which builds its path from this member.
        m_Folder = folder;
        m_pLists->blockInfos.SetStream(File("BlockInfos"));
        m_pLists->blockInfosByID.SetStream(File("BlockInfosByID"));
        m_pLists->docInfos.SetStream(File("DocInfos"));
        m_pLists->docInfosByID.SetStream(File("DocInfosByID"));
        m_pLists->zones.SetStream(File("Zones"));
        m_pLists->zonesByID.SetStream(File("ZonesByID"));
        m_pLists->descriptors.SetStream(File("Descriptors"));
        m_pLists->descriptorsByID.SetStream(File("DescriptorsByID"));
        m_pLists->descriptorsByDocInfo.SetStream(File("DescriptorsByDocInfoID"));
        m_pLists->sections.SetStream(File("Sections"));
        m_pLists->docPointers.Attach(File("DocPointers"));
    }
    // The same, with the DocPointers file in a stream of the caller's.
    void Open(const std::filesystem::path& folder,
              Holdwell::CoPtr<Streams::IBinaryReadWriteStream> docPointers)
    {
        // This opens the folder's own DocPointers file as well; the Attach below then puts the
        // caller's stream in its place.
        Open(folder);
        m_pLists->docPointers.Attach(docPointers);
    }
    // Lets go of the files, so that they can be opened again.
    void CloseLists() { m_pLists.reset(); }

    // The references given out from here on point into the current Lists object. They end with the
    // next Open or CloseLists and must be fetched again after a reopening.
    KelmarIdxStream::BlockInfoSkipListTraits& BlockTraits() { return *m_pLists->blockTraits; }
    KelmarIdxStream::BlockInfoSkipListTraits& DocTraits() { return *m_pLists->docTraits; }
    KelmarIdxStream::ZoneSkipListTraits& ZoneTraits() { return *m_pLists->zoneTraits; }
    BlockInfoList& BlockInfos() { return m_pLists->blockInfos; }
    BlockInfoList& DocInfos() { return m_pLists->docInfos; }
    ZoneList& Zones() { return m_pLists->zones; }
    KelmarIdxStream::DescriptorSkipListTraits& DescriptorTraits() { return *m_pLists->descriptorTraits; }
    DescriptorList& Descriptors() { return m_pLists->descriptors; }
    KeysByID& DescriptorsByID() { return m_pLists->descriptorsByID; }
    DescriptorsByDocInfo& DescriptorsByDocInfoID() { return m_pLists->descriptorsByDocInfo; }
    KelmarIdxStream::DocPointerStreamListStorage& DocPointers() { return m_pLists->docPointers; }
    SectionList& Sections() { return m_pLists->sections; }

    // Files an element in its list and its ID in the companion, in one commit each.
    void AddBlockInfo(const KelmarIdxStream::BlockInfoPtr& element)
    {
        Add(m_pLists->blockInfos, m_pLists->blockInfosByID, element);
    }
    void AddDocInfo(const KelmarIdxStream::BlockInfoPtr& element)
    {
        Add(m_pLists->docInfos, m_pLists->docInfosByID, element);
    }
    void AddZone(const KelmarIdxStream::ZonePtr& zone)
    {
        // The zone goes in before its ID, so if this insertion throws, the companion does not name
        // a zone that was never filed.
        m_pLists->zones.Insert(zone);
        // The companion holds the term path because FindZoneByID uses that path as the key into
        // the zone list.
        m_pLists->zonesByID.Insert(zone->GetID(), zone->GetTermPath());
    }
    // The mark is kept beside the lists: the element stays filed and FindDocInfoByID still finds
    // it, while DocInfoIsDeleted answers true for the ID.
    void MarkDocInfoDeleted(int id) { m_DeletedDocInfos.insert(id); }
    // One label for every block; setting an empty one brings back the block's own key text in
    // GetBlockDisplayLabel.
    void SetBlockLabel(const String& label) { m_BlockLabel = label; }

    // ---- the index interface ----

    void Close() override { KelmarIdxStream::BroadcastIndexClosed(m_Changed, this); }
    void ExportContent(KelmarIdx::ExportFormatType, const String&, vosk::IServiceEnvironment*,
                       const vosk::ArrayT<String>&, Holdwell::CoPtr<vosk::IProgress>, bool) const override
    {
        Faulter::ThrowException("not in the test index");
    }
    // Answers false even for an ID filed in DescriptorsByID. The out pointer is cleared too, so a
    // caller passing a filled one is not left with the earlier descriptor.
    bool FindDescriptorByID(int, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor) const override
    {
        descriptor.Reset();
        return false;
    }
    bool FindSection(const KelmarIdx::SectionSpec&,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override
    {
        section.Reset();
        return false;
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const override { return m_pDefinitions; }
    Holdwell::AutoPtrC<KelmarDef::IndexDef> GetIndexDef() const override { return m_pIndexDef; }
    // A fixed text, independent of m_pIndexDef, which the constructor looks up under "Main".
    String GetIndexDefID() const override { return String(u"TEST"); }
    unsigned long GetLanguage() const override { return m_nLanguage; }
    int GetPlacement() const override { return 0; }
    bool IsReadOnly() const override { return false; }
    // Fixed as well: it does not follow the section list, which the two cursors below do walk.
    std::int64_t GetSectionCount() const override { return 0; }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsBegin() const override
    {
        // The last argument picks the end of the list the cursor starts from: false for the
        // beginning here, true for the end in GetSectionsEnd.
        return KelmarIdxStream::SectionCursor::Create(this, m_pLists->sections, false);
    }
    Holdwell::CoPtr<KelmarIdx::ISectionCursor> GetSectionsEnd() const override
    {
        return KelmarIdxStream::SectionCursor::Create(this, m_pLists->sections, true);
    }
    bool Query(const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>&,
               Holdwell::CoPtr<KelmarIdx::IQueryCursor>& cursor) const override
    {
        cursor.Reset();
        return false;
    }

    // ---- the index object ----

    bool IsThreadSafe() const override { return true; }
    // Before the first Open the folder is empty and this is just "index"; afterwards it lies in
    // the folder opened last, also once the lists are closed.
    String GetIndexBaseFileName() const override { return Path("index"); }
    // Judged by the doc infos alone: block infos or zones without a doc info still leave the index
    // empty, and so does an index whose lists are closed.
    bool IsEmpty() const override { return !m_pLists || m_pLists->docInfos.GetCount() == 0; }
    bool FindBlockInfoByID(int id, KelmarIdxStream::BlockInfoPtr& blockInfo) const override
    {
        return FindByID(m_pLists->blockInfosByID, m_pLists->blockInfos, id, blockInfo);
    }
    bool FindDocInfoByID(int id, KelmarIdxStream::BlockInfoPtr& docInfo) const override
    {
        return FindByID(m_pLists->docInfosByID, m_pLists->docInfos, id, docInfo);
    }
    bool FindZoneByID(int id, KelmarIdxStream::ZonePtr& zone) const override
    {
        String path;
        // Two steps, from the ID to the path and from the path to the zone. The second runs only
        // after the first has filled the path, and a miss in either clears the out pointer.
        if (!m_pLists->zonesByID.FindElement(id, path) || !m_pLists->zones.FindElement(path, zone)) {
            zone.Reset();
            return false;
        }
        return true;
    }
    // The overload that returns its result; an empty pointer here says the same as false from the
    // overload with the out parameter.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> FindDescriptorByID(int) const override { return {}; }
    Holdwell::CoPtr<KelmarIdx::ISection> FindSection(const KelmarIdx::SectionSpec&) const override
    {
        return {};
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsBegin(const KelmarIdx::SectionSpec& spec,
                                                                      int parent) const override
    {
        // Section and parent ID go in together as one location, and GetDescriptorsEnd builds the
        // same one, so that begin and end differ in the last argument alone.
        return KelmarIdxStream::DescriptorCursor::Create(this, m_pLists->descriptors,
                                                         KelmarIdx::DescriptorLocation(spec, parent), false);
    }
    Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> GetDescriptorsEnd(const KelmarIdx::SectionSpec& spec,
                                                                    int parent) const override
    {
        return KelmarIdxStream::DescriptorCursor::Create(this, m_pLists->descriptors,
                                                         KelmarIdx::DescriptorLocation(spec, parent), true);
    }
    Holdwell::CoPtr<KelmarIdxStream::IDocPointerCursor>
    GetDocPointersBegin(const Holdwell::CoPtrC<KelmarIdxStream::Descriptor>& descriptor) const override
    {
        return KelmarIdxStream::CreateDocPointerCursor(this, descriptor, false);
    }
    Holdwell::CoPtr<KelmarIdxStream::IDocPointerCursor>
    GetDocPointersEnd(const Holdwell::CoPtrC<KelmarIdxStream::Descriptor>& descriptor) const override
    {
        return KelmarIdxStream::CreateDocPointerCursor(this, descriptor, true);
    }
    KelmarIdxStream::DocPointerStreamListStorage* GetDocPointerStorage() const override
    {
        // Points into the Lists object, so it must not be kept across Open or CloseLists; null
        // tells the caller that no storage is open.
        return m_pLists ? &m_pLists->docPointers : nullptr;
    }
    // The hit with the texts of its block info and zone, where the lists have them.
    Holdwell::CoPtr<KelmarIdx::ITermHit> CreateTermHit(const KelmarIdxStream::DocPointer& d) const override
    {
        // Counted before the lookups, so a hit whose block info or zone is not filed counts too.
        // The counter is mutable because this member is const.
        ++m_nTermHitsCreated;
        String docKey, blockKey, docTypeDescr, label, path;
        KelmarIdxStream::BlockInfoPtr block;
        // A miss is no error: the texts simply stay empty. A doc pointer whose block info and zone
        // are both unknown still gives a hit with its IDs and five empty texts.
        if (FindBlockInfoByID(d.BlockInfoID, block)) {
            docKey = block->GetDocKey();
            blockKey = block->GetBlockKey();
            docTypeDescr = block->GetDocTypeDescr();
            label = block->GetDisplayLabel();
        }
        KelmarIdxStream::ZonePtr zone;
        if (FindZoneByID(d.ZoneID, zone))
            path = zone->GetTermPath();
        // The doc key came from the block info, so the doc info list is not consulted and its ID
        // is passed on unchecked.
        return KelmarIdx::CreateTermHit(d.DocInfoID, d.BlockInfoID, d.ZoneID, d.TermAdjacency, docKey,
                                        blockKey, docTypeDescr, label, path, d.IsReliable != 0);
    }
    // Runs on from construction and survives a reopening; to count the hits of one step, take the
    // difference of two readings.
    int TermHitsCreated() const { return m_nTermHitsCreated; }
    String GetBlockDisplayLabel(const Holdwell::AutoPtrC<KelmarDoc::Block>& block) const override
    {
        return m_BlockLabel.IsEmpty() ? block->GetKey().GetText() : m_BlockLabel;
    }
    bool DocInfoIsDeleted(int docInfoID) const override { return m_DeletedDocInfos.count(docInfoID) != 0; }
    void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool bRegister) override
    {
        m_Changed.RegisterReceiver(receiver, bRegister);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The first interface that matches fills the pointer and ends the chain, so at most one of
        // the two answers a request.
        if (Holdwell::AnswerInterface<KelmarIdx::IIndex>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarIdxStream::Index>(iid, this, object))
            return S_OK;
        return E_NOINTERFACE;
    }

private:
    // The member order matters. Lists take the address of their traits, so the traits stand before
    // them: they are built first and, as destruction runs backwards, are destroyed after the lists
    // that use them.
    struct Lists
    {
        // Open passes the test index itself here. Block infos and doc infos get separate traits
        // objects of one type, which is why BlockTraits and DocTraits return different objects.
        explicit Lists(KelmarIdxStream::Index* index)
            : blockTraits(KelmarIdxStream::BlockInfoSkipListTraits::Create(index)),
              docTraits(KelmarIdxStream::BlockInfoSkipListTraits::Create(index)),
              zoneTraits(KelmarIdxStream::ZoneSkipListTraits::Create(index)), blockInfos(blockTraits.Get()),
              blockInfosByID(&keysByIDTraits), docInfos(docTraits.Get()), docInfosByID(&keysByIDTraits),
              zones(zoneTraits.Get()), zonesByID(&pathsByIDTraits),
              descriptorTraits(KelmarIdxStream::DescriptorSkipListTraits::Create(index)),
              descriptors(descriptorTraits.Get()), descriptorsByID(&keysByIDTraits),
              descriptorsByDocInfo(&byDocInfoTraits), docPointerTraits(index), docPointers(&docPointerTraits),
              sectionTraits(KelmarIdxStream::SectionSkipListTraits::Create(index)),
              sections(sectionTraits.Get())
        {}
        KelmarIdxStream::BlockInfoSkipListTraitsPtr blockTraits;
        KelmarIdxStream::BlockInfoSkipListTraitsPtr docTraits;
        KelmarIdxStream::ZoneSkipListTraitsPtr zoneTraits;
        // One object shared by blockInfosByID, docInfosByID and descriptorsByID, so a change to
        // its state would reach all three.
        KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey> keysByIDTraits;
        KelmarIdxStream::IDSkipListTraits<String> pathsByIDTraits;
        BlockInfoList blockInfos;
        KeysByID blockInfosByID;
        BlockInfoList docInfos;
        KeysByID docInfosByID;
        ZoneList zones;
        PathsByID zonesByID;
        KelmarIdxStream::DescriptorSkipListTraitsPtr descriptorTraits;
        KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits byDocInfoTraits;
        DescriptorList descriptors;
        KeysByID descriptorsByID;
        DescriptorsByDocInfo descriptorsByDocInfo;
        KelmarIdxStream::DocPointerStreamListTraits docPointerTraits;
        KelmarIdxStream::DocPointerStreamListStorage docPointers;
        KelmarIdxStream::SectionSkipListTraitsPtr sectionTraits;
        SectionList sections;
    };

    String Path(const char* name) const { return Wide((m_Folder / name).string()); }
    Holdwell::CoPtr<Streams::IBinaryReadWriteStream> File(const char* name) const
    {
        // crOpenAlways takes an existing file with its content and creates a missing one, so the
        // same call serves a fresh folder and a reopening.
        return Holdwell::CoPtr<Streams::IBinaryReadWriteStream>(Streams::FileBinaryReadWriteStream::Create(
            Path(name), Streams::amRead | Streams::amWrite, Streams::crOpenAlways, 0, true));
    }
    static void Add(BlockInfoList& list, KeysByID& byID, const KelmarIdxStream::BlockInfoPtr& element)
    {
        // The list comes first: if this insertion throws, the companion holds no ID that leads
        // nowhere.
        list.Insert(element);
        // The key is worked out by the list's own traits, so it is the one FindByID needs to find
        // the element in that list again.
        byID.Insert(element->GetID(), list.GetTraits()->GetElementKey(element));
    }
    // The key under the ID, then the element under the key, which must carry the ID.
    static bool FindByID(KeysByID& byID, BlockInfoList& list, int id, KelmarIdxStream::BlockInfoPtr& element)
    {
        vosk::BinaryKey key;
        // The order of the tests matters: the key is valid only after the first lookup, and the
        // element may be asked for its ID only after the second. If the key under ID 7 leads to an
        // element with ID 9, the answer is false.
        if (!byID.FindElement(id, key) || !list.FindElement(key, element) || element->GetID() != id) {
            // Needed above all when the ID does not match, since the lookup has by then filled the
            // pointer with the wrong element.
            element.Reset();
            return false;
        }
        return true;
    }

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitions;
    Holdwell::AutoPtrC<KelmarDef::IndexDef> m_pIndexDef;
    unsigned long m_nLanguage;
    // Kept by CloseLists, so paths can still be built while no list is open.
    std::filesystem::path m_Folder;
    // Null before the first Open and after CloseLists. A unique_ptr does not pass constness on, so
    // the const lookups can hand these lists to FindByID, which takes them by non-const reference.
    std::unique_ptr<Lists> m_pLists;
    // Held in memory and not cleared by Open, so the marks outlast a reopening and also apply to
    // another folder.
    std::set<int> m_DeletedDocInfos;
    String m_BlockLabel;
    mutable int m_nTermHitsCreated = 0;
    // Close tells these receivers and leaves the lists open, whereas CloseLists lets go of the
    // files and tells nobody.
    ZEPT::Notifications::Broadcaster m_Changed;
};

// The complete object: its IUnknown operations are the one set of both bases.
using TestIndexPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<TestIndex>>;

inline TestIndexPtr NewTestIndex(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = {},
                                 unsigned long language = 1031)
{
    // The new index has no lists yet; Open must follow before elements are added or looked up.
    return TestIndexPtr(new Holdwell::UnknownImplT<TestIndex>(std::move(definitions), language));
}

} // namespace KelmarIdxStreamTest
