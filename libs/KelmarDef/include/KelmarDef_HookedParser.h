// The driver shared by the expression parsers that report to the reader base (data
// paths, path-panel masks): errors go to the reader base with line -1 and the
// character position; once the parse has stopped (the node limit passed) nothing
// more is reported and no tree is handed out.
#pragma once

#include <KelmarDef_TextCursor.h>

#include <Holdwell_RefObject.h>
#include <Lexmoor_Reader.h>
#include <Textura_String.h>

namespace KelmarDef::Private {

class HookedParser : public Holdwell::RefObject, public Lexmoor::ReaderBase, protected TextCursor
{
public:
    // Report to the reader base: line -1, the position as column.
    void Error(int position, const Textura::StringT<char16_t>& message);

protected:
    // Takes a copy of the text and starts counting nodes afresh.
    void Start(const Textura::StringT<char16_t>& text);

    // Counts a node that may deepen the tree; past the limit the error is reported
    // and the parse ends (false).
    bool Deepen();

    // Hands out what was read: a tree with an open operand is refused as incomplete,
    // and after a stop nothing is handed out.
    template <class Ptr>
    void Finish(Ptr root, Ptr& tree)
    {
        if (!root.IsNull() && !root->IsComplete()) {
            Error(Pos(), Textura::StringT<char16_t>(u"Expression is not complete."));
            root = Ptr();
        }
        if (!m_bStopped)
            tree = root;
    }

    // "(" expression ")", counted in `depth` while it is read: the inner tree, or
    // null after a reported error (an incomplete inner tree is one).
    template <class Ptr, class F>
    Ptr ReadParenthesised(int& depth, F readInner)
    {
        if (!SkipChar(u'(')) {
            Error(Pos(), Textura::StringT<char16_t>(u"Opening parenthesis expected"));
            return Ptr();
        }
        if (!Deepen())
            return Ptr();
        Ptr inner;
        {
            DepthScope scope(depth);
            inner = readInner();
            SkipBlanks();
            if (!SkipChar(u')')) {
                Error(Pos(), Textura::StringT<char16_t>(u"Closing parenthesis expected"));
                inner = Ptr();
            }
        }
        if (inner.IsNull())
            return Ptr();
        if (!inner->IsComplete()) {
            Error(Pos(), Textura::StringT<char16_t>(u"Expression is not complete."));
            return Ptr();
        }
        return inner;
    }

    // A term, then one step after another for as long as `next(root, more)` sets
    // `more`, blanks skipped before each. An error raised inside a step is reported
    // again at the position where reading stands and ends the expression.
    template <class Ptr, class Term, class Next>
    Ptr ReadExpression(Term readTerm, Next next)
    {
        const int start = Pos();
        SkipBlanks();
        if (AtEnd()) {
            Error(start, Textura::StringT<char16_t>(u"Expression expected"));
            return Ptr();
        }
        Ptr root = readTerm();
        for (;;) {
            if (root.IsNull() || m_bStopped)
                return root;
            SkipBlanks();
            if (AtEnd())
                return root;
            bool more = false;
            auto step = [&] { next(root, more); };
            if (!RunGuarded([](void* context) { (*static_cast<decltype(step)*>(context))(); }, &step) ||
                !more)
                return root;
        }
    }

    int m_nNodes = 0;
    bool m_bStopped = false;

private:
    bool RunGuarded(void (*step)(void*), void* context);
};

} // namespace KelmarDef::Private
