/*
 * Implements one block definition: an ID, the segment whose fields its blocks use and optional
 * labels of its own. Labels come from the segment until the first one is set here. CreateBlockDef
 * hands out an empty object, so the segment has to be set before anything asks for the segment's
 * ID or an inherited label.
 */
#include "KelmarDef_Ordinal.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_Segment.h>

#include <Holdwell_ComObj.h>

#include <platform/chartype.h>

#include <map>
#include <string>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

std::u16string Folded(const LightString& text)
{
    std::u16string key(text.c_str(), static_cast<std::size_t>(text.Length()));
    platform::FoldCaseInPlace(key.data(), key.size());
    return key;
}

// A block definition: its ID, the segment whose fields its blocks hold and its own
// display labels by language. Built on one thread by a reader, read-only afterwards.
class BlockDefImpl : public Holdwell::UnknownImplBase, public IBlockDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit BlockDefImpl(bool threadSafe) : m_bThreadSafe(threadSafe) {}

    String GetID() const override { return m_ID; }
    Holdwell::CoPtr<ISegment> GetSegment() override { return m_pSegment; }
    Holdwell::CoPtrC<ISegment> GetSegment() const override { return m_pSegment; }
    int CompareID(const LightString& id) const override
    {
        // Case does not count: both IDs are folded in copies first, so "Memo" and "MEMO" give 0
        // while GetID keeps the spelling that was set.
        const std::u16string a = Folded(m_ID), b = Folded(id);
        return Private::OrdinalCompare(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                       static_cast<int>(b.size()));
    }
    String GetSegmentID() const override { return m_pSegment->GetID(); }
    String GetDisplayLabel(LCID language) const override
    {
        // Own labels replace the segment's as a whole, not language by language: with a label for
        // 1033 alone, asking for 1031 gives an empty string and not the segment's text.
        // GetDisplayLabelCount switches over at the same point.
        if (m_Labels.empty())
            return m_pSegment->GetDisplayLabel(language);
        const auto found = m_Labels.find(language);
        return found == m_Labels.end() ? String() : found->second;
    }
    int GetDisplayLabelCount() const override
    {
        return m_Labels.empty() ? m_pSegment->GetDisplayLabelCount() : static_cast<int>(m_Labels.size());
    }
    void SetDisplayLabel(LCID language, const String& label) override
    {
        // An empty label removes the language; removing the last one brings the segment's labels
        // back.
        if (label.IsEmpty())
            m_Labels.erase(language);
        else
            m_Labels[language] = label;
    }
    void SetID(const String& id) override { m_ID = id; }
    void SetSegment(Holdwell::CoPtr<ISegment> segment) override { m_pSegment = std::move(segment); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IBlockDef>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }

private:
    [[maybe_unused]] bool m_bThreadSafe;
    String m_ID;
    Holdwell::CoPtr<ISegment> m_pSegment;
    std::map<LCID, String> m_Labels;
};

} // namespace

Holdwell::CoPtr<IBlockDef> CreateBlockDef(bool threadSafe)
{
    const Holdwell::CoPtr<BlockDefImpl> def(new Holdwell::UnknownImplT<BlockDefImpl>(threadSafe));
    return Holdwell::CoPtr<IBlockDef>(static_cast<IBlockDef*>(def.Get()), true);
}

} // namespace KelmarDef
