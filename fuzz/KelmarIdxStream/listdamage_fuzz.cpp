// One of the ten skip-list files of a small committed family damaged, then the family
// opened with liomOpen and every list walked, every doc pointer read: no crash and no
// walk without end. The open or the walk raises an error, or the lists hold what they
// held: exactly, for a file cut short; the same element counts, each walked whole, for
// bytes written over it (the records hold no sum of their bytes, so bytes inside an
// element may read back changed, never as fewer elements).
//
// Input: byte 0 picks the file, byte 1 the damage (even: cut, odd: overwrite), bytes 2
// to 5 the length or offset (little-endian, modulo the file's size), the rest the bytes
// written over it.
#include "kelmaridxstream_FuzzFamily.h"
#include "kelmaridxstream_IndexContent.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kSkipLists[] = {
    "Sections",   "Descriptors",    "DescriptorsByID", "DescriptorsByDocInfoID",
    "BlockInfos", "BlockInfosByID", "DocInfos",        "DocInfosByID",
    "Zones",      "ZonesByID"};

// Twenty documents, "Abtei" in all of them and "Burg" in 1, 10 and 20, committed.
void Commit(const KelmarIdxStream::IndexPtr& index)
{
    const KelmarIdxStreamTest::IndexContent content{index.Get()};
    const Holdwell::RefPtr<KelmarIdxStream::Transaction> t(new KelmarIdxStream::Transaction(index));
    std::vector<int> all;
    for (int n = 1; n <= 20; ++n) {
        content.AddDocument(n);
        all.push_back(n);
    }
    content.AddTerm(u"Abtei", all);
    content.AddTerm(u"Burg", {1, 10, 20});
    t->Commit();
}

// The walk of the family as it is on disk, or "" when the open or the walk raises.
std::string OpenAndWalk(const KelmarIdxStreamFuzz::Family& family)
{
    const auto index = KelmarIdxStream::Index::Create(true);
    std::string walked;
    try {
        index->OpenFile(KelmarIdxStreamFuzz::Wide(family.base), KelmarDoc::liomOpen, family.definitions,
                        KelmarIdxStreamFuzz::String(u"Archive@Fuzz"), KelmarIdxStreamFuzz::String(u"Main"));
        walked = KelmarIdxStreamTest::IndexContent{index.Get()}.FullDigest();
    } catch (const Faulter::InformativeException&) {
        walked.clear();
    }
    index->Close();
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace KelmarIdxStreamFuzz;
    using KelmarIdxStreamTest::IndexContent;
    static const Family family("kelmaridxstream-listdamage-fuzz", Commit);
    static const std::string pristine = OpenAndWalk(family);
    if (size < 6 || pristine.empty())
        return 0;
    const char* list = kSkipLists[data[0] % std::size(kSkipLists)];
    std::string bytes = family.Bytes(list);
    const std::uint32_t at = static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8 |
                             static_cast<std::uint32_t>(data[4]) << 16 |
                             static_cast<std::uint32_t>(data[5]) << 24;
    const bool cut = data[1] % 2 == 0;
    if (cut) {
        bytes.resize(at % (bytes.size() + 1));
    } else {
        const std::size_t from = at % bytes.size();
        const std::size_t count = std::min(size - 6, bytes.size() - from);
        bytes.replace(from, count, reinterpret_cast<const char*>(data + 6), count);
    }
    family.Restore();
    Write(family.base + "." + list, bytes.data(), bytes.size());
    const std::string walked = OpenAndWalk(family);
    if (walked.empty() || walked == pristine)
        return 0;
    if (cut || IndexContent::Shape(walked) != IndexContent::Shape(pristine)) {
        std::fprintf(stderr, "%s %s read without an error as\n%s\ninstead of\n%s\n", list,
                     cut ? "cut" : "written over", IndexContent::Shape(walked).c_str(),
                     IndexContent::Shape(pristine).c_str());
        std::abort();
    }
    return 0;
}
