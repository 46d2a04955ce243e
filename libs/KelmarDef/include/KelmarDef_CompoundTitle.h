// Compound titles: how the title of a block is put together from its fields for
// one language. A title holds a path-panel mask and a delimiter rule and evaluates
// the mask against a block. A segment keeps at most one title per language; the
// title knows its segment and its language.
#pragma once

#include <KelmarDef_DelimiterRule.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

struct ISegment;
class EvalContextBase;
namespace PathPanelMask {
class Expression;
}

struct ICompoundTitle : public IUnknown
{
    // Whether a field node of the mask has exactly this tag-ID path (respecting case).
    virtual bool ContainsField(const Textura::LightStringT<char16_t>& tagIDPath) const = 0;
    // Empty while the title is in no segment.
    virtual Holdwell::CoPtr<ISegment> GetSegment() = 0;
    virtual Holdwell::CoPtrC<ISegment> GetSegment() const = 0;
    // The mask's text for the block of the context, its fields reading their first
    // term only (a field set to all terms keeps them); "" without a context. The
    // mask must be set ("!m_pExpression.IsEmpty()").
    virtual Textura::StringT<char16_t> GetTitle(EvalContextBase* context) = 0;
    // The title shares the expression with the caller.
    virtual void SetMask(Holdwell::AutoPtr<PathPanelMask::Expression> mask) = 0;
    // "kx:CompoundTitle" with "Language", "TitleDelimiterRule" when a rule is set,
    // and a mask that is one literal as "Value", any other as a "kx:Mask" child.
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;
    // May be empty.
    virtual Holdwell::AutoPtrC<DelimiterRule> GetTitleDelimiterRule() const = 0;

protected:
    ~ICompoundTitle() = default;
};

using CompoundTitlePtr = Holdwell::CoPtr<ICompoundTitle>;
using CompoundTitlePtrC = Holdwell::CoPtrC<ICompoundTitle>;

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ICompoundTitle, 0x3423ccbf, 0x7825, 0x4d69, 0x8f, 0x47, 0x96, 0x0b, 0x66,
                     0xec, 0x4d, 0x94);
