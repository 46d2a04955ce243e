// The thesaurus service of a session.
#include "KelmarThes_ThesService.h"

#include "KelmarThes_Clock.h"
#include "KelmarThes_Requests.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarThes_Records.h>
#include <KelmarThes_StandaloneStringWIterator.h>
#include <Vexbind_COMID.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TextUtils.h>

#include <vector>

namespace KelmarThes {

namespace {

// Hands out one cached thesaurus per name and answers questions about whole thesauri by requests.
// GetThesaurus and ExpandDescriptor go through Thesaurus_, which looks in the cache, then in the
// store, and otherwise starts a new thesaurus. m_Cache owns its thesauri, while m_Made holds plain
// pointers to the living ones that registered, so that they can be detached when the service ends.
// The lock has to be recursive, because a thesaurus calls Register and Renamed while Thesaurus_
// already runs under it.
constexpr const char* kSource = "source\\kelmarthes_thesservice";

using String = Textura::StringT<char16_t>;
using NodePtr = Holdwell::CoPtr<ThesNode>;

// The named object keeps the mutex until the enclosing scope ends; the fixed name allows one use
// per scope.
#define KELMARTHES_LOCK() const Holdwell::ThreadMutexLock lock_(&m_Mutex, kSource, __LINE__)

} // namespace

ThesService::ThesService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

ThesService::~ThesService()
{
    // Releasing the cache may end thesauri, which then forget themselves here.
    m_Cache.RemoveAll();
    // What is left in m_Made is held by others and outlives the service, so it has to let go of
    // its pointer to it.
    for (Thesaurus* thesaurus : m_Made)
        thesaurus->DetachFromService();
    m_Made.clear();
}

HRESULT ThesService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IThesService>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<Askwell::IDynamicRequest> ThesService::CreateRequest()
{
    FAULTER_ASSERT(m_pEnvironment != nullptr, kSource, __LINE__);
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> requests =
        m_pEnvironment->GetService<Askwell::IDynamicRequestService>();
    Holdwell::CoPtr<Askwell::IDynamicRequest> request = requests->CreateRequest();
    request->SetURI(String(g_ThesServiceURI));
    request->SetNamespace(GetThesServiceNamespace());
    return request;
}

void ThesService::Register(Thesaurus* thesaurus)
{
    KELMARTHES_LOCK();
    m_Made.insert(thesaurus);
}

void ThesService::Forget(Thesaurus* thesaurus)
{
    KELMARTHES_LOCK();
    m_Made.erase(thesaurus);
}

void ThesService::Renamed(Thesaurus* thesaurus, const String&)
{
    KELMARTHES_LOCK();
    // The table hashed the old name; the entry is filed again under the new one.
    std::vector<Holdwell::CoPtr<Thesaurus>> cached;
    bool held = false;
    for (auto it = m_Cache.GetFirst(); !it.AtEnd(); it.Next()) {
        if (it.cref_At().Get() == thesaurus)
            held = true;
        else
            cached.push_back(it.c_At());
    }
    // Not cached, as when Thesaurus_ names a thesaurus it has yet to add, or after a discard:
    // there is nothing to file again.
    if (!held)
        return;
    // Held across the emptying, since the cache may own the last reference.
    const Holdwell::CoPtr<Thesaurus> keep(thesaurus, true);
    m_Cache.RemoveAll();
    for (const auto& each : cached)
        m_Cache.Add(each);
    m_Cache.Add(keep);
}

void ThesService::DiscardCache()
{
    KELMARTHES_LOCK();
    m_Cache.RemoveAll();
}

bool ThesService::DiscardThesaurus(const String& name)
{
    KELMARTHES_LOCK();
    // Only the cache lets go. A thesaurus still held elsewhere lives on, and the next request for
    // the name makes a second object beside it.
    return m_Cache.RemoveByKey(name);
}

// Expects the caller to hold m_Mutex. A name unknown to the store gives a new thesaurus with a
// generated ID, not an error.
Holdwell::CoPtr<Thesaurus> ThesService::Thesaurus_(const String& name)
{
    Holdwell::CoPtr<Thesaurus> cached;
    if (m_Cache.Lookup(name, cached))
        return cached;
    Requests::Record record;
    const bool stored = Requests::FindThesaurusByName(*this, name, record);
    const String id =
        stored ? ZEPT::GetStringProperty(record, u"ID", String()) : Vexbind::COMID::Generate().GetString();
    const Holdwell::CoPtr<Thesaurus> thesaurus(new Thesaurus(this, id, !stored));
    {
        // The setters below report changes; while this guard lives those reports are ignored, so a
        // thesaurus just read does not count as dirty.
        const vosk::LockDirty guard(static_cast<vosk::ILockDirty*>(thesaurus.Get()));
        // Must come before the cache takes the thesaurus, because the cache files it by its name.
        thesaurus->SetName(name);
        if (stored) {
            thesaurus->SetCreationDate(ZEPT::GetDateTimeProperty(record, u"CRDATE", Chronel::DateTime()));
            thesaurus->SetChangeDate(ZEPT::GetDateTimeProperty(record, u"CHDATE", Chronel::DateTime()));
        }
        m_Cache.Add(thesaurus);
    }
    return thesaurus;
}

IThesaurusPtr ThesService::GetThesaurus(const String& name)
{
    KELMARTHES_LOCK();
    return IThesaurusPtr(static_cast<IThesaurus*>(Thesaurus_(name).Get()), true);
}

void ThesService::GetThesauriNames(const vosk::InserterT<const String&>& names)
{
    KELMARTHES_LOCK();
    vosk::InserterT_<const String&> receiver(names);
    receiver.Empty();
    const Holdwell::CoPtr<Askwell::IStringset> stored = Requests::GetThesauriNames(*this);
    for (; !stored->AtEnd(); stored->Next())
        receiver.Add(stored->Peek());
}

void ThesService::RemoveThesaurusByName(const String& name)
{
    KELMARTHES_LOCK();
    // The store goes first: if the request throws, the cached thesaurus keeps its contents.
    Requests::RemoveThesaurusByName(*this, name);
    Holdwell::CoPtr<Thesaurus> cached;
    // The cached object is emptied rather than dropped, so whoever holds it goes on with a new,
    // empty thesaurus of the same name.
    if (m_Cache.Lookup(name, cached))
        cached->BecomeNew(Private::Now());
}

bool ThesService::ThesaurusWithNameExists(const String& name)
{
    KELMARTHES_LOCK();
    return Requests::ThesaurusWithNameExists(*this, name);
}

vosk::IteratorT_<String> ThesService::ExpandDescriptor(const String& thesName, const String& descriptor)
{
    KELMARTHES_LOCK();
    const Holdwell::CoPtr<Thesaurus> thes = Thesaurus_(thesName);
    vosk::ArrayT<PathInfo> paths;
    vosk::ArrayInserterT<PathInfo> pathInserter(&paths);
    if (!thes->FindPathsByDescriptor(descriptor, pathInserter))
        return vosk::IteratorT_<String>(StandaloneStringWIterator(vosk::IteratorT_<String>()));

    std::vector<NodePtr> nodes;
    for (int i = 0; i < paths.Count(); ++i) {
        vosk::ArrayT<String> parts;
        // The last ID of a path is the node itself: R\A\N splits into R, A and N, and N is looked
        // up.
        ZEPT::Split(paths[i].m_IDPath, parts, u'\\', true);
        IThesNodePtr found;
        if (parts.Count() > 0 && thes->FindNodeByID(parts[parts.Count() - 1], found))
            nodes.push_back(ThesNode::From(found));
    }
    // The subtrees, each node expanded once: a node reached by several paths or under
    // several parents adds nothing new, and a cycle in stored data ends.
    std::unordered_set<ThesNode*> expanded;
    const size_t found = nodes.size();
    // The bound is taken beforehand because the body appends to `nodes`; the starting node is
    // copied into `pending` before the vector can move.
    for (size_t i = found; i-- > 0;) {
        std::vector<NodePtr> pending{nodes[i]};
        while (!pending.empty()) {
            const NodePtr node = pending.back();
            pending.pop_back();
            if (!expanded.insert(node.Get()).second)
                continue;
            node->LoadChildNodes();
            std::vector<NodePtr> children;
            for (auto it = node->m_ChildList.GetFirst(); !it.AtEnd(); it.Next())
                children.emplace_back(it.c_At(), true);
            for (const NodePtr& child : children)
                nodes.push_back(child);
            // Pushed backwards so that the first child is expanded first.
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                pending.push_back(*child);
        }
    }
    // Synonyms of every node so far; theirs are not followed.
    const size_t withSubtrees = nodes.size();
    // Synonyms appended here lie beyond the bound and are not visited themselves. The list walked
    // belongs to the node, so growth of `nodes` does not disturb its iterator.
    for (size_t i = withSubtrees; i-- > 0;) {
        nodes[i]->LoadSynonymNodes();
        for (auto it = nodes[i]->m_SynonymList.GetFirst(); !it.AtEnd(); it.Next())
            nodes.emplace_back(it.c_At(), true);
    }
    // Nodes may repeat in `nodes`, and different nodes may share a descriptor, so the texts are
    // gathered in a table.
    vosk::HashTableT<String> descriptors;
    for (const NodePtr& node : nodes)
        descriptors.Add(node->GetDescriptor());
    return vosk::IteratorT_<String>(StandaloneStringWIterator(vosk::IteratorT_<String>(
        vosk::IteratorAdapterT<vosk::HashTableT<String>::Iterator, String, vosk::Private::SameValue>(
            descriptors.GetFirst()))));
}

Holdwell::CoPtr<IThesService> CreateThesService(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<ThesService> service(new ThesService(environment));
    return Holdwell::CoPtr<IThesService>(service.Get(), true);
}

} // namespace KelmarThes
