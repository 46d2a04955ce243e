// The question-mark normalisation of reference keys: terms and replacements come from
// definition files, keys from users and documents. No crash, no hang (an empty term
// must not stall the walk), and a key without any term in it comes back unchanged.
//
// Input: UTF-16 units split at U+0001 into parts: the last part is the key, the parts
// before it pairs of term and replacement (an odd one out is a term with an empty
// replacement).
#include <KelmarDef_Reference.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t units = size / 2;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), data, units * 2);
    std::vector<std::u16string> parts(1);
    for (const char16_t c : text) {
        if (c == u'\x0001')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    const std::u16string key = parts.back();
    parts.pop_back();

    const auto wide = [](const std::u16string& s) {
        return Textura::StringT<char16_t>(s.c_str(), static_cast<int>(s.size()));
    };
    const KelmarDef::ReferencePtr reference = KelmarDef::Reference::Create(false);
    bool anyTermInKey = false;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        const std::u16string replacement = i + 1 < parts.size() ? parts[i + 1] : std::u16string();
        reference->AddQuestionMark(wide(parts[i]), wide(replacement));
        if (!parts[i].empty() && key.find(parts[i]) != std::u16string::npos)
            anyTermInKey = true;
    }
    const Textura::StringT<char16_t> normalized = reference->NormalizeKey(wide(key));
    if (!anyTermInKey &&
        std::u16string(normalized.c_str(), static_cast<std::size_t>(normalized.Length())) != key)
        std::abort();
    return 0;
}
