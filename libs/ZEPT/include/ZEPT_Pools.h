// Pool and PoolObject: a pool that keeps the objects of one kind while anybody uses
// them, found by key, so that one key stands for one object.
//
// The pool holds one reference of its own to every object in it, in one of two parts:
//
//   | part             | holds                                      | order          |
//   |------------------|--------------------------------------------|----------------|
//   | held list        | the objects added, at most one per key     | oldest first   |
//   | referenced set   | objects taken out of the held list while   | none           |
//   |                  | references outside the pool remained       |                |
//
// An object in the pool is hooked: its pool count is 1 and its remove-from-pool
// handler names the pool. The references outside the pool are its reference count
// minus its pool count. When the last of them is released, the object's release
// step calls the handler and the object leaves the pool at once, from whichever part
// holds it; the pool's remove callback runs. Taking an object out of the held list
// (Remove, Shrink, Empty) moves it to the referenced set while outside references
// remain; otherwise it leaves. An object that leaves is unhooked before the pool
// drops its reference, so the pool's own releases never reach the hook.
//
// The referenced set holds at most one object per key as well: a newer object that
// moves there forgets an older one of the same key, which leaves the pool (its
// outside holders keep it, unpooled). Find answers the held list's object before the
// referenced set's, so the object added last under a key wins.
//
// Callbacks run after the object left and while it is still alive. The pool takes no
// lock: its owner serialises every call, the releases of pooled objects included.
#pragma once

#include "ZEPT_Value.h"

#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashLists.h>
#include <vosk_HashTables.h>

#include <cstdint>
#include <type_traits>

namespace ZEPT {

namespace Private {
inline constexpr const char kPoolsFile[] = "ZEPT_Pools";
} // namespace Private

template <class T, class Traits>
class Pool;

// The pool part of an object. The final class combines it with the counting base
// (Holdwell::RefObject or its kin), asks the base for the hook in its constructor and
// routes its own DoBeforeRelease_ here:
//
//     class Document : public Holdwell::RefObject, public ZEPT::PoolObject<Document>
//     {
//         Document() { CallBeforeRelease_(); }
//         void DoBeforeRelease_() override { ZEPT::PoolObject<Document>::DoBeforeRelease_(); }
//     };
template <class T>
class PoolObject : public virtual Holdwell::RefObjectBase
{
public:
    using RemoveHandler = vosk::ClosureT<void(T*)>;

    virtual ~PoolObject() = default;

    // "m_nRefCount=<count>, m_nPoolCount=<count>".
    virtual Streams::TextWriteStreamT<char>& WriteDebugInfo(Streams::TextWriteStreamT<char>& stream) const
    {
        stream.WriteString("m_nRefCount=");
        stream.WriteNumber(GetRefCount_());
        stream.WriteString(", m_nPoolCount=");
        stream.WriteNumber(static_cast<int>(m_nPoolCount));
        return stream;
    }

    // The release step: the reference about to go is the last one outside the pool.
    virtual void CheckRemoveFromPool()
    {
        if (GetRefCount_() - m_nPoolCount == 1 && !m_OnRemoveFromPool.IsEmpty())
            DoRemoveFromPool();
    }
    // The hook of derived classes around the removal (a document takes its pool's lock).
    virtual void DoRemoveFromPool() { RemoveFromPool(); }

    void RemoveFromPool()
    {
        if (m_OnRemoveFromPool.IsEmpty())
            Faulter::ThrowAssertException("m_OnRemoveFromPool != NULL", Private::kPoolsFile, __LINE__);
        m_OnRemoveFromPool(static_cast<T*>(this));
    }

    void DoBeforeRelease_() override { CheckRemoveFromPool(); }

    int GetPoolCount() const { return m_nPoolCount; }
    bool IsPooled() const { return !m_OnRemoveFromPool.IsEmpty(); }

protected:
    PoolObject() = default;
    // A copy is a new object in no pool.
    PoolObject(const PoolObject&) : PoolObject() {}
    PoolObject& operator=(const PoolObject&) { return *this; }

private:
    template <class, class>
    friend class Pool;

    std::int32_t m_nPoolCount = 0;
    RemoveHandler m_OnRemoveFromPool;
};

// T derives from PoolObject<T>; Traits are the hash traits of Holdwell::AutoPtr<T>
// by the objects' keys (vosk::HashTableTraits_ByKey), searched with a pointer or a key.
template <class T, class Traits>
class Pool
{
public:
    using Ptr = Holdwell::AutoPtr<T>;
    using PtrArray = vosk::ArrayT<Ptr>;
    // Callbacks get the object and the context given with them.
    using Callback = void (*)(T* object, void* context);

    explicit Pool(int size) : m_nSize(CheckedSize(size)) {}
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    // Every object is unhooked and let go; no callback runs.
    ~Pool()
    {
        DropAll_(m_Held);
        DropAll_(m_Referenced);
    }

    void SetOnAdd(Callback callback, void* context)
    {
        m_OnAdd = callback;
        m_pOnAddContext = context;
    }
    void SetOnRemove(Callback callback, void* context)
    {
        m_OnRemove = callback;
        m_pOnRemoveContext = context;
    }

    // Off (the default), an object leaves at its last outside release from whichever
    // part holds it. On, a held object stays held (the pool is then a cache of its
    // size), and a referenced one leaves only when its owner's lock shows no other
    // holder: an object found again between the release's test and the hook stays.
    void SetKeepHeldOnRelease(bool keep) { m_bKeepHeldOnRelease = keep; }
    bool GetKeepHeldOnRelease() const { return m_bKeepHeldOnRelease; }

    int GetSize() const { return m_nSize; }
    // A smaller size drops the oldest held entries at once.
    void SetSize(int newValue)
    {
        m_nSize = CheckedSize(newValue);
        Shrink(m_nSize);
    }
    int GetCount() const { return m_Held.GetCount(); }
    int GetReferencedCount() const { return m_Referenced.GetCount(); }

    // Enters the object as the newest held entry. The object itself when held already
    // moves to the newest end, and one taken back from the referenced set keeps its
    // hook; another object under a held key is a caller's error.
    void Add(const Ptr& pObject)
    {
        Check(!pObject.IsNull(), "!pObject.IsEmpty()", __LINE__);
        T* object = pObject.Get();
        const Hashed_<Ptr> key = Hash_(pObject);
        if (Entry_* held = FindIn_(m_Held, key)) {
            Check(held->object.Get() == object, "!bKeyExists", __LINE__);
            m_Held.AddTail(*held); // present: moves to the end
        } else {
            typename Referenced::Item* item;
            if (m_Referenced.Find(key, item) && item->m_Value.object.Get() == object) {
                m_Held.AddTailNew_(Entry_{key.hash, pObject}); // the pool's reference moves with it
                m_Referenced.RemoveByKey(key);
            } else {
                Enter_(pObject, key.hash);
            }
        }
        Added_(object);
    }
    // Enters an object whose key neither part holds as the newest held entry, as Add
    // does; false, and nothing done, when a part holds the key.
    bool AddNew(const Ptr& pObject)
    {
        Check(!pObject.IsNull(), "!pObject.IsEmpty()", __LINE__);
        const Hashed_<Ptr> key = Hash_(pObject);
        typename Referenced::Item* item;
        if (FindIn_(m_Held, key) || m_Referenced.Find(key, item))
            return false;
        Enter_(pObject, key.hash);
        Added_(pObject.Get());
        return true;
    }

    // The held object of the key, else the referenced one; no reordering.
    template <class K>
    bool Find(const K& keyToFind, Ptr& out) const
    {
        const Hashed_<K> key = Hash_(keyToFind);
        if (Entry_* held = FindIn_(m_Held, key)) {
            out = held->object;
            return true;
        }
        typename Referenced::Item* item;
        if (m_Referenced.Find(key, item)) {
            out = item->m_Value.object;
            return true;
        }
        out.Reset();
        return false;
    }
    template <class K>
    bool Contains(const K& key) const
    {
        Ptr found;
        return Find(key, found);
    }

    // Takes the held object of the key out of the held list: to the referenced set
    // while it is referenced outside the pool, else out of the pool.
    template <class K>
    bool Remove(const K& keyToFind)
    {
        return Remove_(Hash_(keyToFind));
    }
    // Forgets the referenced object of the key: it leaves the pool.
    template <class K>
    bool RemoveReferencedObject(const K& keyToFind)
    {
        const Hashed_<K> key = Hash_(keyToFind);
        typename Referenced::Item* item;
        if (!m_Referenced.Find(key, item))
            return false;
        Leave_(Ptr(item->m_Value.object), key.hash);
        return true;
    }

    // Takes the oldest held entries out (as Remove) until at most n are held.
    void Shrink(int n)
    {
        while (m_Held.GetCount() > n && m_Held.GetCount() > 0) {
            const auto oldest = m_Held.GetFirst();
            const bool bElementToRemoveExists = oldest.IsValid();
            Check(bElementToRemoveExists, "bElementToRemoveExists", __LINE__);
            // The entry itself is the key, not a copy: a copy would be a reference
            // outside the pool, which would send an object nobody else holds to the
            // referenced set and out again through its hook, its last release then
            // coming from here.
            const Entry_& entry = oldest.cref_At();
            Remove_(Hashed_<Ptr>{entry.hash, entry.object});
        }
    }
    // Takes every held entry out (as Remove).
    void Empty() { Shrink(0); }

    // The objects of each part, the held ones oldest first.
    void GetHeldObjects(PtrArray& objects) const
    {
        objects.RemoveAll();
        for (auto it = m_Held.GetFirst(); it.IsValid(); ++it)
            objects.Add(it.cref_At().object);
    }
    // The `count` oldest held objects (fewer when fewer are held), oldest first: what
    // an add to a full pool pushes out, without copying the whole list.
    void GetOldestHeldObjects(int count, PtrArray& objects) const
    {
        objects.RemoveAll();
        for (auto it = m_Held.GetFirst(); it.IsValid() && objects.Count() < count; ++it)
            objects.Add(it.cref_At().object);
    }
    void GetReferencedObjects(PtrArray& objects) const
    {
        objects.RemoveAll();
        for (auto it = m_Referenced.GetFirst(); !it.AtEnd(); it.Next())
            objects.Add(it.cref_At().object);
    }

private:
    // A key with its hash, worked out once per call: the parts search with it and
    // never hash the key again.
    template <class K>
    struct Hashed_
    {
        int hash;
        const K& key;
    };
    template <class K>
    static Hashed_<K> Hash_(const K& key)
    {
        return Hashed_<K>{Traits::HashValue(key), key};
    }
    // An entry of either part: the object and the hash of its key as it entered. The
    // parts' growths compare no keys, and their look-ups and removals (the held list's
    // walks of its few elements included) read an object's key, most of them long out
    // of cache, only where the hashes agree.
    struct Entry_
    {
        int hash = 0;
        Ptr object;
    };
    // The traits of both parts: the objects as Traits hash and compare them, searched
    // with hashed keys. An object is equal to itself without a look at its key: most
    // searches by an object (a move between the parts, a removal) meet that object.
    struct PartTraits
    {
        static int HashValue(const Entry_& entry) { return entry.hash; }
        template <class K>
        static int HashValue(const Hashed_<K>& key)
        {
            return key.hash;
        }
        static bool Equal(const Entry_& a, const Entry_& b)
        {
            return a.hash == b.hash &&
                   (a.object.Get() == b.object.Get() || Traits::Equal(a.object, b.object));
        }
        template <class K>
        static bool Equal(const Entry_& entry, const Hashed_<K>& key)
        {
            if (entry.hash != key.hash)
                return false;
            if constexpr (std::is_same_v<K, Ptr>) {
                if (entry.object.Get() == key.key.Get())
                    return true;
            }
            return Traits::Equal(entry.object, key.key);
        }
    };
    // The held list's index probes slot after slot from the low bits of the hash. A
    // text hash leaves keys that differ in their last characters alone (numbered keys,
    // one after the other, as a selection pools them) in runs of neighbouring slots,
    // where every search of a key not held walks the run: spread over all the bits,
    // its searches stop after a slot or two. The referenced set keeps the plain hash:
    // its buckets, a prime number of them, spread it, and its order, the order of
    // GetReferencedObjects, stays as it was. The entries keep the plain hash.
    static int Spread_(int hash)
    {
        return static_cast<int>(Private::HashBits(static_cast<std::uint32_t>(hash)));
    }
    struct HeldTraits : PartTraits
    {
        static int HashValue(const Entry_& entry) { return Spread_(entry.hash); }
        template <class K>
        static int HashValue(const Hashed_<K>& key)
        {
            return Spread_(key.hash);
        }
    };
    using Held = vosk::HashListT<Entry_, HeldTraits>;
    using Referenced = vosk::HashTableT<Entry_, PartTraits>;

    static void Check(bool condition, const char* text, int line)
    {
        if (!condition)
            Faulter::ThrowAssertException(text, Private::kPoolsFile, line);
    }
    static int CheckedSize(int newValue)
    {
        Check(newValue >= 0, "newValue >= 0", __LINE__);
        return newValue;
    }

    template <class K>
    static Entry_* FindIn_(const Held& held, const K& key)
    {
        Entry_* found;
        return held.Find(key, found) ? found : nullptr;
    }
    static int OutsideReferences_(const T& object) { return object.GetRefCount_() - object.m_nPoolCount; }

    void Hook_(T& object)
    {
        object.m_OnRemoveFromPool.template Bind<Pool, &Pool::OnRemoveFromPool_>(this);
        ++object.m_nPoolCount;
    }
    static void Unhook_(T& object)
    {
        object.m_OnRemoveFromPool.Clear();
        --object.m_nPoolCount;
    }

    // A new object, whose key the held list lacks, as the newest held entry, hooked.
    void Enter_(const Ptr& object, int hash)
    {
        Hook_(*object);
        try {
            m_Held.AddTailNew_(Entry_{hash, object});
        } catch (...) {
            Unhook_(*object);
            throw;
        }
    }
    // After an addition: the callback, and the held list back to its size.
    void Added_(T* object)
    {
        if (m_OnAdd)
            m_OnAdd(object, m_pOnAddContext);
        Shrink(m_nSize);
    }

    // The held object of the key out of the held list (see Remove).
    template <class K>
    bool Remove_(const Hashed_<K>& key)
    {
        Entry_* held = FindIn_(m_Held, key);
        if (!held)
            return false;
        const Ptr object = held->object;     // after the test of outside references
        if (OutsideReferences_(*object) > 1) // the copy above is one
            MoveToReferenced_(object, key.hash);
        else
            Leave_(object, key.hash);
        return true;
    }
    // From the held list into the referenced set, hook and reference kept; `hash` is
    // the hash of the object's key.
    void MoveToReferenced_(const Ptr& object, int hash)
    {
        const Hashed_<Ptr> key{hash, object};
        typename Referenced::Item* item;
        if (m_Referenced.Find(key, item) && item->m_Value.object.Get() != object.Get())
            Leave_(Ptr(item->m_Value.object), hash); // the older object of the key is forgotten
        m_Referenced.Add(Entry_{hash, object});
        m_Held.Remove(key);
    }

    // Out of whichever part holds it: unhooked first, so that dropping the pool's
    // reference runs no hook; the callback while `object` keeps it alive.
    void Leave_(const Ptr& object, int hash)
    {
        const Hashed_<Ptr> key{hash, object};
        Unhook_(*object);
        if (Entry_* held = FindIn_(m_Held, key); held && held->object.Get() == object.Get())
            m_Held.Remove(key);
        else
            m_Referenced.RemoveByKey(key);
        if (m_OnRemove)
            m_OnRemove(object.Get(), m_pOnRemoveContext);
    }

    // The object's handler: its last outside reference is being released.
    void OnRemoveFromPool_(T* object)
    {
        Ptr keep;
        keep.Attach(object, true);
        const int hash = Traits::HashValue(keep);
        if (m_bKeepHeldOnRelease) {
            if (Entry_* held = FindIn_(m_Held, Hashed_<Ptr>{hash, keep});
                held && held->object.Get() == object)
                return;
            // The reference being released and `keep` are two; a third holder came in.
            if (OutsideReferences_(*object) > 2)
                return;
        }
        Leave_(keep, hash);
    }

    template <class C>
    static void DropAll_(C& part)
    {
        PtrArray objects;
        for (auto it = part.GetFirst(); !it.AtEnd(); it.Next())
            objects.Add(it.cref_At().object);
        for (int i = 0; i < objects.Count(); ++i)
            Unhook_(*objects[i]);
        part.RemoveAll();
    }

    Held m_Held;
    Referenced m_Referenced;
    int m_nSize;
    bool m_bKeepHeldOnRelease = false;
    Callback m_OnAdd = nullptr;
    void* m_pOnAddContext = nullptr;
    Callback m_OnRemove = nullptr;
    void* m_pOnRemoveContext = nullptr;
};

} // namespace ZEPT
