/*
 * Checks reference-counted values and the variants that hold them: type names, ordering, hashing,
 * conversion, copying, moving and release. Values are made through the helpers Make, Text and
 * TextA, and the tests read them back through As, GetValue or the reference count. Large sets of
 * kinds and comparisons run as tables, with a trace naming the failing row. Ownership tests depend
 * on exact counts, so an extra pointer kept in such a test changes its expected numbers. The last
 * two tests move values between threads and past a thread's end, where the order of release
 * matters.
 */
#include "ZEPT_TestSupport.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables fix only the direction of an order and
// not the size of the number returned.
int Sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

ByteArray Bytes(std::initializer_list<unsigned char> bytes)
{
    ByteArray array;
    for (const unsigned char b : bytes)
        array.Add(b);
    return array;
}

// Takes the pointer by reference, so the call itself adds nothing to the count. The pointer must
// not be empty, and a value not derived from RefCounted makes the cast throw std::bad_cast.
int Count(const IValuePtr& value)
{
    return dynamic_cast<const Holdwell::RefCounted&>(*value).GetRefCount();
}

} // namespace

TEST(Value, EachKindNamesItsTypeCategoryAndBinaryness)
{
    // The Probe is held through a pointer to its base. Its row expects the base in the name, so
    // the name follows the pointer's declared type and not the object's own class.
    Holdwell::AutoPtr<Holdwell::RefObjectBase> probe(new Holdwell::AutoObjectBase<Probe>());
    const struct
    {
        IValuePtr value;
        const char* name;
        int category;
    } cases[] = {
        {TextA("a"), "Textura::StringT<char>", 1},
        {Text(u"a"), "Textura::StringT<wchar_t>", 1},
        {Make<signed char>(1), "signed char", 2},
        {Make<unsigned char>(1), "unsigned char", 2},
        {Make<short>(1), "short", 2},
        {Make<unsigned short>(1), "unsigned short", 2},
        {Make(1), "int", 2},
        {Make(1u), "unsigned int", 2},
        {Make(1ll), "__int64", 2},
        {Make(1ull), "unsigned __int64", 2},
        {Make(1.0f), "float", 3},
        {Make(1.0), "double", 3},
        {Make(true), "bool", 4},
        {Make(Chronel::DateTime()), "Chronel::DateTime", 5},
        {Make(Bytes({1})), "vosk::ArrayT<unsigned char>", -1},
        {Make(probe), "Holdwell::AutoPtr<Holdwell::RefObjectBase>", 8},
        {Make(Holdwell::AutoPtr<Probe>()), "Holdwell::AutoPtr<ZeptTest::Probe>", 8},
        {Make(Holdwell::CoPtrC<IUnknown>()), "Holdwell::CoPtrC<IUnknown>", 7},
        {Make(Holdwell::AutoPtrC<Probe>()), "Holdwell::AutoPtrC<ZeptTest::Probe>", 8},
        {IValuePtr(new VariantValue(2.5)), "double", 3},
        {IValuePtr(new VariantValue()), "NULL", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, Narrow(c.value->GetTypeName()));
        EXPECT_EQ(c.category, c.value->GetCategory());
        // Category -1 and being binary must go together: the byte array row has to report both,
        // and each other row neither.
        EXPECT_EQ(c.category == -1, c.value->IsBinary());
    }
    // A variant counts as binary by the type it holds, even when the array has no bytes.
    EXPECT_TRUE(VariantValue(Bytes({})).IsBinary());
}

TEST(Value, CompareReadsTheOtherValueAsThisValuesType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A default date-time is the earlier of the pair, and the lambda lets the later one be const
    // although Combine fills it in place.
    const Chronel::DateTime early, late = [] {
        Chronel::DateTime d;
        d.Combine(2000, 1, 1, 0, 0, 0, 0);
        return d;
    }();
    // The left value's type decides the reading, so swapping sides need not flip the sign. With 9
    // on the left, the text 10 is read as a number and 9 < 10 gives -1; with the text on the left,
    // "10" sorts before "9" and gives -1 again. The NaN rows also expect -1 in both directions.
    const struct
    {
        const char* what;
        IValuePtr a;
        // May be empty, which stands for the empty source. The left side may not, since Compare is
        // called on it.
        IValuePtrC b;
        // Some rows guard against shortcuts. Subtracting 1 from 4294967295 and reading the result
        // as int would give -2, not a positive sign, and byte 200 read as signed would be -56,
        // below 100. "int" before "NULL" is not code unit order either, as 'i' is 105 and 'N' is
        // 78.
        int sign;
    } cases[] = {
        {"5 < 7", Make(5), Make(7), -1},
        {"5 = 5", Make(5), Make(5), 0},
        {"unsigned max > 1", Make(4294967295u), Make(1u), 1},
        {"-1 < 1 as signed 64 bits", Make(-1ll), Make(1ll), -1},
        {"false < true", Make(false), Make(true), -1},
        {"NaN < 1", Make(nan), Make(1.0), -1},
        {"1 < NaN", Make(1.0), Make(nan), -1},
        {"NaN < NaN", Make(nan), Make(nan), -1},
        {"2.5 > 2", Make(2.5), Make(2), 1},
        {"int 9 against the text 10", Make(9), Text(u"10"), -1},
        {"the text 10 against int 9", Text(u"10"), Make(9), -1},
        {"int 9 against the text abc (0)", Make(9), Text(u"abc"), 1},
        {"int against a date-time: by type name", Make(1), Make(early), 1},
        {"date-time against int", Make(early), Make(1), -1},
        {"date-times by ticks", Make(early), Make(late), -1},
        {"text against the empty source", Text(u"abc"), IValuePtrC(), 1},
        {"empty text against the empty source", Text(u""), IValuePtrC(), 0},
        {"int against the empty source: int < NULL", Make(1), IValuePtrC(), -1},
        {"narrow and wide text", TextA("b"), Text(u"a"), 1},
        {"bytes {1,2} < {1,2,3}", Make(Bytes({1, 2})), Make(Bytes({1, 2, 3})), -1},
        {"bytes {2} > {1,9}", Make(Bytes({2})), Make(Bytes({1, 9})), 1},
        {"bytes {200} > {100}", Make(Bytes({200})), Make(Bytes({100})), 1},
        {"bytes against their text", Make(Bytes({65})), TextA("A"), 1},
        {"empty variant against empty", IValuePtr(new VariantValue()), IValuePtrC(), 0},
        {"empty variants", IValuePtr(new VariantValue()), IValuePtr(new VariantValue()), 0},
        {"empty variant against a value", IValuePtr(new VariantValue()), Make(1), -1},
        {"variant against the empty source", IValuePtr(new VariantValue(1)), IValuePtrC(), 1},
        {"variant by its value", IValuePtr(new VariantValue(3)), Text(u"4"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sign, Sign(c.a->Compare(c.b)));
    }
    const IValuePtr bytes = Make(Bytes({1, 2}));
    EXPECT_EQ(0, bytes->Compare(bytes));
}

TEST(Value, ObjectPointersCompareAndHashByAddress)
{
    Holdwell::AutoPtr<Probe> a(new Holdwell::AutoObjectBase<Probe>());
    Holdwell::AutoPtr<Probe> b(new Holdwell::AutoObjectBase<Probe>());
    // Both objects are alive, so their addresses differ and equality needs no branch. The next
    // check compares without Sign, so Compare must return exactly -1 or 1 here.
    const int order = a.Get() < b.Get() ? -1 : 1;
    EXPECT_EQ(order, Make(a)->Compare(Make(b)));
    // The same object seen through a base pointer type must still compare equal.
    EXPECT_EQ(0, Make(a)->Compare(Make(Holdwell::AutoPtr<Holdwell::RefObjectBase>(a))));
    EXPECT_EQ(Make(a)->GetHashValue(), Make(a)->GetHashValue());
    // A number does not convert to a pointer: the type names decide.
    EXPECT_EQ(-1, Sign(Make(a)->Compare(Make(1))));
}

TEST(Value, HashesAreEqualForEqualPayloadsAndNeverNegative)
{
    EXPECT_EQ(0u, Make(ByteArray())->GetHashValue());
    EXPECT_EQ(Make(Bytes({1, 2, 3}))->GetHashValue(), Make(Bytes({1, 2, 3}))->GetHashValue());
    EXPECT_NE(Make(Bytes({1, 2, 3}))->GetHashValue(), Make(Bytes({3, 2, 1}))->GetHashValue());
    // The value's hash is the string's own hash, cast because the two return types may differ in
    // sign.
    EXPECT_EQ(static_cast<std::uint32_t>(Textura::StringW(u"abc").GetHashValue()),
              Text(u"abc")->GetHashValue());
    // A variant passes on the hash of the value it holds, so wrapped and plain values hash alike;
    // an empty one gives 0.
    EXPECT_EQ(Make(7)->GetHashValue(), IValuePtr(new VariantValue(7))->GetHashValue());
    EXPECT_EQ(0u, IValuePtr(new VariantValue())->GetHashValue());
    std::vector<std::uint32_t> hashes;
    for (const IValuePtr& v : {Make(Bytes({255, 255, 255, 255, 255, 255, 255})), Make(-1), Make(-1ll),
                               Make(-1.5), Make(-1.5f), Make(true), Make(Chronel::DateTime::Now())})
        EXPECT_LT(v->GetHashValue(), 0x80000000u);
}

TEST(Value, EmptySourcesReadAsEmptyTextOrBytesOnly)
{
    const IValuePtrC empty;
    EXPECT_TRUE(CanConvert<StringA>(empty));
    EXPECT_TRUE(CanConvert<StringW>(empty));
    EXPECT_TRUE(CanConvert<ByteArray>(empty));
    EXPECT_TRUE(CanConvert<IValuePtr>(empty));
    // Numbers and bool have no reading for an empty source, so conversion is refused instead of
    // yielding 0 or false.
    EXPECT_FALSE(CanConvert<int>(empty));
    EXPECT_FALSE(CanConvert<bool>(empty));
    EXPECT_EQ(u"", Wide(As<StringW>(empty)));
    EXPECT_EQ(0, As<ByteArray>(empty).Count());
    EXPECT_EQ("Could not convert null variant to type double", RaisedText([&] { As<double>(empty); }));
    EXPECT_EQ("Could not convert null variant to type __int64",
              RaisedText([] { Value<long long>{VariantValue()}; }));
}

TEST(Value, TextConstructorParsesAndNeverRaises)
{
    // The parsed number wraps into the target type: -1 modulo 256 is 255. Text without a number
    // gives 0, and text after a number is ignored, as in "2.5 m".
    EXPECT_EQ(255, Value<unsigned char>(StringW(u"-1")).GetValue());
    EXPECT_EQ(0, Value<unsigned char>(StringW(u"none")).GetValue());
    EXPECT_EQ(31, Value<int>(StringW(u" 0x1F")).GetValue());
    EXPECT_EQ(2.5, Value<double>(StringW(u"2.5 m")).GetValue());
    EXPECT_FALSE(Value<bool>(StringW(u"perhaps")).GetValue());
    EXPECT_TRUE(Value<bool>(StringW(u"Yes")).GetValue());
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // so "\xDFe" would be read as one character.
    EXPECT_EQ("Gr\xFC\xDF"
              "e",
              Narrow(Value<StringA>(StringW(u"Gr\u00FC\u00DFe")).GetValue()));
}

TEST(Value, VariantConstructorConverts)
{
    EXPECT_EQ(12, Value<int>(VariantValue(StringW(u"12"))).GetValue());
    EXPECT_EQ(u"12", Wide(Value<StringW>(VariantValue(12)).GetValue()));
    // The variant and the value are temporaries gone after this statement, so the array is kept as
    // a copy of its own.
    const ByteArray copied = Value<ByteArray>(VariantValue(Bytes({7, 8}))).GetValue();
    EXPECT_EQ(2, copied.Count());
    EXPECT_EQ(8, copied[1]);
    EXPECT_EQ("Could not convert value of type ZEPT::Value<double> to type bool",
              RaisedText([] { Value<bool>(VariantValue(1.5)); }));
}

TEST(Value, CloneCopiesThePayloadAndAVariantSharesItsValue)
{
    const IValuePtr held = Make(5);
    const IValuePtr variant(new VariantValue(held));
    // One reference is held by the local pointer and one by the variant. Cloning the variant adds
    // a third instead of copying the 5.
    EXPECT_EQ(2, Count(held));
    const IValuePtr clone = variant->Clone();
    EXPECT_EQ(3, Count(held));
    EXPECT_EQ(held.Get(), static_cast<const VariantValue&>(*clone).GetValue().Get());

    const ByteArrayValuePtr bytes(new ByteArrayValue(Bytes({1, 2})));
    const IValuePtr copy = bytes->Clone();
    // Writing to the original after cloning shows that the clone has its own bytes: it must still
    // read 1, not 9.
    bytes->GetValue()[0] = 9;
    EXPECT_EQ(1, As<ByteArray>(copy)[0]);
    EXPECT_EQ(1, Count(copy));
}

TEST(Value, AMovedVariantHandsOverItsValueWithoutCounting)
{
    const IValuePtr held = Make(5);
    VariantValue source(held);
    EXPECT_EQ(2, Count(held));
    VariantValue moved(std::move(source));
    EXPECT_EQ(2, Count(held));
    EXPECT_EQ(held.Get(), moved.GetValue().Get());
    EXPECT_TRUE(source.IsNull()); // the moved-from state is documented: empty

    VariantValue target(1);
    // The target already holds a value, so the assignment must let that go and take over the new
    // one without raising its count.
    target = std::move(moved);
    EXPECT_EQ(2, Count(held));
    EXPECT_EQ(held.Get(), target.GetValue().Get());
    EXPECT_TRUE(moved.IsNull());
    target = VariantValue(); // a temporary moves in: the held value is let go
    EXPECT_EQ(1, Count(held));
}

namespace {

// An object that takes and drops a reference to the value holding it while that
// value is destroyed.
class Boomerang : public Holdwell::RefObject
{
public:
    explicit Boomerang(int& destroyed) : m_destroyed(destroyed) {}
    ~Boomerang() override
    {
        // The owner is already being destroyed here, so this Release must not start a second
        // destruction when it gives back the reference just taken.
        if (m_owner) {
            m_owner->AddRef();
            m_owner->Release();
        }
        ++m_destroyed;
    }
    // A plain pointer, because a counted one would form a cycle with the value and neither would
    // ever be destroyed.
    IValue* m_owner = nullptr;

private:
    int& m_destroyed;
};

} // namespace

TEST(Value, TheLastReleaseDestroysTheValueOnce)
{
    int destroyed = 0;
    {
        Holdwell::AutoPtr<Boomerang> object(new Holdwell::AutoObjectBase<Boomerang>(destroyed));
        Boomerang* raw = object.Get();
        IValuePtr value(new Value<Holdwell::AutoPtr<Holdwell::RefObjectBase>>(object));
        raw->m_owner = value.Get();
        // Leaves the value as the only holder, so the object dies inside the value's destruction,
        // when the block ends.
        object = nullptr;
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed); // and the sanitizer sees no second delete
}

TEST(Value, VariantsHoldValuePointersAndWrapEverythingElse)
{
    const StringWValuePtr text(new StringWValue(StringW(u"t")));
    const VariantValue holding(text);
    EXPECT_EQ(static_cast<const IValue*>(text.Get()), holding.GetValue().Get());
    const VariantValue wrapping(7);
    EXPECT_EQ("int", Narrow(wrapping.GetTypeName()));
    // The variant made this wrapper itself and is its only owner.
    EXPECT_EQ(1, Count(wrapping.GetValue()));
    EXPECT_TRUE(VariantValue().IsNull());
    EXPECT_TRUE(VariantValue(IValuePtr()).IsNull());
}

TEST(Value, VariantArraysHoldValuesByReference)
{
    VariantValueArray array;
    array.Add(VariantValue(1));
    array.Add(VariantValue(StringW(u"two")));
    array.Add(VariantValue());
    VariantValueArray copy(array);
    EXPECT_EQ(array[0].GetValue().Get(), copy[0].GetValue().Get());
    EXPECT_EQ(u"two", Wide(As<StringW>(copy[1])));
    EXPECT_TRUE(copy[2].IsNull());
}

// Values made on one thread and released on another while both make more: each
// keeps its payload, whichever thread's released blocks it was made in.
TEST(Value, ConcurrencyValuesReleasedOnAnotherThreadKeepTheirPayloads)
{
    constexpr int kValues = 3000;
    std::mutex lock;
    std::vector<IValuePtr> passed;
    bool done = false;
    std::thread maker([&] {
        for (int i = 0; i < kValues; ++i) {
            IValuePtr number = Make(i);
            IValuePtr text = Text(u"forty characters of a name in the row...");
            // Both values are made before the lock is taken and pushed under one lock, so a batch
            // always holds whole pairs, number first.
            const std::lock_guard<std::mutex> guard(lock);
            passed.push_back(number);
            passed.push_back(text);
        }
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
    });
    int next = 0, wrong = 0;
    for (bool last = false; !last;) {
        std::vector<IValuePtr> taken;
        {
            const std::lock_guard<std::mutex> guard(lock);
            taken.swap(passed);
            // Read under the same lock as the swap. The maker sets it after its last push, so a
            // batch taken with it set is the final one, and it is still checked below before the
            // loop ends.
            last = done;
        }
        // Written as i + 1 < size because size() - 1 would wrap around on an empty batch.
        for (std::size_t i = 0; i + 1 < taken.size(); i += 2) {
            // Numbers arrive in the order they were made, so next is both the expected payload and
            // the count of pairs seen.
            wrong += As<int>(taken[i]) != next++;
            wrong += As<StringW>(taken[i + 1]) != StringW(u"forty characters of a name in the row...");
            taken[i] = nullptr;
            taken[i + 1] = nullptr;
            // Made in the blocks just released here, which the other thread made.
            const IValuePtr own = Make(next * 0.5);
            wrong += As<double>(own) != next * 0.5;
        }
    }
    maker.join();
    EXPECT_EQ(kValues, next);
    EXPECT_EQ(0, wrong);
}

// A value that outlives its thread's released blocks (held by a thread-local object
// made before the thread released its first value) is released at the thread's end
// all the same.
TEST(Value, ConcurrencyAValueReleasedAtItsThreadsEndAfterItsBlocksWentBack)
{
    std::atomic<int> payload{0};
    std::thread([&] {
        struct Holder
        {
            IValuePtr value;
            std::atomic<int>* seen;
            // Runs at the thread's end, before the member pointer is released, so the value can
            // still be read.
            ~Holder() { *seen = As<int>(value); }
        };
        // Thread-local objects are destroyed in reverse order of construction, so whatever the
        // first release sets up later is gone before this holder.
        thread_local Holder early{Make(41), &payload};
        {
            const IValuePtr first = Make(1); // the thread's first release
        }
        // Replaces 41, so the expected 42 proves that the value read at the thread's end was made
        // after the first release.
        early.value = Make(42);
    }).join();
    EXPECT_EQ(42, payload);
}
