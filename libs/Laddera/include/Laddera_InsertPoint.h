// InsertPointT: where an element with a given key belongs, on every level. A search
// fills it; an insertion consumes it. Its entries are counted references, so the
// nodes it names stay in memory, with their cached neighbours, while it is held.
#pragma once

#include "Laddera_Nodes.h"

#include <Holdwell_RefPtr.h>

#include <algorithm>

namespace Laddera {

template <class T>
class InsertPointT
{
public:
    using NodeRef = Holdwell::RefPtr<NodeT<T>>;

    // Empty: no nodes, every position -1.
    InsertPointT()
    {
        for (int i = 0; i < SKIPLIST_MAXLEVEL; ++i) {
            forwardAt[i] = -1;
            backwardAt[i] = -1;
        }
    }

    // Only the levels a search or an insertion reached are released; a point used on a
    // few levels, or not at all, costs little.
    void Clear()
    {
        for (int i = 0; i < filledTo; ++i) {
            if (forwardUpdate[i])
                forwardUpdate[i] = nullptr;
            if (backwardUpdate[i])
                backwardUpdate[i] = nullptr;
        }
        std::fill_n(forwardAt, filledTo, -1LL);
        std::fill_n(backwardAt, filledTo, -1LL);
        filledTo = 0;
        unsearchedFrom = SKIPLIST_MAXLEVEL;
    }

    // Before anything writes the levels below `levels`: Clear leaves the ones above.
    void Reach(int levels)
    {
        if (levels > filledTo)
            filledTo = levels;
    }

    // forwardUpdate[i]: the node before the insert position at level i, whose forward
    // link a new node takes over; backwardUpdate[i]: the node after it, whose backward
    // link the new node takes over. Empty above the levels the search filled.
    NodeRef forwardUpdate[SKIPLIST_MAXLEVEL];
    NodeRef backwardUpdate[SKIPLIST_MAXLEVEL];
    // A search over the mapped file fills level 0 with nodes and the levels above with
    // the positions of those nodes only: an insertion makes the nodes of the levels
    // its new node takes part in (-1: nothing found at the level).
    long long forwardAt[SKIPLIST_MAXLEVEL];
    long long backwardAt[SKIPLIST_MAXLEVEL];
    // The levels from this one up, all of them kept in memory, were not searched:
    // an insertion whose node reaches them searches them (SkipListT::InsertNode).
    int unsearchedFrom = SKIPLIST_MAXLEVEL;
    // The levels from this one up are empty, every position -1 (Reach).
    int filledTo = 0;
};

// Where a node's record lies, with the layout stamp of its list then (0: nowhere);
// SkipListT::FindElementAt finds the node there again while the stamp stands.
struct NodePlace
{
    long long position = -1;
    unsigned long long layout = 0;
};

} // namespace Laddera
