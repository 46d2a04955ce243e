// What the index services of every store share: the default word lists and index
// objects that are watched for their closing. The store's service derives from it
// and adds how indexes are found and which of them it keeps open.
//
// The word lists are read from files whose names the virtual getters give; the
// defaults are bare names ("StopWords.xml", "PositiveWords.xml",
// "SynonymSetWords.xml"), resolved against the process's current folder. A list that
// is not there is no error and adds nothing. The default lists add their words to
// what the caller's set holds (it is not emptied first), and the words a reader
// passed on before it failed stay there.
//
// The service lock (re-entrant) guards each whole word-list read and whatever a
// derived service keeps of open indexes. Index objects are made thread-safe exactly
// when the service's own count is. A closing index broadcasts on the closing thread
// with its broadcaster's mutex held; Index_AfterClose unlinks the service from it and
// hands it to DoAfterIndexClose there. The environment owns the service; the
// service keeps it without a reference and asks it for the definition set at each
// use.
#pragma once

#include "KelmarIdxStream_Index.h"

#include <kelmardoc_indexservice.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <ZEPT_Notifications.h>
#include <vosk_Inserters.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarIdxStream {

class IndexServiceBase : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexService
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using IndexPtr = Holdwell::CoPtr<Index>;
    using SynonymSetPtr = Holdwell::AutoPtr<KelmarIdx::SynonymSet>;
    using WordInserter = vosk::InserterT_<const String&>;

    explicit IndexServiceBase(vosk::IServiceEnvironment* environment);
    ~IndexServiceBase() override;
    IndexServiceBase(const IndexServiceBase&) = delete;
    IndexServiceBase& operator=(const IndexServiceBase&) = delete;

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // ---- KelmarDoc::IIndexService: the word lists
    void LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const override;
    void LoadDefaultStopWords(KelmarDoc::WordSet& words) const override;
    // An empty pointer fails the assertion "!pSynonymSet.IsEmpty()".
    void LoadDefaultSynonymSet(SynonymSetPtr& synonyms) const override;

    // The document in every index of the store that it belongs to, or its key out of
    // every one.
    virtual void IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) = 0;
    virtual void UnindexDocument(const KelmarDef::DocKey& key) = 0;

    // A new index object, already watched for its closing.
    IndexPtr CreateIndex() const;
    // Links the service to the index's closing broadcast.
    void RegisterIndexReceiver(const IndexPtr& index) const;
    // Unlinks it again (an index the service no longer keeps).
    void UnregisterIndexReceiver(const IndexPtr& index) const;
    bool IsThreadSafe() const { return Holdwell::UnknownImplBase::IsThreadSafe(); }

    virtual String GetDefaultStopWordsFileName() const;
    virtual String GetDefaultPositiveWordsFileName() const;
    virtual String GetDefaultSynonymSetFileName() const;
    // True when the file was there and was read into the inserter; the readers'
    // errors (malformed XML, a duplicate synonym) reach the caller.
    bool LoadStopWords(const LightString& fileName, WordInserter words) const;
    bool LoadPositiveWords(const LightString& fileName, WordInserter words) const;
    bool LoadSynonymSet(const LightString& fileName, const SynonymSetPtr& synonyms) const;

    // The handler of the closing broadcast: unlinks the service from the index and
    // hands it to DoAfterIndexClose.
    void Index_AfterClose(const ZEPT::Notifications::Message& message);

protected:
    // Answers KelmarDoc::IIndexService.
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    virtual IndexPtr CreateIndex_() const;
    // Called on the closing thread, inside the index's broadcast; does nothing here.
    virtual void DoAfterIndexClose(const IndexPtr& index);

    // The environment's definition set (its unsupported-service error without one).
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;

    mutable Holdwell::ThreadMutex m_Mutex;
    mutable ZEPT::Notifications::Receiver m_Receiver;
    vosk::IServiceEnvironment* const m_pEnv;
};

} // namespace KelmarIdxStream
