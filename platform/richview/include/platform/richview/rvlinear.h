// Linear character positions over a document: every character of a text item counts
// 1, every other item 1 except a list marker (0), and every item that begins a line
// after item 0 adds RVCharsPerLineBreak() characters before itself. So "ab" and "c"
// in two paragraphs at 2 characters per break are 5 long: "a" 0, "b" 1, the break 2
// and 3, "c" 4, the end 5.
#pragma once

namespace RichView {

class TCustomRichView;

// Process-wide, 1 by default; only 1 and 2 are allowed (an assertion otherwise).
int RVCharsPerLineBreak();
void RVSetCharsPerLineBreak(int count);

int RVGetLinearPos(const TCustomRichView* rv, int itemNo, int offset);
// The position of a linear one, clamped to the document: at the boundary of two items
// of one line the start of the later; inside a line break or on its first character
// the end of the item before the break. False (both -1) for an empty document.
bool RVGetItemAt(const TCustomRichView* rv, int linear, int& itemNo, int& offset);
int RVGetLinearLength(const TCustomRichView* rv);

// The linear start of the selection's anchor and the signed length to its caret.
void RVGetSelection(const TCustomRichView* rv, int& start, int& length);
// Selects from `start` to `start + length`, both clamped to the document.
void RVSetSelection(TCustomRichView* rv, int start, int length);
int RVGetLinearCaretPos(const TCustomRichView* rv);
void RVSetLinearCaretPos(TCustomRichView* rv, int pos);

} // namespace RichView
