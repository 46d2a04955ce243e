// Key comparisons and the comparer objects through which searches and cursors
// compare a sought position with a node. Every comparison answers the sign of the
// sought key minus the node's key, decided by comparing, never by subtracting
// (a difference of two IDs can overflow).
#pragma once

#include "Laddera_Nodes.h"

#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <vosk_Assert.h>
#include <vosk_BinaryKeys.h>

#include <cstdint>
#include <type_traits>

namespace Laddera {

template <class V>
int CompareValues(const V& a, const V& b)
{
    return (b < a) - (a < b);
}

inline int CompareKeys(std::int32_t a, std::int32_t b)
{
    return CompareValues(a, b);
}
inline int CompareKeys(const vosk::BinaryKey& a, const vosk::BinaryKey& b)
{
    return a.CompareBinaryKey(b);
}
// UTF-16 code units as unsigned numbers, then the shorter first.
inline int CompareKeys(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    const int common = a.Length() < b.Length() ? a.Length() : b.Length();
    for (int i = 0; i < common; ++i) {
        const auto x = static_cast<std::uint16_t>(a[i]);
        const auto y = static_cast<std::uint16_t>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return CompareValues(a.Length(), b.Length());
}

// Compares the sought position with a node. A comparer that looks at nothing but the
// node's key says so, and compares with bare keys too: a search may then compare with
// keys read in place from the file without making nodes.
template <class T>
class NodeCompare : public Holdwell::RefCounted
{
public:
    virtual int Compare(NodeT<T>* pNode) = 0;
    virtual bool ComparesKeysOnly() const { return false; }
    // Only where ComparesKeysOnly: the sign of the sought key minus `key`.
    virtual int CompareKey(const typename T::ElementKey& key)
    {
        VOSK_ASSERT(false, "ComparesKeysOnly()", "Laddera_Compares", __LINE__);
        return 0;
    }
};

// Compares the sought position with a live element.
template <class T>
class ElementCompare : public Holdwell::RefCounted
{
public:
    virtual int Compare(const typename T::Element& element) = 0;
};

// A key that is not an element comparer against a key of the list: binary-key
// comparers by their own comparison, plain keys by CompareKeys.
template <class T, class K>
int CompareKeyWithKey(const K& key, const typename T::ElementKey& nodeKey)
{
    if constexpr (std::is_base_of_v<vosk::ICompareBinaryKey, K> && !std::is_same_v<K, typename T::ElementKey>)
        return key.CompareBinaryKey(nodeKey);
    else
        return CompareKeys(key, nodeKey);
}

// A key of any kind against a node: element comparers see the node's element,
// binary-key comparers and plain keys its key.
template <class T, class K>
int CompareKeyWithNode(const K& key, NodeT<T>* pNode)
{
    VOSK_ASSERT(pNode != nullptr, "pNode != NULL", "Laddera_Compares", __LINE__);
    if constexpr (std::is_base_of_v<ElementCompare<T>, K>)
        return const_cast<K&>(key).Compare(pNode->GetElement());
    else
        return CompareKeyWithKey<T>(key, pNode->ElementKeyRef_());
}

// A key object held by value, compared with nodes.
template <class T, class K>
class CompareAdapter : public NodeCompare<T>
{
public:
    explicit CompareAdapter(const K& key) : m_Key(key) {}
    int Compare(NodeT<T>* pNode) override { return CompareKeyWithNode<T>(m_Key, pNode); }
    bool ComparesKeysOnly() const override { return !std::is_base_of_v<ElementCompare<T>, K>; }
    int CompareKey(const typename T::ElementKey& key) override
    {
        if constexpr (std::is_base_of_v<ElementCompare<T>, K>)
            return NodeCompare<T>::CompareKey(key);
        else
            return CompareKeyWithKey<T>(m_Key, key);
    }

private:
    K m_Key;
};

// The primary comparer bounds a range; within it the element comparer decides. The
// element comparer is not held: the caller keeps it alive.
template <class T, class K>
class CombinedCompare : public NodeCompare<T>
{
public:
    CombinedCompare(const Holdwell::RefPtr<NodeCompare<T>>& primary, K* pSecondary)
        : m_pPrimary(primary), m_pSecondary(pSecondary)
    {}
    int Compare(NodeT<T>* pNode) override
    {
        const int r = m_pPrimary->Compare(pNode);
        return r != 0 ? r : m_pSecondary->Compare(pNode->GetElement());
    }
    // Whether a node lies inside the range at all.
    NodeCompare<T>& GetPrimary() const { return *m_pPrimary; }

private:
    Holdwell::RefPtr<NodeCompare<T>> m_pPrimary;
    K* m_pSecondary;
};

} // namespace Laddera
