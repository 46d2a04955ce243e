// The request vocabulary of the thesaurus store, shared by every issuer and every
// handler: the service URI and its XML namespace, the root marker, and the records
// (property sets) in which nodes, links and thesauri travel.
//
// Records read (node, link and thesaurus records) come from the store or the
// network: every property is read with a default, so an absent, null or
// unconvertible property never raises. Save records are written in a fixed order:
//
//   node save record: ID, THES_ID, DESCR, THES_COMMENT, CRDATE, ORIG_ID,
//                     CHILD_COUNT, PARENT_LINK_COUNT, EXTERN_LINK_COUNT, IsNew
//   link save record: IDFrom, IDTo, RelType
#pragma once

#include "KelmarThes_Interfaces.h"

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

namespace ZEPT {
struct IProperties;
}

namespace KelmarThes {

// "Kelmar/ThesService"
extern const Textura::LightStringT<char16_t> g_ThesServiceURI;
// The service's XML namespace: the system's service namespace base followed by
// "/Kelmar/ThesService/XMLSchema".
Textura::StringT<char16_t> GetThesServiceNamespace();
// "0": the parent end of the link that makes a node a root; never a node's ID.
extern const Textura::LightStringT<char16_t> g_RootMarkerID;

// A stored node as a request returns it.
struct NodeRecord
{
    Textura::StringT<char16_t> m_ID;
    Textura::StringT<char16_t> m_Descriptor;
    Chronel::DateTime m_CreationDate;
    Textura::StringT<char16_t> m_OrigID;
    int m_nChildCount = 0;
    int m_nParentLinkCount = 0;
    int m_nExternLinkCount = 0;
    Textura::StringT<char16_t> m_Comment;
};
NodeRecord ReadNodeRecord(const Holdwell::CoPtrC<ZEPT::IProperties>& record);

// A stored link as a request returns it; the type stays text, as it came.
struct LinkRecord
{
    Textura::StringT<char16_t> m_IDFrom;
    Textura::StringT<char16_t> m_IDTo;
    Textura::StringT<char16_t> m_RelType;

    // "ParentChild" from the root marker.
    bool IsRootLink() const;
};
LinkRecord ReadLinkRecord(const Holdwell::CoPtrC<ZEPT::IProperties>& record);

// Iterator adapter traits: a node (any pointer to an IThesNode) as its save record.
struct ThesNode2Prop_AdapterTraits
{
    static Holdwell::CoPtrC<ZEPT::IProperties> Convert(const IThesNode* node);
};

// Iterator adapter traits: a link as its save record.
struct Link2Prop_AdapterTraits
{
    static Holdwell::CoPtrC<ZEPT::IProperties> Convert(const Link& link);
};

} // namespace KelmarThes
