// VBScript.RegExp over the regular expressions of platform/regex, which read a
// pattern as VBScript does and bound the work of a hostile one.
#include "platform/regex.h"
#include "platform/script.h"

#include "convert.h"
#include "dispatch_bridge.h"
#include "locale_info.h"
#include "run_limits.h"
#include "script_objects.h"
#include "text.h"

#include <vector>

namespace platform::script {

namespace {

// Offsets count UTF-16 units and are meaningful only with the subject they were found in, which is
// not held here. Group n of the pattern is at groups[n - 1].
struct MatchInfo
{
    std::size_t start;
    std::size_t length;
    std::vector<std::pair<std::size_t, std::size_t>> groups; // (start, length); start npos: unset
};

// Walks its own vector of values, so a loop in progress does not depend on the collection that
// created it.
class ValuesEnumerator final : public Enumerator
{
public:
    explicit ValuesEnumerator(std::vector<Value> v) : m_values(std::move(v)) {}
    bool Next(Value& out) override
    {
        // At the end out is left untouched, and further calls keep returning false.
        if (m_next >= m_values.size())
            return false;
        out = m_values[m_next++];
        return true;
    }

private:
    std::vector<Value> m_values;
    std::size_t m_next = 0;
};

// A read-only collection: Count and Item(i) (the default, from 0). Execute's
// matches and a match's SubMatches (the texts of its groups).
class Collection final : public Object
{
public:
    Collection(std::vector<Value> items, std::u16string typeName)
        : m_items(std::move(items)), m_typeName(std::move(typeName))
    {}
    DispId GetIdOfName(std::u16string_view name) override
    {
        static constexpr NamedId kNames[] = {{u"Item", kDispIdValue}, {u"Count", 1}};
        return FindNamedId(kNames, name);
    }
    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        // Puts are refused before the id is looked at, so assigning to an unknown member gives the
        // same error as assigning to Count.
        if (flags & (kDispatchPropertyPut | kDispatchPropertyPutRef))
            Raise(kErrNoSuchMember);
        Value r;
        if (id == kDispIdValue) {
            if (args.size() != 1)
                Raise(kErrArgCount);
            // The index is converted under one fixed locale, since a collection holds none of its
            // own.
            std::int32_t i = ToLong(*args[0].value, LocaleFor(1033));
            // The sign is tested before the cast to an unsigned type. With three items, 0 to 2 are
            // accepted, and -1 or 3 raises an invalid call.
            if (i < 0 || static_cast<std::size_t>(i) >= m_items.size())
                Raise(kErrInvalidCall);
            r = m_items[i];
        } else if (id == 1) {
            r = Value::Long(static_cast<std::int32_t>(m_items.size()));
        } else {
            Raise(kErrNoSuchMember);
        }
        // A caller that wants no value passes a null result; the arguments have still been checked
        // by then.
        if (result)
            *result = std::move(r);
    }
    std::u16string TypeName() override { return m_typeName; }
    MemberKind KindOfMember(DispId id) override
    {
        return id == 1 ? MemberKind::Property : MemberKind::Method;
    }
    // Each call gives a new enumerator that starts at the first item.
    Enumerator* NewEnum() override { return new ValuesEnumerator(m_items); }

private:
    std::vector<Value> m_items;
    std::u16string m_typeName;
};

// One match: Value (the default), FirstIndex, Length, SubMatches.
class Match final : public Object
{
public:
    // Copies the texts out of the subject, which need not outlive the constructor. A group that
    // took no part becomes Empty, unlike one that matched an empty text: (a)|(b) on "b" gives
    // Empty and "b".
    Match(std::u16string_view subject, const MatchInfo& m) : m_info(m)
    {
        m_value = String(subject.substr(m.start, m.length));
        for (const auto& [start, length] : m.groups)
            m_groups.push_back(
                start == std::u16string_view::npos ? Value() : Value::Str(subject.substr(start, length)));
    }
    DispId GetIdOfName(std::u16string_view name) override
    {
        static constexpr NamedId kNames[] = {
            {u"Value", 0}, {u"FirstIndex", 1}, {u"Length", 2}, {u"SubMatches", 3}};
        return FindNamedId(kNames, name);
    }
    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        if (flags & (kDispatchPropertyPut | kDispatchPropertyPutRef))
            Raise(kErrNoSuchMember);
        Value r;
        switch (id) {
        case 0:
            r = Value::Str(m_value);
            break;
        case 1:
            r = Value::Long(static_cast<std::int32_t>(m_info.start));
            break;
        case 2:
            r = Value::Long(static_cast<std::int32_t>(m_info.length));
            break;
        case 3:
            // A new collection is built on each read, so two reads of SubMatches give distinct
            // objects with equal contents.
            r = Value::ObjNoAddRef(new Collection(m_groups, u"ISubMatches"));
            break;
        default:
            Raise(kErrNoSuchMember);
        }
        // Only SubMatches accepts arguments. The test follows the switch, so an unknown id is
        // reported as a missing member, whatever its arguments.
        if (!args.empty() && id != 3)
            Raise(kErrArgCount);
        if (!args.empty()) { // m.SubMatches(i)
            // inner keeps the collection alive during the call, because Invoke overwrites r, which
            // would otherwise hold the only reference to it.
            Value inner = r;
            inner.obj()->Invoke(kDispIdValue, flags, args, &r);
        }
        if (result)
            *result = std::move(r);
    }
    std::u16string TypeName() override { return u"IMatch2"; }
    MemberKind KindOfMember(DispId) override { return MemberKind::Property; }

private:
    MatchInfo m_info;
    String m_value;
    std::vector<Value> m_groups;
};

// Holds the pattern and its options and compiles them on first use. Setting a property drops the
// compiled form, and Test, Execute and Replace reach Compile through MatchAt, so a syntax error
// shows up there and not when Pattern is assigned.
class RegExp final : public Object
{
public:
    explicit RegExp(std::uint32_t lcid) : m_locale(LocaleFor(lcid)) {}

    // Properties must stay before kExecute and methods from it on, because KindOfMember tells them
    // apart by comparing the id with it.
    enum Id : DispId
    {
        kPattern = 1,
        kIgnoreCase,
        kGlobal,
        kMultiline,
        kExecute,
        kTest,
        kReplace,
    };

    DispId GetIdOfName(std::u16string_view name) override
    {
        static constexpr std::pair<std::u16string_view, DispId> kNames[] = {
            {u"Pattern", kPattern},     {u"IgnoreCase", kIgnoreCase}, {u"Global", kGlobal},
            {u"Multiline", kMultiline}, {u"Execute", kExecute},       {u"Test", kTest},
            {u"Replace", kReplace}};
        for (const auto& [n, id] : kNames)
            if (EqualsNoCase(n, name))
                return id;
        return kDispIdUnknown;
    }

    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
        Value r;
        // Shared by the three Boolean properties. The new value is the last argument, and it is
        // converted before the field changes, so a failed conversion leaves the old setting and
        // compiled form in place.
        auto flag = [&](bool& field) {
            if (put) {
                field = ToBool(*args.back().value, m_locale);
                m_regex.Reset();
            } else {
                r = Value::Boolean(field);
            }
        };
        auto text = [&](std::size_t i) {
            if (i >= args.size())
                Raise(kErrArgCount);
            return ToStrOrEmpty(*args[i].value, m_locale);
        };
        switch (id) {
        case kPattern:
            if (put) {
                // With no arguments the subtraction wraps to the largest size, which text rejects
                // with the argument count error.
                m_pattern = text(args.size() - 1).str();
                m_regex.Reset();
            } else {
                r = Value::Str(m_pattern);
            }
            break;
        case kIgnoreCase:
            flag(m_ignoreCase);
            break;
        case kGlobal:
            flag(m_global);
            break;
        case kMultiline:
            flag(m_multiline);
            break;
        case kTest: {
            String s = text(0);
            MatchInfo m;
            // A single search from the start answers the question, so Global has no effect here.
            r = Value::Boolean(MatchAt(s.view(), 0, m));
            break;
        }
        case kExecute: {
            // The subject is held in s because the search and the matches under construction only
            // view it. Without a match the script gets an empty collection, not Nothing.
            String s = text(0);
            std::vector<Value> items;
            ForEachMatch(s.view(), [&](const MatchInfo& m) {
                items.push_back(Value::ObjNoAddRef(new Match(s.view(), m)));
            });
            r = Value::ObjNoAddRef(new Collection(std::move(items), u"IMatchCollection2"));
            break;
        }
        case kReplace: {
            String s = text(0);
            if (args.size() < 2)
                Raise(kErrArgCount);
            // The replacement is converted without the Boolean words: True gives "-1".
            const Value& with = *args[1].value;
            String replacement = with.type() == VarType::Boolean
                                     ? String(with.boolVal() ? std::u16string(u"-1") : std::u16string(u"0"))
                                     : text(1);
            r = Value::Str(Replace(s.view(), replacement.view()));
            break;
        }
        default:
            Raise(kErrNoSuchMember);
        }
        if (result)
            *result = std::move(r);
    }

    std::u16string TypeName() override { return u"IRegExp2"; }
    MemberKind KindOfMember(DispId id) override
    {
        // Relies on the order of Id.
        return id >= kExecute ? MemberKind::Method : MemberKind::Property;
    }

private:
    // Does nothing while a compiled form exists, so repeated searches pay for compilation once.
    // Global is not passed in because it only steers the loop in ForEachMatch.
    void Compile()
    {
        if (m_regex.IsCompiled())
            return;
        switch (m_regex.Compile(m_pattern, {m_ignoreCase, m_multiline})) {
        case regex::CompileStatus::Compiled:
            return;
        case regex::CompileStatus::Invalid:
            Raise(kErrRegExpSyntax);
        case regex::CompileStatus::OutOfMemory:
            Raise(kErrOutOfMemory);
        }
    }

    // Finds the first match at or after start and copies its spans into out. False means no match
    // and leaves out as it was; a search that hit its limit or failed raises instead, so it cannot
    // be mistaken for no match.
    bool MatchAt(std::u16string_view subject, std::size_t start, MatchInfo& out)
    {
        Compile();
        switch (m_regex.Match(subject, start)) {
        case regex::MatchStatus::Matched:
            break;
        case regex::MatchStatus::NoMatch:
            return false;
        case regex::MatchStatus::LimitReached:
            Raise(kErrOutOfStack);
        case regex::MatchStatus::Failed:
            Raise(kErrInvalidCall);
        }
        const regex::Span match = m_regex.Group(0);
        out.start = match.start;
        out.length = match.length;
        // ForEachMatch passes the same MatchInfo again and again, so the groups of the match
        // before must go first.
        out.groups.clear();
        // Group 0 is the whole match, so the captures start at 1.
        for (std::uint32_t g = 1; g <= m_regex.GroupCount(); ++g) {
            const regex::Span group = m_regex.Group(g);
            out.groups.emplace_back(group.start, group.length);
        }
        return true;
    }

    // Every match (only the first unless Global); after an empty match the search
    // goes on one unit further, so that it always ends. Each match is bounded by the
    // match limit, and the running engine's time-out is checked before each one, so
    // that a pattern that needs many steps per match ends with the script's time.
    template <class F>
    void ForEachMatch(std::u16string_view subject, F&& f)
    {
        std::size_t pos = 0;
        MatchInfo m;
        // The end position itself is searched, so a pattern can match empty there. The comma
        // operator runs the time check before each search. With Global, a* on "ba" gives an empty
        // match at 0, "a" at 1 and an empty match at 2; then pos is 3 and the loop ends.
        while (pos <= subject.size() && (CheckRunTime(), MatchAt(subject, pos, m))) {
            f(m);
            if (!m_global)
                break;
            pos = m.start + m.length + (m.length == 0 ? 1 : 0);
        }
    }

    // Alternates unmatched stretches of the subject with expanded replacements; copied marks the
    // end of the last match. For "a-b-c" with "-" replaced by "+", the loop builds "a+b+" and the
    // tail adds "c". Without a match the subject comes back unchanged.
    std::u16string Replace(std::u16string_view subject, std::u16string_view replacement)
    {
        std::u16string out;
        std::size_t copied = 0;
        ForEachMatch(subject, [&](const MatchInfo& m) {
            out.append(subject.substr(copied, m.start - copied));
            AppendReplacement(out, subject, m, replacement);
            copied = m.start + m.length;
            // Checked after each match, so a result that keeps growing is stopped early and not
            // only once the loop is over.
            if (out.size() > kMaxStringLength)
                Raise(kErrOutOfStringSpace);
        });
        out.append(subject.substr(copied));
        return out;
    }

    // $& the match, $` before it, $' after it, $$ a dollar, $n / $nn a group.
    static void AppendReplacement(std::u16string& out, std::u16string_view subject, const MatchInfo& m,
                                  std::u16string_view r)
    {
        for (std::size_t i = 0; i < r.size(); ++i) {
            char16_t c = r[i];
            // A dollar at the very end has nothing to introduce and is copied as it is.
            if (c != u'$' || i + 1 >= r.size()) {
                out.push_back(c);
                continue;
            }
            char16_t n = r[i + 1];
            if (n == u'$') {
                out.push_back(u'$');
                ++i;
            } else if (n == u'&') {
                out.append(subject.substr(m.start, m.length));
                ++i;
            } else if (n == u'`') {
                out.append(subject.substr(0, m.start));
                ++i;
            } else if (n == u'\'') {
                out.append(subject.substr(m.start + m.length));
                ++i;
            } else if (n >= u'0' && n <= u'9') {
                std::size_t group = n - u'0';
                std::size_t used = 1;
                // Two digits are taken together only if such a group exists. With 12 groups $12 is
                // group 12; with three it is group 1 followed by a literal 2. $05 is group 5.
                if (i + 2 < r.size() && r[i + 2] >= u'0' && r[i + 2] <= u'9') {
                    std::size_t two = group * 10 + (r[i + 2] - u'0');
                    if (two >= 1 && two <= m.groups.size()) {
                        group = two;
                        used = 2;
                    }
                }
                if (group >= 1 && group <= m.groups.size()) {
                    const auto& [start, length] = m.groups[group - 1];
                    // A group that took no part adds nothing, but its reference is still consumed.
                    if (start != std::u16string_view::npos)
                        out.append(subject.substr(start, length));
                    i += used;
                } else {
                    // A reference to no group, such as $0, stays literal: the dollar is copied
                    // here and the digits in the next rounds.
                    out.push_back(c);
                }
            } else {
                out.push_back(c);
            }
        }
    }

    // A reference, so the Locale must outlive this object.
    const Locale& m_locale;
    std::u16string m_pattern;
    bool m_ignoreCase = false;
    bool m_global = false;
    bool m_multiline = false;
    // Valid only for the current pattern, case and multiline settings, so code that changes one of
    // them must call Reset.
    regex::Pattern m_regex;
};

} // namespace

RefPtr<Object> CreateRegExp(std::uint32_t lcid)
{
    return RefPtr<Object>(new RegExp(lcid));
}

HRESULT CreateRegExpObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_RegExp)
        return REGDB_E_CLASSNOTREG;
    RefPtr<Object> regExp = CreateRegExp(UserDefaultLcid());
    // The dispatch pointer is released whether or not the query succeeds; on success the caller
    // holds the reference that QueryInterface added.
    IDispatch* dispatch = DispatchOf(regExp.get());
    HRESULT hr = dispatch->QueryInterface(iid, out);
    dispatch->Release();
    return hr;
}

} // namespace platform::script
