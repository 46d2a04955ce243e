// Script class instances and the Err object.
#include "convert.h"
#include "vbs_runtime.h"

namespace platform::script::vbs {

namespace {

// Reported by Invoke once the instance has lost its interpreter.
constexpr HResult kHrUnexpected = static_cast<HResult>(0x8000FFFFu);

// An empty name, used when only a dispatch id is known, leaves the message without the quoted
// part.
[[noreturn]] void RaiseNoMember(std::u16string_view name)
{
    std::u16string text(ErrorText(kErrNoSuchMember));
    if (!name.empty()) {
        text += u": '";
        text += name;
        text += u"'";
    }
    Raise(kErrNoSuchMember, text);
}

} // namespace

// The instance shares ownership of the module, while the class definition is held by plain
// pointer. Each field has a slot from the start, in the order of the class's field list.
ScriptInstance::ScriptInstance(Interp* interp, ClassDef* cls, std::shared_ptr<Module> module)
    : TrackedObject(interp->Tracker()), m_interp(interp), m_cls(cls), m_module(std::move(module)),
      m_fields(cls->fields.size())
{
    m_memory.Charge(sizeof(ScriptInstance) + m_fields.size() * sizeof(Value));
    // Fields declared with parentheses hold an array from the start; the others keep the default
    // value.
    for (std::size_t i = 0; i < cls->fields.size(); ++i)
        if (cls->fields[i].isArray)
            m_fields[i] = DeclaredArray(cls->fields[i]);
}

ScriptInstance::~ScriptInstance() = default;

// The fields are swapped out and replaced by as many empty ones before the old values die. Letting
// go of a value can run script that comes back to this instance, and that script then finds a
// field list of the expected size.
void ScriptInstance::ReleaseReferences()
{
    std::vector<Value> dying;
    dying.swap(m_fields);
    m_fields.resize(dying.size());
}

// Gives Class_Terminate its one chance to run, then destroys the instance unless the script has
// stored a new reference to it.
void ScriptInstance::LastRelease()
{
    if (!m_terminated && m_interp && m_cls->terminate) {
        // Set before the call, so that an instance kept alive by its own Class_Terminate does not
        // run it again when it is released later.
        m_terminated = true;
        // One reference stands for this call. Without it, the references taken and dropped while
        // the procedure runs, such as the one CallProcedure holds, would bring the count back to
        // zero and enter this method again.
        m_refs = 1;
        try {
            m_interp->CallProcedure(m_cls->terminate, this, {});
        } catch (...) {
            // Class_Terminate cannot report an error to anyone.
        }
        if (--m_refs != 0)
            return; // Class_Terminate stored a reference to the instance
    }
    DestroyFlat(this, &DestroyObject);
}

// Ids are the position in the member list plus one. Private members are reported as unknown; code
// inside the class reaches them by slot through Evaluator::CallMethodMember instead.
DispId ScriptInstance::GetIdOfName(std::u16string_view name)
{
    for (std::size_t i = 0; i < m_cls->members.size(); ++i)
        if (m_cls->members[i].isPublic && EqualsNoCase(m_cls->members[i].name, name))
            return static_cast<DispId>(i + 1);
    return kDispIdUnknown;
}

Object::MemberKind ScriptInstance::KindOfMember(DispId id)
{
    // A class without a default member has a negative index here; -1 becomes id 0, which the range
    // test below reports as Unknown.
    if (id == kDispIdValue)
        id = m_cls->defaultMember + 1;
    if (id < 1 || static_cast<std::size_t>(id) > m_cls->members.size())
        return MemberKind::Unknown;
    // Public fields count as properties.
    return m_cls->members[id - 1].kind == vbs::MemberKind::Method ? MemberKind::Method : MemberKind::Property;
}

std::vector<std::u16string> ScriptInstance::MemberNames()
{
    std::vector<std::u16string> names;
    for (const ClassMember& m : m_cls->members)
        if (m.isPublic)
            names.push_back(m.name);
    return names;
}

// Reads, writes or calls one member. For a write, the last argument is the new value and those
// before it are indexes or property parameters.
void ScriptInstance::Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result)
{
    if (!m_interp)
        RaiseHResult(kHrUnexpected, u"The object's script engine has been reset");
    if (id == kDispIdValue) {
        if (m_cls->defaultMember < 0)
            RaiseNoMember({});
        id = m_cls->defaultMember + 1;
    }
    if (id < 1 || static_cast<std::size_t>(id) > m_cls->members.size())
        RaiseNoMember({});
    // Keeps the instance alive even if the script run from here drops the last other reference to
    // it.
    RefPtr<Object> hold = RefPtr<Object>::Share(this);
    const ClassMember& m = m_cls->members[id - 1];
    bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
    // With both put flags set, the call counts as a plain assignment.
    bool putRef = (flags & kDispatchPropertyPutRef) && !(flags & kDispatchPropertyPut);
    switch (m.kind) {
    case vbs::MemberKind::Field: {
        Value& field = m_fields[m.field];
        if (put) {
            if (args.empty())
                Raise(kErrArgCount);
            Value v = *args.back().value;
            // Set needs an object, while a plain assignment stores the object's default value.
            if (putRef && !v.IsObject())
                Raise(kErrObjectRequired);
            if (!putRef && v.IsObject())
                v = Plain(v);
            if (args.size() == 1) {
                field = std::move(v);
                return;
            }
            // Indexes before the value mean an element of an array held in the field.
            if (!field.IsArray())
                Raise(kErrTypeMismatch);
            std::vector<std::int32_t> idx;
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                idx.push_back(ToLong(*args[i].value, m_interp->locale()));
            ArrayData* a = field.MutableArray();
            a->elements[a->Offset(idx.data(), idx.size())] = std::move(v);
            return;
        }
        // Works on a copy of the field, because the default member invoked below can run script
        // that assigns to the field.
        Value v = field;
        if (!args.empty()) {
            if (v.IsArray()) {
                std::vector<std::int32_t> idx;
                for (const Arg& a : args)
                    idx.push_back(ToLong(*a.value, m_interp->locale()));
                // The element is copied to a temporary first: it lies inside the array that v
                // gives up in this assignment.
                v = Value(v.arr()->elements[v.arr()->Offset(idx.data(), idx.size())]);
            } else if (v.IsObject() && v.obj()) {
                Value r;
                // Indexes on a field holding an object go to that object's default member.
                v.obj()->Invoke(kDispIdValue, flags, args, &r);
                v = std::move(r);
            } else {
                Raise(kErrTypeMismatch);
            }
        }
        if (result)
            *result = std::move(v);
        return;
    }
    case vbs::MemberKind::Method: {
        if (put)
            RaiseNoMember(m.name);
        Value r = m_interp->CallProcedure(m.method, this, args);
        if (result)
            *result = std::move(r);
        return;
    }
    case vbs::MemberKind::Property: {
        const Procedure* p;
        if (put) {
            p = putRef ? m.set : m.let;
            // A property with only one of Let and Set uses that one for both kinds of assignment.
            if (!p)
                p = putRef ? m.let : m.set;
        } else {
            p = m.get;
        }
        if (!p)
            RaiseNoMember(m.name);
        // The arguments go on unchanged, the new value last, and CallProcedure checks their
        // number.
        Value r = m_interp->CallProcedure(p, this, args);
        if (result && !put)
            *result = std::move(r);
        return;
    }
    }
}

// Bounds are inclusive and start at 0, so an upper bound of 5 makes six elements. Without bounds
// the array is dynamic: fixedSize stays false, which lets ReDim and Erase replace it.
Value DeclaredArray(const VarDecl& d)
{
    std::vector<ArrayBound> bounds;
    for (std::int32_t u : d.upper)
        bounds.push_back({0, static_cast<std::uint32_t>(u + 1)});
    ArrayData* a = ArrayData::Create(bounds);
    a->fixedSize = !d.upper.empty();
    return Value::Array(a);
}

// Takes over what the script can read from Err; the line and column of the error are not kept
// here.
void ErrState::Set(const ScriptError& e)
{
    code = e.code;
    description = e.description;
    source = e.source;
    helpFile = e.helpFile;
    helpContext = e.helpContext;
}

namespace {

// Err: Number (the default), Description, Source, HelpFile, HelpContext, Raise, Clear.
class ErrObjectImpl final : public Object
{
public:
    explicit ErrObjectImpl(Interp* interp) : m_interp(interp) {}

    DispId GetIdOfName(std::u16string_view name) override
    {
        static constexpr std::u16string_view kNames[] = {
            u"Number", u"Description", u"Source", u"HelpFile", u"HelpContext", u"Raise", u"Clear"};
        // The order of the names fixes the ids: Description is 2 and Clear is 7, as the switch in
        // Invoke expects. Number gets the default id, so Err by itself reads the number.
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            if (EqualsNoCase(kNames[i], name))
                return static_cast<DispId>(i == 0 ? kDispIdValue : i + 1);
        return kDispIdUnknown;
    }

    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        ErrState& e = m_interp->err();
        const Locale& locale = m_interp->locale();
        bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
        // Reads or writes one of the three text properties, depending on the flags.
        auto text = [&](std::u16string& field) {
            if (put) {
                field = ToStr(*args.back().value, locale).str();
            } else if (result) {
                *result = Value::Str(field);
            }
        };
        switch (id) {
        case kDispIdValue:
            // The number is stored as an HRESULT and turned back by Number() when it is read.
            if (put)
                e.code = HResultFromNumber(ToLong(*args.back().value, locale));
            else if (result)
                *result = Value::Long(e.Number());
            return;
        case 2:
            text(e.description);
            return;
        case 3:
            text(e.source);
            return;
        case 4:
            text(e.helpFile);
            return;
        case 5:
            if (put)
                e.helpContext = ToLong(*args.back().value, locale);
            else if (result)
                *result = Value::Long(e.helpContext);
            return;
        case 6:
            // DoRaise does not return, so Clear below is not reached from here.
            DoRaise(args, locale);
        case 7:
            e.Clear();
            if (result)
                *result = Value();
            return;
        default:
            Raise(kErrNoSuchMember);
        }
    }

    std::u16string TypeName() override { return u"ErrObject"; }
    MemberKind KindOfMember(DispId id) override
    {
        return id >= 6 ? MemberKind::Method : MemberKind::Property;
    }

private:
    // The arguments are number, source, description, help file and help context; the number alone
    // is required.
    [[noreturn]] void DoRaise(std::span<const Arg> args, const Locale& locale)
    {
        if (args.empty() || args[0].value->IsMissing())
            Raise(kErrArgCount);
        std::int32_t number = ToLong(*args[0].value, locale);
        // 1..65535 are script error numbers, negative ones HRESULTs; 0 and positive
        // numbers beyond 16 bits are neither.
        if (number == 0 || number > 0xFFFF)
            Raise(kErrInvalidCall);
        HResult code = ScriptCodeOfHResult(HResultFromNumber(number));
        // Null for an argument that was left out, whether at the end or between commas.
        auto arg = [&](std::size_t i) -> const Value* {
            return i < args.size() && !args[i].value->IsMissing() ? args[i].value : nullptr;
        };
        // Texts not given are those Err still holds (from an earlier Raise that was
        // not cleared), else the defaults.
        const ErrState& previous = m_interp->err();
        ScriptError err;
        err.code = code;
        if (arg(1))
            err.source = ToStr(*arg(1), locale).str();
        else if (!previous.source.empty())
            err.source = previous.source;
        else
            err.source = u"Microsoft VBScript runtime error";
        if (arg(2))
            err.description = ToStr(*arg(2), locale).str();
        else if (!previous.description.empty())
            err.description = previous.description;
        else
            err.description = ErrorText(NumberFromHResult(code));
        // The help file and context are not taken over from the earlier error.
        if (arg(3))
            err.helpFile = ToStr(*arg(3), locale).str();
        if (arg(4))
            err.helpContext = ToLong(*arg(4), locale);
        // Thrown like an error of the interpreter itself, so that ExecBlock can add the position
        // and On Error Resume Next applies to it.
        throw err;
    }

    Interp* m_interp;
};

} // namespace

Object* CreateErrObject(Interp* interp)
{
    return new ErrObjectImpl(interp);
}

} // namespace platform::script::vbs
