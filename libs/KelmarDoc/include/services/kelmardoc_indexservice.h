// The index service of a session: which full-text indexes belong to its store, how
// they are opened, and the default word lists of the indexer. Every back end offers
// one through its service environment under the interface id below.
//
// The slot order is fixed: back ends implement it and callers call it by position.
//
//   | slot | operation                   |
//   |------|-----------------------------|
//   | 0-2  | QueryInterface, AddRef, Release |
//   | 3    | DiscoverLocalIndexes        |
//   | 4    | DiscoverRemoteIndexes       |
//   | 5    | LoadDefaultPositiveWords    |
//   | 6    | LoadDefaultStopWords        |
//   | 7    | LoadDefaultSynonymSet       |
//   | 8    | OpenExistingLocalIndex      |
//   | 9    | OpenLocalIndex (by name)    |
//   | 10   | OpenLocalIndex (by proxy)   |
//   | 11   | OpenRemoteIndex             |
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_localindex.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_Synonyms.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/com.h>

namespace KelmarDoc {

struct IIndexService : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using LocalIndexProxies = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>>;
    using IndexProxies = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IIndexProxy>>;

    // The registered indexes of this store on this machine; `indexes` is replaced.
    virtual void DiscoverLocalIndexes(LocalIndexProxies& indexes) = 0;
    // The indexes a server keeps for its clients; `indexes` is replaced.
    virtual void DiscoverRemoteIndexes(IndexProxies& indexes) = 0;
    // Add the default lists to the sets; a list that is not there adds nothing.
    virtual void LoadDefaultPositiveWords(WordSet& words) const = 0;
    virtual void LoadDefaultStopWords(WordSet& words) const = 0;
    virtual void LoadDefaultSynonymSet(Holdwell::AutoPtr<KelmarIdx::SynonymSet>& synonyms) const = 0;
    // The index of the files under the base name, as they are.
    virtual Holdwell::CoPtr<KelmarIdx::IIndex> OpenExistingLocalIndex(const String& fileName) const = 0;
    // A registered local index, by its ID or its proxy, opened by the mode.
    virtual Holdwell::CoPtr<KelmarIdx::IIndex> OpenLocalIndex(const String& name,
                                                              LocalIndexOpenModeEnum mode) const = 0;
    virtual Holdwell::CoPtr<KelmarIdx::IIndex>
    OpenLocalIndex(const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy>& proxy,
                   LocalIndexOpenModeEnum mode) const = 0;
    virtual Holdwell::CoPtr<KelmarIdx::IIndex> OpenRemoteIndex(const String& name) const = 0;

protected:
    ~IIndexService() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IIndexService, 0x730B6B13, 0x44DC, 0x4551, 0x8C, 0x94, 0x0B, 0xA5, 0xE5, 0xDA,
                     0xB4, 0xE3);
