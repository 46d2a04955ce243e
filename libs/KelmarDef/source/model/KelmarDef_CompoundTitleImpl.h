// The one implementation of ICompoundTitle, and how it files itself in its
// segment's table of titles.
#pragma once

#include <KelmarDef_CompoundTitle.h>
#include <KelmarDef_PathPanelMaskExpressions.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_ObjectWithID.h>

#include <cstdint>

namespace KelmarDef {

class SegmentImpl;

class CompoundTitleImpl : public Holdwell::UnknownImplBase,
                          public vosk::IObjectWithLCID,
                          public ICompoundTitle
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // Language 0, no mask, segment or rule; the flag enables the title's lock.
    explicit CompoundTitleImpl(bool threadSafe) : m_Mutex(threadSafe) {}
    static Holdwell::CoPtr<CompoundTitleImpl> Create(bool threadSafe);
    // The implementation behind a title, or null for a title of another class.
    static CompoundTitleImpl* From(ICompoundTitle* title);

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    // Leaves the former segment's table (only an entry that is this very title) and
    // enters the new one's under the title's language, replacing the title held there
    // (which then no longer names that segment). Each segment's lock is taken in
    // turn, never both at once.
    void SetSegment(SegmentImpl* segment);
    SegmentImpl* GetSegmentImpl_() const { return m_pSegment; }
    // The segment holds this title no longer, or is going away.
    void ForgetSegment_(const SegmentImpl* segment)
    {
        if (m_pSegment == segment)
            m_pSegment = nullptr;
    }
    // An attached title moves to the new language's entry of its segment.
    void SetLCID(unsigned long lcid);
    void SetTitleDelimiterRule(Holdwell::AutoPtrC<DelimiterRule> rule) { m_pRule = rule; }
    Holdwell::AutoPtr<PathPanelMask::Expression> GetMask() { return m_pMask; }

    // vosk::IObjectWithLCID: the languages' difference as a 32-bit integer.
    int CompareLCID(unsigned long lcid) const override;
    int CompareLCID(const Holdwell::CoPtrC<vosk::IObjectWithLCID>& other) const override;
    unsigned long GetLCID() const override { return m_nLCID; }
    int GetLCIDHashValue() const override;

    // ICompoundTitle
    bool ContainsField(const LightString& tagIDPath) const override;
    Holdwell::CoPtr<ISegment> GetSegment() override;
    Holdwell::CoPtrC<ISegment> GetSegment() const override;
    String GetTitle(EvalContextBase* context) override;
    void SetMask(Holdwell::AutoPtr<PathPanelMask::Expression> mask) override { m_pMask = mask; }
    void WriteXML(Markwell::XMLWriteStream& stream) const override;
    Holdwell::AutoPtrC<DelimiterRule> GetTitleDelimiterRule() const override { return m_pRule; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Titles are shared read-only between threads, but GetTitle writes the result
    // mode into the mask's fields: it holds this lock from that pass through the
    // evaluation.
    mutable Holdwell::ThreadMutex m_Mutex;
    std::uint32_t m_nLCID = 0;
    Holdwell::AutoPtr<PathPanelMask::Expression> m_pMask;
    SegmentImpl* m_pSegment = nullptr; // not owned: the segment holds the title and clears this
    Holdwell::AutoPtrC<DelimiterRule> m_pRule;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::CompoundTitleImpl, 0xbf3819ec, 0xbea1, 0x4fab, 0x8e, 0x80, 0xd1, 0xed, 0x4b,
                     0x03, 0x18, 0xba);
