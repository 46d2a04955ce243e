#include "KelmarDef_FrameDef.h"

#include "KelmarDef_Segment.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"
#include "support/KelmarDef_TreePlace.h"

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

#include <cstdint>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "KelmarDef_FrameDef";

using String = FrameDefNode::String;

void WriteChildren(const FrameDefNode& node, Markwell::XMLWriteStream& stream)
{
    for (auto it = node.GetChildren().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
}

} // namespace

// ---- sibling keys and the node ------------------------------------------------------------

int FrameDefTreeTraits::HashValue(const FrameDefNode* p)
{
    const std::u16string key = FoldedKey(p->GetID());
    return String(key.c_str(), static_cast<int>(key.size())).GetHashValue();
}

bool FrameDefTreeTraits::Equal(const FrameDefNode* a, const FrameDefNode* b)
{
    return a == b || FoldedKey(a->GetID()) == FoldedKey(b->GetID());
}

FrameDefNode::FrameDefNode(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

FrameDefNode::~FrameDefNode() = default;

int FrameDefNode::CompareID(const Holdwell::AutoPtrC<FrameDefNode>& other) const
{
    return Private::OrdinalCompare(GetID(), other->GetID());
}

int FrameDefNode::CompareID(const LightString& id) const
{
    return Private::OrdinalCompare(GetID(), id);
}

int FrameDefNode::GetIDHashValue() const
{
    return GetID().GetHashValue();
}

// ---- frames -------------------------------------------------------------------------------

FrameDef::FrameDef(bool threadSafe) : FrameDefNode(threadSafe) {}

FrameDef::~FrameDef() = default;

Holdwell::AutoPtr<FrameDef> FrameDef::Create(bool threadSafe)
{
    return Holdwell::AutoPtr<FrameDef>(new Holdwell::AutoObjectBase<FrameDef>(threadSafe));
}

// The child list is hashed by ID: a frame that stands in one leaves it and enters
// it again at its place under the new ID.
bool FrameDef::SetID(const String& id)
{
    const Private::TreePlaceT<FrameDefNode> place(FrameDefTreeTraits::MakePtr(this));
    if (!place.IsHeld()) {
        m_ID = id;
        return true;
    }
    const std::u16string key = FoldedKey(id);
    if (place.SiblingMatches([&key](const FrameDefNode& sibling) { return FoldedKey(sibling.GetID()) == key; }))
        return false;
    place.Leave();
    m_ID = id;
    place.Return();
    return true;
}

String FrameDef::GetDisplayLabel(unsigned long lcid) const
{
    const auto it = m_DisplayLabels.find(lcid);
    return it == m_DisplayLabels.end() ? String() : it->second;
}

void FrameDef::SetDisplayLabel(unsigned long lcid, const String& label)
{
    if (label.IsEmpty())
        m_DisplayLabels.erase(lcid);
    else
        m_DisplayLabels[lcid] = label;
}

vosk::IteratorT_<vosk::PairT<unsigned long, String>> FrameDef::GetDisplayLabelsIterator() const
{
    std::vector<vosk::PairT<unsigned long, String>> items;
    for (const auto& [lcid, label] : m_DisplayLabels)
        items.emplace_back(lcid, label);
    return Private::Snapshot(std::move(items));
}

void FrameDef::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:FrameDef", false);
    stream.WriteAttribute(u"ID", m_ID);
    stream.WriteAttribute(u"FileName", m_FileName);
    for (const auto& [lcid, label] : m_DisplayLabels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    stream.EndWriteElement(u"kx:FrameDef");
}

// ---- conditional groups -------------------------------------------------------------------

FrameDefConditionalGroup::FrameDefConditionalGroup(bool threadSafe) : FrameDefNode(threadSafe) {}

// Releasing the alternative would release its alternative in turn, as deep as the
// chain is long; instead each group that only this loop holds hands its
// alternative over before it goes.
FrameDefConditionalGroup::~FrameDefConditionalGroup()
{
    Ptr next = m_pAlternativeGroup;
    m_pAlternativeGroup = Ptr();
    while (!next.IsNull()) {
        next->m_pPreviousGroup = nullptr;
        if (next->GetRefCount_() != 1)
            break; // held elsewhere: it heads the rest of the chain now
        const Ptr after = next->m_pAlternativeGroup;
        next->m_pAlternativeGroup = Ptr();
        next = after;
    }
}

FrameDefConditionalGroup::Ptr FrameDefConditionalGroup::Create(bool threadSafe)
{
    return Ptr(new Holdwell::AutoObjectBase<FrameDefConditionalGroup>(threadSafe));
}

String FrameDefConditionalGroup::GetID() const
{
    String id;
    id.FromInt(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), 16, false);
    return id;
}

bool FrameDefConditionalGroup::AddFrameDef(Holdwell::AutoPtr<FrameDef> frame)
{
    return AddChild(Holdwell::AutoPtr<FrameDefNode>(frame));
}

void FrameDefConditionalGroup::SetAlternativeGroup(Ptr group)
{
    if (!group.IsNull()) {
        // A loop closes when this group is `group` or follows it; a new group at the
        // end of a chain is checked at once.
        for (const FrameDefConditionalGroup* p = group.Get(); p; p = p->m_pAlternativeGroup.Get())
            if (p == this)
                Faulter::ThrowAssertException("this is not in the chain of pGroup", kFile, __LINE__);
        FrameDefConditionalGroup* former = group->m_pPreviousGroup;
        if (former && former != this)
            former->m_pAlternativeGroup = Ptr(); // `group` keeps it alive
    }
    if (!m_pAlternativeGroup.IsNull() && m_pAlternativeGroup.Get() != group.Get())
        m_pAlternativeGroup->m_pPreviousGroup = nullptr;
    m_pAlternativeGroup = group;
    if (!group.IsNull())
        group->m_pPreviousGroup = this;
}

FrameDefConditionalGroup::Ptr FrameDefConditionalGroup::GetLastAlternativeGroup()
{
    FrameDefConditionalGroup* last = this;
    while (!last->m_pAlternativeGroup.IsNull())
        last = last->m_pAlternativeGroup.Get();
    return last->Self();
}

FrameDefConditionalGroup::PtrC FrameDefConditionalGroup::GetLastAlternativeGroup() const
{
    return PtrC(const_cast<FrameDefConditionalGroup*>(this)->GetLastAlternativeGroup());
}

FrameDefConditionalGroup::Ptr FrameDefConditionalGroup::Self()
{
    Ptr self;
    self.Attach(this, true);
    return self;
}

FrameDefConditionalGroup::PtrC FrameDefConditionalGroup::Self() const
{
    return PtrC(const_cast<FrameDefConditionalGroup*>(this)->Self());
}

const FrameDefConditionalGroup* FrameDefConditionalGroup::Head() const
{
    const FrameDefConditionalGroup* head = this;
    while (head->m_pPreviousGroup)
        head = head->m_pPreviousGroup;
    return head;
}

Holdwell::CoPtr<ISegment> FrameDefConditionalGroup::GetSegment()
{
    // Frame nodes stand only in frame trees.
    auto* tree = static_cast<FrameDefTree*>(GetTree());
    if (!tree)
        tree = static_cast<FrameDefTree*>(Head()->GetTree());
    return tree ? tree->Segment_() : Holdwell::CoPtr<ISegment>();
}

Holdwell::CoPtrC<ISegment> FrameDefConditionalGroup::GetSegment() const
{
    return const_cast<FrameDefConditionalGroup*>(this)->GetSegment();
}

void FrameDefConditionalGroup::WriteXML(Markwell::XMLWriteStream& stream) const
{
    if (!IsAlternativeGroup())
        WriteXML_(stream);
}

// One kx:If for the chain, its alternatives as markers; a group without children
// is written too, so that reading the chain back keeps it whole.
void FrameDefConditionalGroup::WriteXML_(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:If", false);
    stream.WriteAttribute(u"Cond", m_Condition);
    WriteChildren(*this, stream);
    for (const FrameDefConditionalGroup* group = m_pAlternativeGroup.Get(); group;
         group = group->m_pAlternativeGroup.Get()) {
        if (group->m_Condition.IsEmpty()) {
            stream.BeginWriteElement(u"kx:Else", false);
            stream.EndWriteElement(u"kx:Else");
        } else {
            stream.BeginWriteElement(u"kx:ElseIf", false);
            stream.WriteAttribute(u"Cond", group->m_Condition);
            stream.EndWriteElement(u"kx:ElseIf");
        }
        WriteChildren(*group, stream);
    }
    stream.EndWriteElement(u"kx:If");
}

// ---- the tree -----------------------------------------------------------------------------

FrameDefTree::FrameDefTree(ISegment* segment, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_pSegment(segment)
{}

FrameDefTree::~FrameDefTree() = default;

Holdwell::CoPtr<ISegment> FrameDefTree::Segment_() const
{
    return m_pSegment ? Holdwell::CoPtr<ISegment>(m_pSegment, true) : Holdwell::CoPtr<ISegment>();
}

Holdwell::CoPtr<ISegment> FrameDefTree::GetSegment()
{
    if (!m_pSegment)
        Faulter::ThrowAssertException("m_pSegment != NULL", kFile, __LINE__);
    return Segment_();
}

Holdwell::CoPtrC<ISegment> FrameDefTree::GetSegment() const
{
    return const_cast<FrameDefTree*>(this)->GetSegment();
}

Holdwell::AutoPtr<FrameDefTree> FrameDefTree::Self()
{
    Holdwell::AutoPtr<FrameDefTree> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<FrameDefTree> FrameDefTree::Self() const
{
    return Holdwell::AutoPtrC<FrameDefTree>(const_cast<FrameDefTree*>(this)->Self());
}

void FrameDefTree::WriteXML(Markwell::XMLWriteStream& stream) const
{
    if (GetRoots().IsEmpty())
        return;
    stream.BeginWriteElement(u"kx:FrameDefs", false);
    for (auto it = GetRoots().GetFirst(); it.IsValid(); it.Next())
        it.cref_At()->WriteXML(stream);
    stream.EndWriteElement(u"kx:FrameDefs");
}

} // namespace KelmarDef
