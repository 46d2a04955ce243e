// Display labels of 10,000 referenced blocks looked up in a cache of document proxies
// (vosk::CacheT under DocumentProxy_HashTraits): each probe is a proxy of the same
// keys and property names, as the label code builds it, and the label is read from
// the proxy found. Beside std::unordered_map (libstdc++) keyed by the two key texts
// and holding the label.
#include <kelmardoc_documentproxy.h>

#include <vosk_Caches.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using String = Textura::StringT<char16_t>;
using KelmarDoc::DocumentProxyPtr;

// Also the size given to the cache. At 100 blocks each, the proxies spread over 100 documents.
constexpr int kProxies = 10000;

// Pads with zeros to eight digits: 42 becomes 00000042. The number must not be negative or have
// more than eight digits, because 8 - digits.size() is unsigned and would wrap round.
std::u16string Digits(int n)
{
    std::string digits = std::to_string(n);
    digits.insert(0, 8 - digits.size(), '0');
    return std::u16string(digits.begin(), digits.end());
}

// Documents of 100 blocks each: "AKTE    00000042" with "UNIT    00004217".
std::u16string DocKeyText(int i)
{
    // The integer division puts 100 consecutive blocks into one document: blocks 4200 to 4299
    // share number 42.
    return u"AKTE    " + Digits(i / 100);
}
std::u16string BlockKeyText(int i)
{
    return u"UNIT    " + Digits(i);
}
std::u16string LabelText(int i)
{
    return u"Minutes of the board, meeting " + Digits(i);
}

String Of(const std::u16string& text)
{
    return String(text.c_str());
}

const String kLabel(u"LABEL");

// Creates a new object on each call. A cached proxy and its probe are thus separate objects with
// equal keys, and a hit cannot come from comparing pointers.
DocumentProxyPtr KeysProxy(int i)
{
    DocumentProxyPtr proxy(KelmarDoc::DocumentProxy::Create());
    proxy->SetDocKey(KelmarDef::DocKey(Of(DocKeyText(i))));
    proxy->SetBlockKey(KelmarDef::BlockKey(Of(BlockKeyText(i))));
    return proxy;
}

void BM_ProxyLabelLookups(benchmark::State& state)
{
    vosk::CacheT<DocumentProxyPtr, KelmarDoc::DocumentProxy_HashTraits> cache(kProxies);
    std::vector<DocumentProxyPtr> probes;
    for (int i = 0; i < kProxies; ++i) {
        const DocumentProxyPtr cached = KeysProxy(i);
        cached->SetProperty(kLabel, ZEPT::VariantValue(Of(LabelText(i))));
        cache.Add(cached);
        const DocumentProxyPtr probe = KeysProxy(i);
        // The probe carries the property name with an empty value, so the label text can only come
        // from the proxy found in the cache.
        probe->SetProperty(kLabel, ZEPT::VariantValue());
        probes.push_back(probe);
    }
    for (auto _ : state) {
        std::size_t length = 0;
        for (const DocumentProxyPtr& probe : probes) {
            DocumentProxyPtr found;
            // A miss adds nothing to the sum. A label has 38 characters, 30 of text and 8 digits,
            // so a pass in which each probe hits sums to 380,000, here and in the peer.
            if (cache.Find(probe, found)) {
                String label;
                // Reading the property and converting it to a string is timed with the lookup; the
                // peer only reads the length of a stored string.
                ZEPT::Convert(label, found->GetProperty(kLabel));
                length += static_cast<std::size_t>(label.Length());
            }
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_ProxyLabelLookups)->Unit(benchmark::kMicrosecond);

// The standard library has no hash for pairs, so the map needs this one.
struct KeyPairHash
{
    std::size_t operator()(const std::pair<std::u16string, std::u16string>& keys) const
    {
        const std::size_t h = std::hash<std::u16string>()(keys.first);
        // The shifted copies of the first hash make the order of the two parts matter; a plain XOR
        // would give 0 for any pair of equal texts. The second part has to count, since 100 blocks
        // share each document key.
        return h ^ (std::hash<std::u16string>()(keys.second) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    }
};

void BM_ProxyLabelLookups__unordered_map(benchmark::State& state)
{
    using Keys = std::pair<std::u16string, std::u16string>;
    std::unordered_map<Keys, std::u16string, KeyPairHash> labels;
    std::vector<Keys> probes;
    for (int i = 0; i < kProxies; ++i) {
        labels.emplace(Keys(DocKeyText(i), BlockKeyText(i)), LabelText(i));
        // The probes own separate strings, so a lookup hashes and compares the texts themselves.
        probes.emplace_back(DocKeyText(i), BlockKeyText(i));
    }
    for (auto _ : state) {
        std::size_t length = 0;
        for (const Keys& probe : probes) {
            const auto found = labels.find(probe);
            if (found != labels.end())
                length += found->second.size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_ProxyLabelLookups__unordered_map)->Unit(benchmark::kMicrosecond);

} // namespace
