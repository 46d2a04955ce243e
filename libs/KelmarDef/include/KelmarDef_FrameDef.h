// A segment's frames: prepared screen layouts, each in a file, that the editor
// shows for blocks of the segment, some of them under conditions. The segment owns
// one FrameDefTree of two node kinds:
//   FrameDef                  a frame: ID, file name, a caption per language;
//   FrameDefConditionalGroup  the frames (and nested groups) shown when its
//                             condition holds; groups chain as if / else if /
//                             else through their alternative group.
// Siblings are keyed by ID ignoring case; a group's ID is its address, so groups
// never clash. An alternative group may also stand in the tree beside its head (the
// definition reader puts it there); every walk skips it and reaches it through the
// head.
//
// What the tree writes ("kx:FrameDefs", nothing for an empty tree):
//   kx:FrameDef      ID, FileName; one kx:DisplayLabel (Language in hex, Value) per label
//   kx:If            a chain: Cond of the head, the head's children, then per
//                    alternative an empty kx:ElseIf (Cond) or, for an empty
//                    condition, kx:Else, followed by that group's children
// A group without children is written all the same, so that a chain read and
// written again keeps every group.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>
#include <vosk_Trees.h>

#include <map>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

struct ISegment;
class FrameDefNode;
class FrameDefTree;

struct FrameDefTreeTraits
    : vosk::Trees::TreeTraitsBaseT<FrameDefNode, FrameDefTree, Holdwell::AutoPtr<FrameDefNode>>
{
    // The ID after case folding.
    static int HashValue(const FrameDefNode* p);
    static bool Equal(const FrameDefNode* a, const FrameDefNode* b);
};

class FrameDefNode : public vosk::Trees::TreeNodeT<FrameDefTreeTraits>, public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    ~FrameDefNode() override;

    // Code units in order, case-sensitive; a prefix is smaller.
    virtual int CompareID(const Holdwell::AutoPtrC<FrameDefNode>& other) const;
    virtual int CompareID(const LightString& id) const;
    virtual String GetID() const = 0;
    virtual int GetIDHashValue() const;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    explicit FrameDefNode(bool threadSafe);
};

class FrameDef : public FrameDefNode
{
public:
    explicit FrameDef(bool threadSafe);
    ~FrameDef() override;
    static Holdwell::AutoPtr<FrameDef> Create(bool threadSafe);

    String GetID() const override { return m_ID; }
    // A frame in a tree is keyed anew; false, the ID kept, when a sibling has the new
    // one (ignoring case).
    bool SetID(const String& id);
    String GetFileName() const { return m_FileName; }
    void SetFileName(const String& fileName) { m_FileName = fileName; }
    // Empty for a language without a label: there is no fall-back.
    String GetDisplayLabel(unsigned long lcid) const;
    // An empty label removes the language's entry.
    void SetDisplayLabel(unsigned long lcid, const String& label);
    int GetDisplayLabelCount() const { return static_cast<int>(m_DisplayLabels.size()); }
    // Ascending language.
    vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const;

    void WriteXML(Markwell::XMLWriteStream& stream) const override;

private:
    String m_ID;
    std::map<unsigned long, String> m_DisplayLabels;
    String m_FileName;
};

class FrameDefConditionalGroup : public FrameDefNode
{
public:
    using Ptr = Holdwell::AutoPtr<FrameDefConditionalGroup>;
    using PtrC = Holdwell::AutoPtrC<FrameDefConditionalGroup>;

    explicit FrameDefConditionalGroup(bool threadSafe);
    // Lets its alternatives go without recursing down a long chain; an alternative
    // held elsewhere is told that it heads its rest of the chain now.
    ~FrameDefConditionalGroup() override;
    static Ptr Create(bool threadSafe);

    // The object's address in hexadecimal: unique while it lives.
    String GetID() const override;
    // A condition in the condition language; empty for a closing else.
    String GetCondition() const { return m_Condition; }
    void SetCondition(const String& condition) { m_Condition = condition; }
    // True for if and else if, false for the closing else.
    bool GetExpectedResult() const { return m_bExpectedResult; }
    void SetExpectedResult(bool expected) { m_bExpectedResult = expected; }

    // Appends the frame as the last child; false when a child has its ID already.
    bool AddFrameDef(Holdwell::AutoPtr<FrameDef> frame);

    // Makes `group` the next of the chain: it leaves a chain it was in, the former
    // alternative leaves this one. A group that would close the chain into a loop
    // (this group or one before it) raises an assertion. An empty group ends the chain.
    void SetAlternativeGroup(Ptr group);
    Ptr GetAlternativeGroup() { return m_pAlternativeGroup; }
    PtrC GetAlternativeGroup() const { return PtrC(m_pAlternativeGroup); }
    bool HasAlternativeGroup() const { return !m_pAlternativeGroup.IsNull(); }
    bool IsAlternativeGroup() const { return m_pPreviousGroup != nullptr; }
    // The group itself when it has no alternative, else the last of its chain.
    Ptr GetLastAlternativeGroup();
    PtrC GetLastAlternativeGroup() const;
    Ptr Self();
    PtrC Self() const;
    // The segment of the tree that holds the chain's head; empty in no tree.
    Holdwell::CoPtr<ISegment> GetSegment();
    Holdwell::CoPtrC<ISegment> GetSegment() const;

    // Nothing for an alternative group: its head writes the chain.
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    // The chain from this group on.
    void WriteXML_(Markwell::XMLWriteStream& stream) const;

private:
    const FrameDefConditionalGroup* Head() const;

    String m_Condition;
    bool m_bExpectedResult = false;
    FrameDefConditionalGroup* m_pPreviousGroup = nullptr; // not owned: it owns this group
    Ptr m_pAlternativeGroup;
};

// The frame tree of one segment, which creates it and outlives its use through it.
class FrameDefTree : public vosk::Trees::TreeT<FrameDefTreeTraits>, public Loomer::MTRefObject
{
public:
    FrameDefTree(ISegment* segment, bool threadSafe);
    ~FrameDefTree() override;

    // Asserts "m_pSegment != NULL".
    Holdwell::CoPtr<ISegment> GetSegment();
    Holdwell::CoPtrC<ISegment> GetSegment() const;
    Holdwell::AutoPtr<FrameDefTree> Self();
    Holdwell::AutoPtrC<FrameDefTree> Self() const;
    // The segment is going away: the tree, held elsewhere, no longer names it.
    void ForgetSegment_() { m_pSegment = nullptr; }

    // "kx:FrameDefs" around the top-level nodes; nothing for an empty tree.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    friend class FrameDefConditionalGroup;
    // Empty without a segment.
    Holdwell::CoPtr<ISegment> Segment_() const;

    ISegment* m_pSegment; // not owned: the segment holds the tree
};

} // namespace KelmarDef
