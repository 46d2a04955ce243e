#include "Askwell_Sets.h"

#include "Askwell_Object.h"
#include "Askwell_QueryParam.h"
#include "Askwell_RequestXML.h"

#include <Faulter_Errors.h>
#include <vosk_Assert.h>
#include <vosk_Lists.h> // the place of the list check that the memory sets raise

#include <cstddef>
#include <deque>
#include <new>
#include <utility>

namespace Askwell {

namespace {

const char kSource[] = "Askwell_Sets";

// A memory set of T: the items in the order added and a cursor, which stands at the
// end (no item) when the set is new, read through or cleared. The items lie in blocks
// of many rather than a node each: a data set read from a request holds a row per
// element, and each node was a heap block of its own to make and free; the blocks
// never move, so that a large set grows without copying the array (and without the
// heap's gathering of its free blocks that a large request sets off). Reading at the
// end raises the check of the list the set once kept, with its text and place.
template <class T, class IRead, class IEdit>
class MemorySetT : public Holdwell::UnknownImplBase, public IRead, public IEdit
{
public:
    ASKWELL_UNKNOWN_IMPL

    MemorySetT() = default;
    MemorySetT(const MemorySetT&) = delete;
    MemorySetT& operator=(const MemorySetT&) = delete;

    bool AtEnd() const override { return m_nCursor == m_Items.size(); }
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    T Peek() const override
    {
        VOSK_ASSERT(!AtEnd(), "m_pItem != NULL", vosk::Private::kListsFile, 70);
        return m_Items[m_nCursor];
    }
    void Next() override
    {
        VOSK_ASSERT(!AtEnd(), "m_pItem != NULL", vosk::Private::kListsFile, 85);
        ++m_nCursor;
    }

    // A cursor at the end starts over at the first item.
    void Add(const T& value) override { Append(value); }
    // The same, taking the item over.
    void AddMoved(T&& value) { Append(std::move(value)); }
    void Clear() override
    {
        m_Items.clear();
        m_nCursor = 0;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IRead>(iid, this, object) ||
            Holdwell::AnswerInterface<IEdit>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    template <class V>
    void Append(V&& value)
    {
        const bool atEnd = AtEnd();
        m_Items.push_back(std::forward<V>(value));
        if (atEnd)
            m_nCursor = 0;
    }

    std::deque<T> m_Items;
    std::size_t m_nCursor = 0; // the size of m_Items: at the end
};

using MemoryStringset = MemorySetT<Textura::StringT<char16_t>, IStringset, IEditStringset>;
using MemoryDataset = MemorySetT<Holdwell::CoPtrC<ZEPT::IProperties>, IDataset, IEditDataset>;

// The text of the first property of the row at the cursor.
class DatasetStringset : public Holdwell::UnknownImplBase, public IStringset
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit DatasetStringset(Holdwell::CoPtr<IDataset> dataset) : m_pDataset(std::move(dataset)) {}

    bool AtEnd() const override { return m_pDataset->AtEnd(); }
    int GetCount() const override { return m_pDataset->GetCount(); }
    Textura::StringT<char16_t> Peek() const override
    {
        const Holdwell::CoPtrC<ZEPT::IProperties> row = m_pDataset->Peek();
        if (!row || row->PropertyCount() == 0) // rows can arrive empty from the request encodings
            return Textura::StringT<char16_t>();
        return ValueText(row->PropertiesBegin().c_At().second);
    }
    void Next() override { m_pDataset->Next(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IStringset>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<IDataset> m_pDataset;
};

class IteratorDataset : public Holdwell::UnknownImplBase, public IDataset
{
public:
    ASKWELL_UNKNOWN_IMPL

    IteratorDataset(const vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>& rows,
                    Holdwell::CoPtrC<IUnknown> owner)
        : m_It(rows), m_pOwner(std::move(owner))
    {}

    bool AtEnd() const override { return m_It.AtEnd(); }
    // Counts on a clone, from the cursor on; the cursor stays.
    int GetCount() const override
    {
        int count = 0;
        for (RowIterator it(m_It); !it.AtEnd(); it.Next())
            ++count;
        return count;
    }
    Holdwell::CoPtrC<ZEPT::IProperties> Peek() const override { return m_It.c_At(); }
    void Next() override { m_It.Next(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDataset>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    RowIterator m_It;
    Holdwell::CoPtrC<IUnknown> m_pOwner; // declared last: released after the iterator
};

// An iterator over a set; clones share the set and so its one cursor.
template <class T, class ISet>
class SetIteratorT : public vosk::Private::IteratorImplT<SetIteratorT<T, ISet>, T>
{
public:
    explicit SetIteratorT(Holdwell::CoPtr<ISet> set) : m_pSet(std::move(set)) {}

    bool AtEnd() const override { return m_pSet->AtEnd(); }
    bool AtLast() const override { return false; }
    T c_At() const override { return m_pSet->Peek(); }
    void Next() override { m_pSet->Next(); }
    void Reset() override {}

private:
    Holdwell::CoPtr<ISet> m_pSet;
};

using StringsetIterator = SetIteratorT<Textura::StringT<char16_t>, IStringset>;
using DatasetIterator = SetIteratorT<Holdwell::CoPtrC<ZEPT::IProperties>, IDataset>;

Holdwell::CoPtr<IEditStringset> EditOf(const Holdwell::CoPtr<IStringset>& set)
{
    return Holdwell::CoPtr<IEditStringset>(set);
}

} // namespace

Holdwell::CoPtr<IStringset> CreateMemoryStringset()
{
    return Holdwell::CoPtr<IStringset>(static_cast<IStringset*>(new MemoryStringset));
}

Holdwell::CoPtr<IDataset> CreateMemoryDataset()
{
    return Holdwell::CoPtr<IDataset>(static_cast<IDataset*>(new MemoryDataset));
}

namespace RequestXML {

void AddRow(IEditDataset& rows, Holdwell::CoPtrC<ZEPT::IProperties>&& row)
{
    static_cast<MemoryDataset&>(rows).AddMoved(std::move(row));
}

void AddRow(IEditDataset& rows, Holdwell::CoPtr<ZEPT::IEditProperties>&& row)
{
    // `row` forgets its reference, made anew over itself without its destructor.
    Holdwell::CoPtrC<ZEPT::IProperties> read(row.Get());
    ::new (&row) Holdwell::CoPtr<ZEPT::IEditProperties>();
    static_cast<MemoryDataset&>(rows).AddMoved(std::move(read));
}

} // namespace RequestXML

Holdwell::CoPtr<IStringset> WrapAsStringset(Holdwell::CoPtr<IDataset> dataset)
{
    return Holdwell::CoPtr<IStringset>(new DatasetStringset(std::move(dataset)));
}

Holdwell::CoPtr<IDataset> WrapAsDataset(const vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>& rows,
                                        Holdwell::CoPtrC<IUnknown> owner)
{
    return Holdwell::CoPtr<IDataset>(new IteratorDataset(rows, std::move(owner)));
}

Holdwell::CoPtr<IDataset> WrapAsDataset(const vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>& rows)
{
    return WrapAsDataset(rows, Holdwell::CoPtrC<IUnknown>());
}

StringIterator WrapStringsetAsIterator(Holdwell::CoPtr<IStringset> strings)
{
    return StringIterator(Holdwell::RefPtr<vosk::IteratorT<Textura::StringT<char16_t>>>(
        new StringsetIterator(std::move(strings))));
}

RowIterator WrapDatasetAsIterator(Holdwell::CoPtr<IDataset> dataset)
{
    return RowIterator(Holdwell::RefPtr<vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>>(
        new DatasetIterator(std::move(dataset))));
}

void CopyToStringset(Holdwell::CoPtr<IEditStringset> target, StringIterator it)
{
    target->Clear();
    for (; !it.AtEnd(); it.Next())
        target->Add(it.c_At());
}

Holdwell::CoPtr<IStringset> CopyToStringset(StringIterator it)
{
    const Holdwell::CoPtr<IStringset> set = CreateMemoryStringset();
    CopyToStringset(EditOf(set), std::move(it));
    return set;
}

void AppendFromStringset(Holdwell::CoPtr<IEditStringset> target, Holdwell::CoPtr<IStringset> source)
{
    for (; !source->AtEnd(); source->Next())
        target->Add(source->Peek());
}

void AppendFromStringset(vosk::InserterT_<Textura::StringT<char16_t>> target,
                         Holdwell::CoPtr<IStringset> source)
{
    for (; !source->AtEnd(); source->Next())
        target.Add(source->Peek());
}

void Copy(Holdwell::CoPtr<IEditDataset> target, RowIterator it)
{
    target->Clear();
    for (; !it.AtEnd(); it.Next())
        target->Add(it.c_At());
}

void Copy(vosk::InserterT_<const Holdwell::CoPtrC<ZEPT::IProperties>&> target,
          Holdwell::CoPtr<IDataset> source)
{
    target.Empty();
    for (; !source->AtEnd(); source->Next())
        target.Add(source->Peek());
}

void AppendFromDataset(Holdwell::CoPtr<IEditDataset> target, Holdwell::CoPtr<IDataset> source)
{
    for (; !source->AtEnd(); source->Next())
        target->Add(source->Peek());
}

Holdwell::CoPtr<IDataset> CopyDataset(Holdwell::CoPtr<IDataset> source)
{
    if (!source)
        return Holdwell::CoPtr<IDataset>();
    const Holdwell::CoPtr<IDataset> copy = CreateMemoryDataset();
    AppendFromDataset(Holdwell::CoPtr<IEditDataset>(copy), std::move(source));
    return copy;
}

void AppendParams(Holdwell::CoPtr<IDynamicRequest> request, vosk::IteratorT_<ZEPT::Pair_Prop> params)
{
    for (; !params.AtEnd(); params.Next()) {
        const ZEPT::Pair_Prop pair = params.c_At();
        request->SetParam(pair.first, pair.second);
    }
}

bool GetSimpleResultValue_(Holdwell::CoPtr<IDynamicRequest> request, QueryValue& value)
{
    const QueryValue result = request->GetResult(u"Result");
    const Holdwell::CoPtr<IDataset> dataset = ValueInterface<IDataset>(result);
    if (!dataset) {
        value = result;
        return true;
    }
    return GetSimpleResultValue_(dataset, value);
}

bool GetSimpleResultValue1_(Holdwell::CoPtr<IDynamicRequest> request, QueryValue& value)
{
    return GetSimpleResultValue_(std::move(request), value);
}

bool GetSimpleResultValue_(Holdwell::CoPtr<IDataset> dataset, QueryValue& value)
{
    if (!dataset)
        Faulter::ThrowAssertException("!dataset.IsEmpty()", kSource, __LINE__);
    if (!dataset->AtEnd()) {
        const Holdwell::CoPtrC<ZEPT::IProperties> row = dataset->Peek();
        if (row && row->PropertyCount() > 0) {
            value = row->PropertiesBegin().c_At().second;
            return true;
        }
    }
    value = QueryValue();
    return false;
}

} // namespace Askwell
