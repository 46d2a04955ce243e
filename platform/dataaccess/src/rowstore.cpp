#include "rowstore.h"

#include <cstring>

namespace platform::dataaccess {

RowStore::~RowStore()
{
    const std::size_t width = columns.size();
    for (std::size_t row = 0; row < m_count; ++row)
        for (std::size_t column = 0; column < width; ++column)
            ForgetText(m_chunks[row / kChunkRows][(row % kChunkRows) * width + column]);
}

void RowStore::ForgetText(Value& cell)
{
    if (cell.Type() == VT_BSTR)
        cell.Detach();
}

BSTR RowStore::NewText(std::size_t length)
{
    // The byte count, then the characters and the terminator in whole 32-bit words,
    // so that every count stays aligned.
    const std::size_t words = 1 + (length + 2) / 2;
    std::uint32_t* at = nullptr;
    if (words > kBlockWords / 4) {
        // A long text has a block of its own; the block with room stays as it is.
        m_blocks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(words));
        at = m_blocks.back().get();
    } else {
        if (words > m_freeWords) {
            m_blocks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kBlockWords));
            m_free = m_blocks.back().get();
            m_freeWords = kBlockWords;
        }
        at = m_free;
        m_free += words;
        m_freeWords -= words;
    }
    at[0] = static_cast<std::uint32_t>(length * sizeof(char16_t));
    auto* text = reinterpret_cast<char16_t*>(at + 1);
    text[length] = 0;
    return text;
}

Value* RowStore::AppendEmpty()
{
    const std::size_t width = columns.size();
    if (m_count % kChunkRows == 0)
        m_chunks.push_back(std::make_unique<Value[]>(kChunkRows * width));
    Value* cells = m_chunks.back().get() + (m_count % kChunkRows) * width;
    ++m_count;
    return cells;
}

char16_t* RowStore::SetText(Value& cell, std::size_t length)
{
    ForgetText(cell);
    BSTR text = NewText(length);
    VARIANT* v = cell.Put();
    v->bstrVal = text;
    v->vt = VT_BSTR;
    return text;
}

void RowStore::SetValue(Value& cell, Value&& value)
{
    if (value.Type() == VT_BSTR) {
        const BSTR given = value.Get().bstrVal;
        const std::size_t length = given ? SysStringLen(given) : 0;
        char16_t* text = SetText(cell, length);
        if (length)
            std::memcpy(text, given, length * sizeof(char16_t));
        return;
    }
    ForgetText(cell);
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
    Value* cells = &m_chunks[row / kChunkRows][(row % kChunkRows) * columns.size()];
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
