// The rows of a static record set, held in memory and shared by its clones.
//
// A static record set of many rows is read once and kept whole, so the store keeps
// the cost per value small:
//
//   | what               | where                                                      |
//   |--------------------|------------------------------------------------------------|
//   | cells              | chunks of rows (a power of two of them), row after row, in |
//   |                    | blocks of kBlockBytes; a chunk never moves, so a cell's    |
//   |                    | address holds while the store lives                        |
//   | text (VT_BSTR)     | text blocks of kBlockBytes, laid out as a BSTR is (32-bit  |
//   |                    | byte count, the characters, a 16-bit NUL), many to a block;|
//   |                    | a long text has a block of its own                         |
//   | bytes (a vector of | the same blocks: the array's descriptor as                 |
//   | VT_UI1)            | SafeArrayLayVector lays it, then the bytes                 |
//   | every other value  | owned by its cell as a Value owns it                       |
//
// A store that goes hands its blocks to the next one (up to a bound for the whole
// process), so that a result read again and again reuses memory already mapped.
//
// Invariant: the text of every VT_BSTR cell and the array of every vector of bytes
// live in the store's blocks and are never freed on their own; cells are written
// only through the store, and read as const Values (a copy of one owns its own).
#pragma once

#include "provider.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform::dataaccess {

class RowStore
{
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Set before the first row; rows have one cell per column.
    std::vector<ColumnInfo> columns;
    // Rows deleted from the table stay in place (clones index them) but leave every
    // view made afterwards; shorter than Count() where the rest are kept.
    std::vector<bool> deleted;

    std::size_t Count() const { return m_count; }
    bool IsDeleted(std::size_t row) const { return row < deleted.size() && deleted[row]; }
    const Value& Cell(std::size_t row, std::size_t column) const
    {
        return m_chunks[row >> m_chunkShift]
                       [(row & ((std::size_t{1} << m_chunkShift) - 1)) * columns.size() + column];
    }
    std::span<const Value> RowAt(std::size_t row) const
    {
        if (columns.empty())
            return {};
        return {&Cell(row, 0), columns.size()};
    }

    // Appends `row` (one value per column); its text is copied into the store.
    void Append(Row&& row);
    // Replaces the cells of `row`; the text they held stays unused in its block.
    void Replace(std::size_t row, Row&& values);

    // For a cursor that writes the next row in place: the new row's cells, all
    // VT_EMPTY. Each is then set with SetText or SetValue.
    Value* AppendEmpty();
    // A text of `length` characters in the store, terminated, its characters for the
    // caller to fill before the cell is read.
    char16_t* SetText(Value& cell, std::size_t length);
    // A vector of `size` bytes in the store (VT_ARRAY | VT_UI1 from `lowerBound`), its
    // bytes for the caller to fill before the cell is read; null, the cell VT_NULL,
    // for more bytes than an array holds.
    unsigned char* SetBytes(Value& cell, std::size_t size, LONG lowerBound = 0);
    // Moves `value` into `cell` (text and vectors of bytes copied into the store).
    void SetValue(Value& cell, Value&& value);

    static constexpr std::size_t kBlockBytes = 64 * 1024;

private:
    BSTR NewText(std::size_t length);
    // Room for `words` 32-bit words in a block, aligned as a pointer where `aligned`.
    std::uint32_t* NewRoom(std::size_t words, bool aligned);
    Value* CellsOf(std::size_t row)
    {
        return m_chunks[row >> m_chunkShift] +
               (row & ((std::size_t{1} << m_chunkShift) - 1)) * columns.size();
    }
    // Lets go of the cell's text or bytes without freeing them: they live in a block.
    static void Forget(Value& cell);

    std::vector<Value*> m_chunks; // each of kBlockBytes, or of one row where that is more
    std::size_t m_chunkShift = 0; // a chunk holds 2^m_chunkShift rows
    std::size_t m_count = 0;
    // Whether some cell may own what it holds (other than text): then the cells are
    // destroyed one by one, else their blocks simply go.
    bool m_owners = false;
    std::vector<void*> m_textBlocks;
    std::vector<std::unique_ptr<std::uint32_t[]>> m_longTexts;
    std::uint32_t* m_free = nullptr; // the unused rest of the newest text block
    std::size_t m_freeWords = 0;
};

} // namespace platform::dataaccess
