// What the cursor tests share: descriptors over records of the test's choosing, kept
// in the descriptor's record or in a page chain of the DocPointers file, so that
// every case runs on both kinds of cursor.
#pragma once

#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_DocPointerCursors.h>

#include <cstring>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {

enum class Kind
{
    Inline,
    Paged
};
inline constexpr Kind kKinds[] = {Kind::Inline, Kind::Paged};
inline const char* Name(Kind kind)
{
    return kind == Kind::Inline ? "inline" : "paged";
}

// A doc pointer of descriptor 7 in document `doc` (block doc * 10, zone 1, adjacency
// doc).
inline KelmarIdxStream::DocPointer Rec(int doc, bool removed = false, bool reliable = true)
{
    KelmarIdxStream::DocPointer record(7, doc, doc * 10, 1, doc, reliable);
    record.IsRemoved = removed ? 1 : 0;
    return record;
}

inline std::vector<int> DocsOf(const KelmarIdxStream::DocPointer* records, int count)
{
    std::vector<int> docs;
    for (int i = 0; i < count; ++i)
        docs.push_back(static_cast<int>(records[i].DocInfoID));
    return docs;
}

// The documents of the next valid records, at most `capacity`.
inline std::vector<int> Docs(const KelmarIdxStream::DocPointerCursorPtr& cursor, int capacity)
{
    std::vector<KelmarIdxStream::DocPointer> buffer(static_cast<std::size_t>(capacity));
    return DocsOf(buffer.data(), cursor->GetNextElements(buffer.data(), capacity));
}

struct CursorFixture : IndexFixture
{
    // A descriptor read from its element with exactly these records: in the record
    // (at most eight), or in a chain of pages of `pageSize` records each (none for no
    // records: a chain whose pages were all unlinked).
    KelmarIdxStream::DescriptorPtr Over(Kind kind, const std::vector<KelmarIdxStream::DocPointer>& records,
                                        int pageSize = 2)
    {
        using KelmarIdxStream::Descriptor;
        Textura::StringT<char> content;
        index->DescriptorTraits().WriteElement(content, MakeDescriptor(index, 7, u"Abbey"));
        std::string bytes(content.c_str(), static_cast<std::size_t>(content.Length()));
        // The element ends with the inline flag, the two counts, the reliable flag and
        // the doc-pointer area.
        const std::size_t area = bytes.size() - Descriptor::kDocPointerAreaSize;
        const std::int32_t count = static_cast<std::int32_t>(records.size());
        bytes[area - 10] = kind == Kind::Inline ? 1 : 0;
        std::memcpy(&bytes[area - 9], &count, 4);
        std::memcpy(&bytes[area - 5], &count, 4);
        if (kind == Kind::Inline) {
            if (!records.empty())
                std::memcpy(&bytes[area], records.data(), records.size() * sizeof(records[0]));
        } else {
            KelmarIdxStream::DocPointerStreamList list(&index->DocPointers());
            for (std::size_t at = 0; at < records.size(); at += static_cast<std::size_t>(pageSize)) {
                KelmarIdxStream::DocPointerStreamListUpdate update(&list, __FILE__, __LINE__);
                for (std::size_t i = at; i < records.size() && i < at + static_cast<std::size_t>(pageSize);
                     ++i)
                    update.Add(records[i]);
            }
            const long long pages[2] = {list.GetFirstPage(), list.GetLastPage()};
            std::memcpy(&bytes[area], pages, 16);
        }
        KelmarIdxStream::DescriptorPtr read;
        index->DescriptorTraits().ReadElement(Content(bytes), read);
        EXPECT_EQ(read->IsInline(), kind == Kind::Inline);
        return read;
    }
    KelmarIdxStream::DocPointerCursorPtr Begin(const KelmarIdxStream::DescriptorPtr& d)
    {
        return d->GetDocPointersBegin();
    }
    KelmarIdxStream::DocPointerCursorPtr End(const KelmarIdxStream::DescriptorPtr& d)
    {
        return d->GetDocPointersEnd();
    }
};

} // namespace KelmarIdxStreamTest
