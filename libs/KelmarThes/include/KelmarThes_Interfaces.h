// The thesaurus as the rest of the system sees it: nodes, thesauri, the unsaved
// state a thesaurus hands to its save, the recorded link and the path of a node, and
// the thesaurus service of a session. Slot orders are fixed: other modules and the
// script bridge call these interfaces by position.
#pragma once

#include "KelmarThes_LinkTypes.h"

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <KelmarThes_ServiceInterfaces.h>
#include <Textura_Compare.h>
#include <Textura_String.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace ZEPT {
struct IProperties;
}

namespace KelmarThes {

// Code unit for code unit: IDs and values compare so (the linguistic comparison
// would take texts that differ only in ignorable characters as equal).
inline bool SameUnits(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return a.Length() == b.Length() &&
           Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

struct IThesNode;
struct IThesaurus;
class ThesIterator;

using IThesNodePtr = Holdwell::CoPtr<IThesNode>;
using IThesNodePtrC = Holdwell::CoPtrC<IThesNode>;
using IThesaurusPtr = Holdwell::CoPtr<IThesaurus>;

// One path by which a node hangs in a thesaurus: the IDs and the descriptors of the
// nodes from the top of the path down to the node, each joined by "\".
struct PathInfo
{
    PathInfo() = default;
    PathInfo(const Textura::StringT<char16_t>& idPath, const Textura::StringT<char16_t>& descrPath)
        : m_IDPath(idPath), m_DescrPath(descrPath)
    {}

    Textura::StringT<char16_t> m_IDPath;
    Textura::StringT<char16_t> m_DescrPath;
};

// One link as a thesaurus records it; a root's link comes from the root marker "0".
struct Link
{
    Link() = default;
    Link(const Textura::StringT<char16_t>& idFrom, const Textura::StringT<char16_t>& idTo, LinkTypeEnum type)
        : m_IDFrom(idFrom), m_IDTo(idTo), m_Type(type)
    {}

    friend bool operator==(const Link& a, const Link& b)
    {
        return a.m_Type == b.m_Type && SameUnits(a.m_IDFrom, b.m_IDFrom) && SameUnits(a.m_IDTo, b.m_IDTo);
    }

    Textura::StringT<char16_t> m_IDFrom;
    Textura::StringT<char16_t> m_IDTo;
    LinkTypeEnum m_Type = ParentChild;
};

// Links keyed by all three fields: h = rotl5(h ^ v) over every code unit of the
// from-ID, every code unit of the to-ID and the type's value, then the top bit cleared.
struct HashTableTraits_Link
{
    static int HashValue(const Link& link);
    static bool Equal(const Link& a, const Link& b) { return a == b; }
};

using NodeInserter = vosk::InserterT<const IThesNodePtr&>;
using PathInserter = vosk::InserterT<const PathInfo&>;

struct IThesNode : public IUnknown
{
    virtual void AddChild(IThesNodePtr child) = 0;
    virtual void AddSeeAlso(IThesNodePtr node) = 0;
    virtual void AddSynonym(IThesNodePtr synonym) = 0;
    // Deletes the node with its links; true when it was part of its thesaurus.
    virtual bool Delete() = 0;
    virtual int GetChildCount() const = 0;
    // The related nodes, loaded on first use, into the cleared target of `inserter`.
    virtual void GetChildNodes(const NodeInserter& inserter) = 0;
    virtual Textura::StringT<char16_t> GetComment() const = 0;
    virtual Chronel::DateTime GetCreationDate() const = 0;
    virtual Textura::StringT<char16_t> GetDescriptor() const = 0;
    virtual int GetExternLinkCount() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual Textura::StringT<char16_t> GetOrigID() const = 0;
    virtual int GetParentLinkCount() const = 0;
    virtual void GetParentNodes(const NodeInserter& inserter) = 0;
    virtual void GetSeeAlsoNodes(const NodeInserter& inserter) = 0;
    virtual void GetSynonymNodes(const NodeInserter& inserter) = 0;
    virtual Holdwell::CoPtr<IThesaurus> GetThesaurus() = 0;
    virtual Holdwell::CoPtrC<IThesaurus> GetThesaurus() const = 0;
    virtual bool IsAncestorOf(IThesNodePtrC node) = 0;
    virtual bool IsDescendantOf(IThesNodePtrC node) = 0;
    // Whether the thesaurus holds the node among its unsaved changes.
    virtual bool IsDirty() const = 0;
    virtual bool IsNew() const = 0;
    virtual void RemoveChild(IThesNodePtr child) = 0;
    virtual void RemoveSeeAlso(IThesNodePtr node) = 0;
    virtual void RemoveSynonym(IThesNodePtr synonym) = 0;
    virtual void SetComment(const Textura::StringT<char16_t>& text) = 0;
    virtual void SetDescriptor(const Textura::StringT<char16_t>& text) = 0;
    virtual void SetCreationDate(const Chronel::DateTime& date) = 0;
    virtual void SetOrigID(const Textura::StringT<char16_t>& text) = 0;

protected:
    ~IThesNode() = default;
};

struct IThesaurus : public IUnknown
{
    virtual void AddRoot(IThesNodePtr node) = 0;
    // A new node, part of the thesaurus once a link takes it; an empty ID gets a new one.
    virtual IThesNodePtr CreateNode(const Textura::StringT<char16_t>& descriptor,
                                    Textura::StringT<char16_t> id) = 0;
    virtual bool FindNodeByID(const Textura::StringT<char16_t>& id, IThesNodePtr& node) = 0;
    virtual bool FindPathsByDescriptor(const Textura::StringT<char16_t>& descriptor, PathInserter& paths) = 0;
    virtual bool FindPathsBySynonym(const Textura::StringT<char16_t>& descriptor, PathInserter& paths) = 0;
    // Drops what is loaded when the stored thesaurus changed meanwhile; true then.
    virtual bool RefreshIfChanged() = 0;
    virtual Chronel::DateTime GetChangeDate() const = 0;
    virtual Chronel::DateTime GetCreationDate() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual ThesIterator GetIterator(const Textura::StringT<char16_t>& idPath) = 0;
    virtual Textura::StringT<char16_t> GetName() const = 0;
    // The children of `parent`, or the roots for an empty parent.
    virtual void GetChildNodes(NodeInserter& nodes, IThesNodePtr parent) = 0;
    virtual void GetPaths(PathInserter& paths, const Textura::StringT<char16_t>& id) = 0;
    virtual int GetRootNodeCount() = 0;
    virtual int GetTreeNodeCount() = 0;
    virtual bool IsDirty() const = 0;
    virtual bool IsNew() const = 0;
    virtual bool LoadNode(Holdwell::CoPtrC<ZEPT::IProperties> record, IThesNodePtr& node) = 0;
    virtual void Lock() = 0;
    virtual void LoadAllData() = 0;
    virtual void RemoveRoot(IThesNodePtr node) = 0;
    virtual void Reset() = 0;
    virtual void Save() = 0;
    virtual void SetName(const Textura::StringT<char16_t>& name) = 0;
    virtual void SetChangeDate(const Chronel::DateTime& date) = 0;
    virtual void SetCreationDate(const Chronel::DateTime& date) = 0;
    virtual void Unlock() = 0;

protected:
    ~IThesaurus() = default;
};

// What a save writes: the unsaved changes of a thesaurus as save records, read while
// the save request executes.
struct IThesSaveSource : public IUnknown
{
    virtual vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetDeletedLinks() const = 0;
    virtual vosk::IteratorT_<Textura::StringT<char16_t>> GetDeletedThesNodes() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetDirtyThesNodes() const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>> GetInsertedLinks() const = 0;
    virtual Textura::StringT<char16_t> GetName() const = 0;
    virtual Chronel::DateTime GetSaveDate() const = 0;
    virtual bool IsDirty() const = 0;
    virtual bool IsNew() const = 0;

protected:
    ~IThesSaveSource() = default;
};

} // namespace KelmarThes

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarThes {
// The session's thesaurus service over `environment`, which must outlive it. Sends
// nothing.
Holdwell::CoPtr<IThesService> CreateThesService(vosk::IServiceEnvironment* environment);
} // namespace KelmarThes

PLATFORM_DEFINE_UUID(KelmarThes::IThesNode, 0x34F580D8, 0x883A, 0x4C0B, 0xAA, 0x2A, 0x6E, 0xD2, 0x0F, 0x77,
                     0xF1, 0x1F);
PLATFORM_DEFINE_UUID(KelmarThes::IThesaurus, 0xEAD359D4, 0x2D0B, 0x444F, 0xBE, 0x1E, 0x80, 0x7F, 0xD9, 0xFF,
                     0x96, 0xF7);
PLATFORM_DEFINE_UUID(KelmarThes::IThesSaveSource, 0x883078B0, 0xC472, 0x41E3, 0x8A, 0xAE, 0xC6, 0x58, 0x02,
                     0xEE, 0xD8, 0x5B);
