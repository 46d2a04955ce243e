#include "rowstore.h"

#include "platform/safearray.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <sanitizer/asan_interface.h>

namespace platform::dataaccess {

namespace {

// Blocks stores have let go, for the next store to take: up to kKeptBlocks for the
// whole process, the rest freed. A kept block is poisoned for AddressSanitizer until
// a store takes it again, so that a use after its store is gone is still caught.
class BlockCache
{
public:
    static constexpr std::size_t kKeptBlocks = 32 * 1024 * 1024 / RowStore::kBlockBytes;

    static BlockCache& Get()
    {
        // Never destroyed: a store may go after static destruction began.
        static BlockCache* const cache = new BlockCache;
        return *cache;
    }

    void* Take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                void* block = m_free.back();
                m_free.pop_back();
                ASAN_UNPOISON_MEMORY_REGION(block, RowStore::kBlockBytes);
                return block;
            }
        }
        return ::operator new(RowStore::kBlockBytes);
    }

    void Give(std::vector<void*>& blocks)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            while (!blocks.empty() && m_free.size() < kKeptBlocks) {
                ASAN_POISON_MEMORY_REGION(blocks.back(), RowStore::kBlockBytes);
                m_free.push_back(blocks.back());
                blocks.pop_back();
            }
        }
        for (void* block : blocks)
            ::operator delete(block);
        blocks.clear();
    }

private:
    BlockCache() { m_free.reserve(kKeptBlocks); }

    std::mutex m_mutex;
    std::vector<void*> m_free;
};

} // namespace

RowStore::~RowStore()
{
    const std::size_t width = columns.size();
    const std::size_t rows = std::size_t{1} << m_chunkShift;
    if (m_owners && width) {
        for (std::size_t row = 0; row < m_count; ++row) {
            Value* cells = CellsOf(row);
            for (std::size_t column = 0; column < width; ++column)
                Forget(cells[column]);
        }
    }
    // Every cell now holds nothing to free (up to VT_DATE, or text let go), or was
    // destroyed above.
    // A chunk's cells exist only for the rows appended to it.
    std::vector<void*> blocks;
    for (std::size_t k = 0; k < m_chunks.size(); ++k) {
        Value* chunk = m_chunks[k];
        if (m_owners)
            std::destroy_n(chunk, std::min(rows, m_count - k * rows) * width);
        if (rows * width * sizeof(Value) <= kBlockBytes)
            blocks.push_back(chunk);
        else
            ::operator delete(chunk);
    }
    blocks.insert(blocks.end(), m_textBlocks.begin(), m_textBlocks.end());
    BlockCache::Get().Give(blocks);
}

void RowStore::Forget(Value& cell)
{
    // The store copies every vector of bytes into its blocks; one laid elsewhere by
    // its caller would free nothing either.
    const VARIANT& held = cell.Get();
    if (held.vt == VT_BSTR ||
        (held.vt == (VT_ARRAY | VT_UI1) && held.parray && (held.parray->fFeatures & FADF_EMBEDDED)))
        cell.Detach();
}

std::uint32_t* RowStore::NewRoom(std::size_t words, bool aligned)
{
    constexpr std::size_t kBlockWords = kBlockBytes / sizeof(std::uint32_t);
    constexpr std::size_t kAlignWords = alignof(void*) / sizeof(std::uint32_t);
    // A long value has a block of its own (aligned as new aligns); the block with
    // room stays as it is.
    if (words > kBlockWords / 4) {
        m_longTexts.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(words));
        return m_longTexts.back().get();
    }
    // Blocks are aligned as pointers, so only the words used in one may need a skip.
    const std::size_t skip = aligned ? (kBlockWords - m_freeWords) % kAlignWords : 0;
    if (words + skip > m_freeWords) {
        m_free = static_cast<std::uint32_t*>(BlockCache::Get().Take());
        m_textBlocks.push_back(m_free);
        m_freeWords = kBlockWords;
    } else {
        m_free += skip;
        m_freeWords -= skip;
    }
    std::uint32_t* at = m_free;
    m_free += words;
    m_freeWords -= words;
    return at;
}

BSTR RowStore::NewText(std::size_t length)
{
    // The byte count, then the characters and the terminator in whole 32-bit words,
    // so that every count stays aligned.
    std::uint32_t* at = NewRoom(1 + (length + 2) / 2, false);
    at[0] = static_cast<std::uint32_t>(length * sizeof(char16_t));
    auto* text = reinterpret_cast<char16_t*>(at + 1);
    text[length] = 0;
    return text;
}

Value* RowStore::AppendEmpty()
{
    const std::size_t width = columns.size();
    if (width == 0) {
        ++m_count;
        return nullptr;
    }
    if (m_chunks.empty()) {
        // As many rows to a chunk as fill a block, a power of two of them.
        m_chunkShift = 0;
        while ((std::size_t{2} << m_chunkShift) * width * sizeof(Value) <= kBlockBytes)
            ++m_chunkShift;
    }
    const std::size_t rows = std::size_t{1} << m_chunkShift;
    if ((m_count & (rows - 1)) == 0) {
        const std::size_t bytes = rows * width * sizeof(Value);
        void* block = bytes <= kBlockBytes ? BlockCache::Get().Take() : ::operator new(bytes);
        m_chunks.push_back(static_cast<Value*>(block));
    }
    // The cells are made row by row: a small result has no block's worth of them to
    // make and to destroy.
    Value* cells = CellsOf(m_count);
    std::uninitialized_value_construct_n(cells, width);
    ++m_count;
    return cells;
}

char16_t* RowStore::SetText(Value& cell, std::size_t length)
{
    Forget(cell);
    BSTR text = NewText(length);
    VARIANT* v = cell.Put();
    v->bstrVal = text;
    v->vt = VT_BSTR;
    return text;
}

unsigned char* RowStore::SetBytes(Value& cell, std::size_t size, LONG lowerBound)
{
    Forget(cell);
    if (size > 0x7FFFFFFF) {
        cell = Value::Null();
        return nullptr;
    }
    // The descriptor, then the bytes, in whole 32-bit words.
    std::uint32_t* at = NewRoom((kLaidVectorBytes + size + 3) / sizeof(std::uint32_t), true);
    auto* bytes = reinterpret_cast<unsigned char*>(at) + kLaidVectorBytes;
    VARIANT* v = cell.Put();
    v->parray = SafeArrayLayVector(at, VT_UI1, lowerBound, static_cast<ULONG>(size), bytes);
    v->vt = VT_ARRAY | VT_UI1;
    return bytes;
}

void RowStore::SetValue(Value& cell, Value&& value)
{
    if (const VARIANT& given = value.Get();
        given.vt == (VT_ARRAY | VT_UI1) && given.parray && given.parray->cDims == 1) {
        const SAFEARRAYBOUND bound = given.parray->rgsabound[0];
        if (unsigned char* bytes = SetBytes(cell, bound.cElements, bound.lLbound); bytes && bound.cElements)
            std::memcpy(bytes, given.parray->pvData, bound.cElements);
        return;
    }
    if (value.Type() == VT_BSTR) {
        const BSTR given = value.Get().bstrVal;
        const std::size_t length = given ? SysStringLen(given) : 0;
        char16_t* text = SetText(cell, length);
        if (length)
            std::memcpy(text, given, length * sizeof(char16_t));
        return;
    }
    if (value.Type() > VT_DATE)
        m_owners = true;
    Forget(cell);
    cell = std::move(value);
}

void RowStore::Append(Row&& row)
{
    Value* cells = AppendEmpty();
    for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i)
        SetValue(cells[i], std::move(row[i]));
}

void RowStore::Replace(std::size_t row, Row&& values)
{
    if (columns.empty())
        return;
    Value* cells = CellsOf(row);
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i)
        SetValue(cells[i], std::move(values[i]));
}

HRESULT Cursor::FetchInto(RowStore& store)
{
    Row row;
    const HRESULT hr = Fetch(row);
    if (hr == S_OK)
        store.Append(std::move(row));
    return hr;
}

} // namespace platform::dataaccess
