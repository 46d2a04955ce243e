/*
 * Edits tag paths and IconClass notations as plain text, with no look-up of the tags they name.
 * The path functions add or strip bracketed group indexes and split a path at its first dot. The
 * notation functions scan once from left to right with a parenthesis depth that decides whether a
 * character is copied, changed or dropped. They return new texts; only AddIndexToRepeatedGroupPath
 * changes its argument in place.
 */
#include <KelmarDef_TagPaths.h>

#include <Textura_Functions.h>

#include <string>

namespace KelmarDef {

namespace {

using Text = Textura::StringT<char16_t>;

Text Made(const std::u16string& s)
{
    return Text(s.c_str(), static_cast<int>(s.size()));
}

int FindLast(const Text& s, char16_t c)
{
    // The test sees i before it is lowered, so the scan runs from the last unit down to 0 and is
    // skipped for an empty text.
    for (int i = s.Length(); i-- > 0;) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

int FindFirst(const Text& s, char16_t c)
{
    for (int i = 0; i < s.Length(); ++i) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void TrimRightBlanks(std::u16string& s)
{
    // Removes plain spaces only; tabs and other white space stay.
    while (!s.empty() && s.back() == u' ')
        s.pop_back();
}

} // namespace

void AddIndexToRepeatedGroupPath(Text& path, int index)
{
    // Only the last index is replaced: "a[1].b[2].c" with index 3 first becomes "a[1].b.c" and
    // then "a[1].b[3].c".
    const int close = FindLast(path, u']');
    const int open = FindLast(path, u'[');
    // Only a "[" before the last "]" makes an index; a stray bracket loses nothing.
    if (close > 0 && open >= 0 && open < close)
        path.Remove(open, close - open + 1);
    // An index below 1 just removes the old one.
    if (index < 1)
        return;
    const Text bracketed = Text(u"[") + Text().FromInt(index) + Text(u"]");
    // Searched after the removal, which may have shifted the dot. The index goes before the last
    // dot; without a dot, or with one at the very start, it is appended.
    const int dot = FindLast(path, u'.');
    if (dot <= 0)
        path += bracketed;
    else
        path.Insert(dot, bracketed.c_str(), bracketed.Length());
}

Text RemoveIndexFromRepeatedGroupPath(Text path)
{
    if (FindFirst(path, u'[') < 0)
        return path;
    std::u16string out;
    int depth = 0;
    for (int i = 0; i < path.Length(); ++i) {
        const char16_t c = path[i];
        if (c == u'[')
            ++depth;
        // Tested between raising and lowering the depth, so both brackets are dropped with their
        // content: "a[1].b[2]" gives "a.b". An unclosed "[" drops the rest.
        if (depth == 0)
            out.push_back(c);
        if (c == u']' && depth > 0) // a stray "]" must not hide the rest of the path
            --depth;
    }
    return Made(out);
}

Text TagPathToTagParentID(Text path)
{
    // "900.a.b" gives "900"; a path without a dot is returned whole.
    const int dot = FindFirst(path, u'.');
    return dot < 0 ? path : path.Left(dot);
}

Text TagPathToTagID(Text path)
{
    // "900.a.b" gives "a.b". Without a dot the whole path comes back, the same result as from
    // TagPathToTagParentID.
    const int dot = FindFirst(path, u'.');
    return dot < 0 ? path : path.Substring(dot + 1, path.Length() - 1);
}

namespace IconClass {

Text NeglectLetterDuplicates(const Text& notation)
{
    // Outside parentheses a doubled letter becomes single, "25FF23" giving "25F23", while a single
    // letter before white space or at the end is doubled, "25F" giving "25FF".
    std::u16string out;
    int depth = 0;
    const int n = notation.Length();
    for (int i = 0; i < n;) {
        const char16_t c = notation[i++];
        if (c == u'(') {
            ++depth;
            out.push_back(c);
        } else if (c == u')') {
            --depth;
            out.push_back(c);
        } else if (!IsAsciiLetter(c) || depth != 0) {
            out.push_back(c);
        } else {
            out.push_back(c);
            if (i >= n) {
                out.push_back(c);
            } else {
                // The following unit is consumed here too. If it repeats the letter, nothing more
                // is written, which is what drops the duplicate.
                const char16_t next = notation[i++];
                if (next != c) {
                    if (Textura::IsSpace(next))
                        out.push_back(c);
                    out.push_back(next);
                    // A parenthesis right after a letter still opens or closes a part,
                    // so that the letters inside stay as they are.
                    if (next == u'(')
                        ++depth;
                    else if (next == u')')
                        --depth;
                }
            }
        }
    }
    return Made(out);
}

Text RemoveKeyNumberPart(const Text& notation)
{
    std::u16string out;
    // Text inside parentheses waits here until the closing one shows whether it is a key: "25F
    // (+12) 3" gives "25F 3", but "25F (A) 3" stays as it is.
    std::u16string part;
    int depth = 0;
    bool key = false;
    const int n = notation.Length();
    for (int i = 0; i < n; ++i) {
        const char16_t c = notation[i];
        if (c == u'(') {
            ++depth;
            part.push_back(c);
        } else if (c == u')') {
            --depth;
            if (!key) {
                out += part;
                out.push_back(c);
            } else if (i + 1 < n) {
                // The space after a dropped key goes with it, so that two spaces do not meet; any
                // other unit is kept.
                const char16_t next = notation[++i];
                if (!Textura::IsSpace(next))
                    out.push_back(next);
            }
            key = false;
            part.clear();
        } else if (depth <= 0) {
            out.push_back(c);
        } else if (c == u'+') {
            key = true;
        } else {
            part.push_back(c);
        }
    }
    out += depth > 0 && !key ? part : std::u16string(); // an unclosed part is kept
    TrimRightBlanks(out);
    return Made(out);
}

Text RemoveAuxiliaryPart(const Text& notation)
{
    std::u16string out;
    int depth = 0;
    for (int i = 0; i < notation.Length(); ++i) {
        const char16_t c = notation[i];
        if (c == u'(') {
            ++depth;
            out.push_back(c);
        } else if (c == u')') {
            if (depth > 0) // a stray ")" must not hide the rest
                --depth;
            // Emptied parentheses keep a space as a mark of the missing text: "11H(A)3" gives
            // "11H( )3".
            out += u" )";
        } else if (depth == 0) {
            out.push_back(c);
        }
    }
    return Made(out);
}

Text RemoveAllBrackets(const Text& notation)
{
    std::u16string out;
    int depth = 0;
    bool dropBlank = false;
    for (int i = 0; i < notation.Length(); ++i) {
        const char16_t c = notation[i];
        if (c == u'(') {
            // Of the blanks around a removed part one is enough: "25F (A) 3" gives "25F 3".
            if (depth == 0 && i > 0 && notation[i - 1] == u' ')
                dropBlank = true;
            ++depth;
        } else if (c == u')') {
            if (depth > 0)
                --depth;
        } else if (depth == 0) {
            if (c == u' ' && dropBlank)
                dropBlank = false;
            else
                out.push_back(c);
        }
    }
    TrimRightBlanks(out);
    // A part at the very start has no blank before it, so the one after it is still there: "(A)
    // 25F" leaves " 25F" until this trims it.
    std::size_t first = 0;
    while (first < out.size() && out[first] == u' ')
        ++first;
    return Made(out.substr(first));
}

} // namespace IconClass

} // namespace KelmarDef
