/*
 * Checks how values are made from a type name and text, from raw bytes, and while a ValueBatch is
 * open. The scalar tests parse text into typed values, remake values from their own name and text,
 * and expect unknown names to raise. The batch tests send values and property sets from the thread
 * that made them to others, or keep them past the batch, and read every payload back before it is
 * let go.
 */
#include "ZEPT_TestSupport.h"

#include <ZEPT_CreateValue.h>
#include <ZEPT_Properties.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace ZEPT;
using namespace ZeptTest;

TEST(CreateValue, ParsesTheTextAsTheNamedType)
{
    const IValuePtr answer = CreateValue("int", u"42");
    EXPECT_EQ(vcInteger, answer->GetCategory());
    EXPECT_EQ(42, static_cast<const Value<int>&>(*answer).GetValue());
    // The returned pointer is the only owner; a higher count would mean a reference that nobody
    // gives back.
    EXPECT_EQ(1, dynamic_cast<const Holdwell::RefCounted&>(*answer).GetRefCount());
    // Text that doesn't parse gives a default value and doesn't raise: "x" becomes 0, and further
    // down "maybe" becomes false.
    EXPECT_EQ(0, As<int>(CreateValue("int", u"x")));
    // A negative number wraps into the unsigned range, so -1 becomes 256 - 1 = 255.
    EXPECT_EQ(255, As<int>(CreateValue("unsigned char", u"-1")));
    EXPECT_EQ(u"  as is ", Wide(As<StringW>(CreateValue("Textura::StringT<wchar_t>", u"  as is "))));
    EXPECT_FALSE(As<bool>(CreateValue("bool", u"maybe")));
    EXPECT_EQ(Chronel::DateTime(), As<Chronel::DateTime>(CreateValue("Chronel::DateTime", u"no date")));
}

TEST(CreateValue, RemakesEveryScalarFromItsTypeNameAndText)
{
    Chronel::DateTime moment;
    moment.Combine(2004, 3, 5, 14, 7, 9, 0);
    // The first literal is split before its "e" because e is a hex digit and would be read as part
    // of the escape \xDF. The fractions 2.5 and -0.125 are exact in binary, so they can survive
    // the trip through text unchanged.
    for (const IValuePtr& original :
         {TextA("Gr\xFC\xDF"
                "e"),
          Text(u"x y"), Make<signed char>(-56), Make<unsigned char>(200), Make<short>(-300),
          Make<unsigned short>(65535), Make(-70000), Make(4294967295u), Make(-9223372036854775807ll),
          Make(18446744073709551615ull), Make(2.5f), Make(-0.125), Make(true), Make(false)}) {
        const StringA name = original->GetTypeName();
        SCOPED_TRACE(name.c_str());
        const IValuePtr remade = CreateValue(name, As<StringW>(original));
        // Checked apart from the content, so that an equal number remade as another type is
        // noticed.
        EXPECT_EQ(name, remade->GetTypeName());
        EXPECT_EQ(0, original->Compare(remade));
    }
}

TEST(CreateValue, RefusesEveryOtherNameCaseSensitively)
{
    // "42" parses as a number, so a refusal here comes from the name alone: wrong case, a blank at
    // either end, or a type that can't be made from text.
    for (const char* name : {"Int", "int ", " int", "INT", "vosk::ArrayT<unsigned char>", "NULL",
                             "Holdwell::RefPtr<ZEPT::IValue>", ""}) {
        EXPECT_EQ(std::string("Function CreateValue could not interpret datatype ") + name,
                  RaisedText([&] { CreateValue(name, u"42"); }));
    }
}

TEST(CreateByteArrayValue, CopiesTheBytesOrGivesNoValue)
{
    const unsigned char data[] = {0, 0x7F, 0xFF};
    // A count of zero or less, or a null pointer, gives a null pointer and not an empty array
    // value.
    EXPECT_TRUE(CreateByteArrayValue(data, 0).IsNull());
    EXPECT_TRUE(CreateByteArrayValue(data, -1).IsNull());
    EXPECT_TRUE(CreateByteArrayValue(nullptr, 5).IsNull());
    const IValuePtr value = CreateByteArrayValue(data, 3);
    ASSERT_FALSE(value.IsNull());
    EXPECT_TRUE(value->IsBinary());
    EXPECT_EQ(vcByteArray, value->GetCategory());
    const ByteArray& bytes = static_cast<const ByteArrayValue&>(*value).GetValue();
    ASSERT_EQ(3, bytes.Count());
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0x7F, bytes[1]);
    EXPECT_EQ(0xFF, bytes[2]);
    // The value owns a copy, so the caller's buffer may change or go away afterwards.
    EXPECT_NE(data, bytes.GetData());
}

// Values and property sets of a batch, enough to fill many of its blocks, handed to
// other threads that check and release them while the batch goes on making more (in
// blocks that come back as their last values go), and values that outlive their batch
// and their thread: every value and set keeps its payload until its own release.
TEST(ValueBatch, ConcurrencyValuesKeepTheirPayloadsWhereverAndWheneverReleased)
{
    constexpr int kRounds = 40;
    constexpr int kValues = 500; // a round of three kinds fills several blocks
    std::mutex lock;
    std::condition_variable ready;
    // One round's output, moved whole from the maker to a checker. Row i owns values[3 * i] to
    // values[3 * i + 2] and sets[i].
    struct Round
    {
        std::vector<IValuePtr> values;
        std::vector<IPropertiesPtrC> sets; // one for each value's row, holding its three
    };
    // The lock guards rounds and done. The list kept needs no lock, as it is read only after the
    // maker is joined.
    std::vector<Round> rounds;
    bool done = false;
    std::vector<IValuePtr> kept; // outlive the batch and the maker
    std::thread maker([&] {
        const ValueBatch batch;
        for (int round = 0; round < kRounds; ++round) {
            Round made;
            std::vector<IValuePtr>& values = made.values;
            for (int i = 0; i < kValues; ++i) {
                const ValueBatch nested;
                // Numbers run on across rounds, so a value from a wrong round shows: round 2, row
                // 3 holds 2 * 500 + 3 = 1003.
                values.push_back(Make(round * kValues + i));
                values.push_back(Make(i * 0.5));
                values.push_back(Text(u"forty characters of a name in the row..."));
                const IEditPropertiesPtr set = CreateEditProperties();
                set->SetProperty(u"ID", VariantValue(values[3 * i]));
                set->SetProperty(u"Amount", VariantValue(values[3 * i + 1]));
                set->SetProperty(u"Name", VariantValue(values[3 * i + 2]));
                made.sets.push_back(IPropertiesPtrC(set));
            }
            // Rounds 0, 10, 20 and 30 each leave one value, holding 0, 5000, 10000 and 15000.
            if (round % 10 == 0)
                kept.push_back(values.front());
            const std::lock_guard<std::mutex> guard(lock);
            rounds.push_back(std::move(made));
            ready.notify_all();
        }
        // Set under the lock, or a checker could find done false and start waiting just after the
        // notification had passed.
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        ready.notify_all();
    });
    std::atomic<int> wrong{0}, checked{0};
    const auto check = [&] {
        for (;;) {
            Round taken;
            {
                std::unique_lock<std::mutex> guard(lock);
                ready.wait(guard, [&] { return done || !rounds.empty(); });
                // The wait ends with a round at hand or with done set, so an empty list means that
                // no more will come. Rounds still queued when done is set are checked first.
                if (rounds.empty())
                    return;
                taken = std::move(rounds.back());
                rounds.pop_back();
            }
            const std::vector<IValuePtr>& values = taken.values;
            const int first = As<int>(values[0]);
            for (int i = 0; i < kValues; ++i) {
                wrong += As<int>(values[3 * i]) != first + i;
                wrong += As<double>(values[3 * i + 1]) != i * 0.5;
                wrong +=
                    As<StringW>(values[3 * i + 2]) != StringW(u"forty characters of a name in the row...");
            }
            taken.values.clear(); // the sets hold the last references
            for (int i = 0; i < kValues; ++i) {
                const IPropertiesPtrC& set = taken.sets[i];
                wrong += set->PropertyCount() != 3;
                // The set was filled under "ID", so this lookup also relies on names ignoring
                // case. A missing property gives -1, which no row holds, and so counts as wrong.
                wrong += GetIntProperty(set, u"id", -1) != first + i;
                wrong += GetStringProperty(set, u"Name", u"") !=
                    StringW(u"forty characters of a name in the row...");
            }
            checked += 1;
        }
    };
    std::thread first(check), second(check);
    maker.join();
    first.join();
    second.join();
    EXPECT_EQ(kRounds, checked.load());
    EXPECT_EQ(0, wrong.load());
    ASSERT_EQ(4u, kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(static_cast<int>(i) * 10 * kValues, As<int>(kept[i]));
}

// Outside a batch, and for a payload that is not small, values take heap blocks as
// ever; inside one they are released alike.
TEST(ValueBatch, LargeAndUnbatchedValuesAreMadeAndReleasedAsEver)
{
    IValuePtr before = Text(u"before");
    {
        const ValueBatch batch;
        const IValuePtr bytes = CreateByteArrayValue("0123456789", 10);
        IValuePtr inside = Make(7);
        EXPECT_EQ(10, As<ByteArray>(bytes).Count());
        // Drops the value made in the batch for one made before it; the next line does the
        // reverse, so that 8.5 outlives the batch.
        inside = before;
        before = Make(8.5);
    }
    const IValuePtr after = Make(9);
    EXPECT_EQ(8.5, As<double>(before));
    EXPECT_EQ(9, As<int>(after));
}
