// A reference taken and given up again through the handles: an AutoPtr copied from
// one that holds a RefObject and destroyed, beside a std::shared_ptr copied and
// destroyed, on one thread and on 8 threads sharing the one object; as a diagnostic,
// the same through a class whose counting functions are final.
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class Object : public Holdwell::RefObject
{
public:
    int value = 7;
};

// The same object with final counting functions (a diagnostic beside the peer): its
// pointers call them directly. Object's pointers change its count in place, with
// nothing of the object read before (RefObject is a non-virtual base of Object), so
// both should cost about what shared_ptr's copies cost.
class FinalObject : public Holdwell::RefObject
{
public:
    using FinalCountingProtocol = FinalObject;

    int AddRef_() final { return RefObject::AddRef_(); }
    int Release_() final { return RefObject::Release_(); }
    void AttachedToPointer_(void*) final {}
    void DetachedFromPointer_(void*) final {}

    int value = 7;
};

struct Plain
{
    int value = 7;
};

const Holdwell::AutoPtr<Object>& SharedObject()
{
    static const Holdwell::AutoPtr<Object> object(new Object);
    return object;
}

const std::shared_ptr<Plain>& SharedPlain()
{
    static const std::shared_ptr<Plain> plain = std::make_shared<Plain>();
    return plain;
}

void BM_AddRefRelease(benchmark::State& state)
{
    const Holdwell::AutoPtr<Object>& held = SharedObject();
    for (auto _ : state) {
        Holdwell::AutoPtr<Object> copy(held);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_AddRefRelease)->Threads(1)->Threads(8);

void BM_AddRefRelease__final(benchmark::State& state)
{
    static const Holdwell::AutoPtr<FinalObject> object(new FinalObject);
    for (auto _ : state) {
        Holdwell::AutoPtr<FinalObject> copy(object);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_AddRefRelease__final)->Threads(1)->Threads(8);

void BM_AddRefRelease__shared_ptr(benchmark::State& state)
{
    const std::shared_ptr<Plain>& held = SharedPlain();
    for (auto _ : state) {
        std::shared_ptr<Plain> copy(held);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_AddRefRelease__shared_ptr)->Threads(1)->Threads(8);

// The last reference given up each time: an object made and released.
void BM_CreateRelease(benchmark::State& state)
{
    for (auto _ : state) {
        Holdwell::AutoPtr<Object> object(new Object);
        benchmark::DoNotOptimize(object.Get());
    }
}
BENCHMARK(BM_CreateRelease);

void BM_CreateRelease__shared_ptr(benchmark::State& state)
{
    for (auto _ : state) {
        std::shared_ptr<Plain> plain(new Plain);
        benchmark::DoNotOptimize(plain.get());
    }
}
BENCHMARK(BM_CreateRelease__shared_ptr);

} // namespace
