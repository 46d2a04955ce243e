// The interface objects of TOvRichEdit, each counting on the control's IUnknown, and
// the footnote-link rules they and the control share.
#pragma once

#include "edits/oveditbase_impl.h"
#include "ovrichedit.h"

namespace orvBasePkg::OvRichEdit_Impl {

RichTextControl* Create_RichTextControl(TOvRichEdit* pOwner);
Footnotes* Create_Footnotes(TOvRichEdit* pOwner);
AcceptFootnotesUI* Create_AcceptFootnotesUI(TOvRichEdit* pOwner);
AcceptLinkNavigator* Create_AcceptLinkNavigator(TOvRichEdit* pOwner);

Knobwork::IRichTextControl* AsInterface(RichTextControl* p);
Knobwork::IFootnotes* AsInterface(Footnotes* p);
Knobwork::IAcceptFootnotesUI* AsInterface(AcceptFootnotesUI* p);
Knobwork::IAcceptLinkNavigator* AsInterface(AcceptLinkNavigator* p);

// The markers of footnote links, matched ignoring case.
inline constexpr char16_t kAlphaMarker[] = u"file://an@";
inline constexpr char16_t kNumericMarker[] = u"file://fn@";
inline constexpr int kMarkerLength = 10;

// A longer name is the greater; names of one length compare as text (case counts).
int CompareAlphaFootnotes(const Knobwork::StringW& a, const Knobwork::StringW& b);
// The greatest name of letters A-Z, a-z after an alphabetic marker in the text ("" for
// none) and the greatest number after a numeric one (0 for none), each candidate
// running to the next white space.
Knobwork::StringW LastAlphaFootnoteIn(const Knobwork::StringW& text);
int LastNumericFootnoteIn(const Knobwork::StringW& text);
// a for an empty name, the last letter a-y stepped on, z followed by an a, else a.
Knobwork::StringW NextAlphaFootnote(Knobwork::StringW name);

} // namespace orvBasePkg::OvRichEdit_Impl
