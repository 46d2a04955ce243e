// A host object for script tests: ok(condition, message) records each assertion a
// script makes about itself; failures keep their message.
#pragma once

#include "convert.h"
#include "object.h"
#include "text.h"

#include <string>
#include <vector>

namespace platform::script::test {

// Gives a script one callable member, ok: GetIdOfName turns the name into id 1, and Invoke with
// that id counts a pass or stores the message. The test reads passed and failures after the script
// has run.
class AssertHost final : public Object
{
public:
    int passed = 0;
    std::vector<std::string> failures;

    DispId GetIdOfName(std::u16string_view name) override
    {
        if (EqualsNoCase(name, u"ok"))
            return 1;
        return kDispIdUnknown;
    }

    std::vector<std::u16string> MemberNames() override { return {u"ok"}; }

    void Invoke(DispId id, std::uint16_t, std::span<const Arg> args, Value* result) override
    {
        if (id != 1 || args.size() != 2)
            Raise(kErrArgCount);
        const Locale& en = LocaleFor(1033);
        Value cond = *args[0].value;
        // Null and Error are ruled out before ToBool is called, so such a condition counts as a
        // failed assertion and keeps its message.
        bool good = !cond.IsNull() && cond.type() != VarType::Error && ToBool(cond, en);
        if (good)
            ++passed;
        else
            failures.push_back(Narrow(ToStrOrEmpty(*args[1].value, en).view()));
        if (result)
            *result = Value::Boolean(good);
    }

    static RefPtr<AssertHost> Create() { return RefPtr<AssertHost>(new AssertHost); }
};

} // namespace platform::script::test
