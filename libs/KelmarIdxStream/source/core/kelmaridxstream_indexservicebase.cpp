/*
 * Creates index objects and follows their closing, and reads stop word, positive word and synonym
 * lists from XML files. CreateIndex registers the service's message receiver with the new index; a
 * close message then reaches Index_AfterClose, which detaches the index before it calls
 * DoAfterIndexClose. The list loads all end in ReadList, which holds the service's mutex from the
 * file check to the end of the read. The default loads hand fixed file names to the general ones.
 */
#include <KelmarIdxStream_IndexServiceBase.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarIdxStream_IndexValue.h>
#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <ZEPT_Value.h>
#include <vosk_HashTables.h>
#include <vosk_Strings.h>

namespace KelmarIdxStream {

namespace {

constexpr const char* kFile = "source\\kelmaridxstream_indexservicebase";

using String = IndexServiceBase::String;

// Adds to the caller's word set and never empties it: the list readers empty their
// target before they read, and a default list adds to what the set holds.
class WordSetInserter
    : public vosk::Private::InserterImplT<WordSetInserter, const String&, KelmarDoc::WordSet>
{
public:
    explicit WordSetInserter(KelmarDoc::WordSet* words) : WordSetInserter::InserterImplT(words) {}

    void Add(const String& word) override { m_pTarget->Add(word); }
    int Count() const override { return m_pTarget->GetCount(); }
    void Empty() override {}
};

// Under the service lock: false when the file is not there, else the list read into
// the target.
template <class Reader, class Target>
bool ReadList(Holdwell::ThreadMutex& mutex, const Textura::LightStringT<char16_t>& fileName,
              const Target& target)
{
    const Loomtrace::DbgThreadMutexLock lock(&mutex, kFile, __LINE__);
    // A missing file is an ordinary result, not an error: the target is left untouched, without
    // even being emptied.
    if (!Pathwise::FileExists(fileName))
        return false;
    Reader reader(false);
    reader.ReadFromURL(String(fileName), target);
    return true;
}

// Raises an assertion for a null set, so a load never hands a null target to the reader.
void CheckSynonymSet(const IndexServiceBase::SynonymSetPtr& synonyms)
{
    if (synonyms.IsNull())
        Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", kFile, __LINE__);
}

} // namespace

IndexServiceBase::IndexServiceBase(vosk::IServiceEnvironment* environment)
    : m_Mutex(true), m_pEnv(environment)
{
    // The handler is bound to this object by its bare address, which is why the destructor has to
    // unlink the receiver.
    ZEPT::Notifications::MessageHandler handler;
    handler.Bind<IndexServiceBase, &IndexServiceBase::Index_AfterClose>(this);
    m_Receiver.RegisterMessageHandler(MID_KELMARIDXSTREAM_INDEX_CLOSED, handler, true);
}

IndexServiceBase::~IndexServiceBase()
{
    // No broadcast may reach the handler of a service that is going.
    m_Receiver.UnlinkAllBroadcasters();
}

// A failed query also sets the result to null, as COM requires, so the caller is not left with a
// stale pointer.
HRESULT IndexServiceBase::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- index objects ------------------------------------------------------------------------

IndexServiceBase::IndexPtr IndexServiceBase::CreateIndex_() const
{
    return Index::Create(IsThreadSafe());
}

IndexServiceBase::IndexPtr IndexServiceBase::CreateIndex() const
{
    const IndexPtr index = CreateIndex_();
    // Registered before the caller gets the index, so that even a close right after creation is
    // reported here.
    RegisterIndexReceiver(index);
    return index;
}

void IndexServiceBase::RegisterIndexReceiver(const IndexPtr& index) const
{
    index->RegisterReceiver_Changed(&m_Receiver, true);
}

void IndexServiceBase::UnregisterIndexReceiver(const IndexPtr& index) const
{
    index->RegisterReceiver_Changed(&m_Receiver, false);
}

void IndexServiceBase::Index_AfterClose(const ZEPT::Notifications::Message& message)
{
    // This local pointer keeps the index in hand through both calls below; a message whose value
    // gives no index is ignored.
    IndexPtr index;
    ZEPT::Convert(index, message.value);
    if (index.IsNull())
        return;
    UnregisterIndexReceiver(index);
    DoAfterIndexClose(index);
}

// Does nothing here; when it is called, the index no longer reports to this service's receiver.
void IndexServiceBase::DoAfterIndexClose(const IndexPtr&) {}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> IndexServiceBase::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_pEnv->GetService<KelmarDef::IDefinitionSet>());
}

// ---- word lists ---------------------------------------------------------------------------

String IndexServiceBase::GetDefaultStopWordsFileName() const
{
    return String(u"StopWords.xml");
}

String IndexServiceBase::GetDefaultPositiveWordsFileName() const
{
    return String(u"PositiveWords.xml");
}

String IndexServiceBase::GetDefaultSynonymSetFileName() const
{
    return String(u"SynonymSetWords.xml");
}

void IndexServiceBase::LoadDefaultStopWords(KelmarDoc::WordSet& words) const
{
    WordSetInserter inserter(&words);
    // The load's answer is dropped: without the default file the caller's set simply stays as it
    // was.
    LoadStopWords(GetDefaultStopWordsFileName(), WordInserter(inserter));
}

void IndexServiceBase::LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const
{
    WordSetInserter inserter(&words);
    LoadPositiveWords(GetDefaultPositiveWordsFileName(), WordInserter(inserter));
}

void IndexServiceBase::LoadDefaultSynonymSet(SynonymSetPtr& synonyms) const
{
    CheckSynonymSet(synonyms);
    LoadSynonymSet(GetDefaultSynonymSetFileName(), synonyms);
}

// Whether words gathered earlier survive is up to the inserter, since the reader empties its
// target first: WordSetInserter ignores that call, another inserter may not.
bool IndexServiceBase::LoadStopWords(const LightString& fileName, WordInserter words) const
{
    return ReadList<KelmarIdx::XMLStopWordsReader>(m_Mutex, fileName, words);
}

bool IndexServiceBase::LoadPositiveWords(const LightString& fileName, WordInserter words) const
{
    return ReadList<KelmarIdx::XMLPositiveWordsReader>(m_Mutex, fileName, words);
}

bool IndexServiceBase::LoadSynonymSet(const LightString& fileName, const SynonymSetPtr& synonyms) const
{
    // Comes before the lock and the file check, so a null set raises even where the file does not
    // exist.
    CheckSynonymSet(synonyms);
    return ReadList<KelmarIdx::XMLSynonymSetReader>(m_Mutex, fileName, synonyms);
}

} // namespace KelmarIdxStream
