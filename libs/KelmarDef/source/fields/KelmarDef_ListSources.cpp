#include <KelmarDef_ListSources.h>

#include <KelmarDef_SqlDest.h>

#include <Holdwell_Errors.h>
#include <Lexmoor_SqlName.h>
#include <markwell_xmlwritestream.h>

#include <platform/typename.h>

#include <memory>
#include <vector>

namespace KelmarDef {

namespace {

// Over a copy of the values, shared by its clones: it stays valid whatever happens
// to the list source.
class ValuesIterator : public vosk::Private::IteratorImplT<ValuesIterator, Textura::StringT<char16_t>>
{
public:
    explicit ValuesIterator(const vosk::ArrayT<Textura::StringT<char16_t>>& values)
        : m_pValues(std::make_shared<std::vector<Textura::StringT<char16_t>>>())
    {
        for (int i = 0; i < values.Count(); ++i)
            m_pValues->push_back(values[i]);
    }
    ValuesIterator(const ValuesIterator&) = default;

    bool AtEnd() const override { return m_nIndex >= m_pValues->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pValues->size(); }
    Textura::StringT<char16_t> c_At() const override { return (*m_pValues)[m_nIndex]; }
    void Next() override { ++m_nIndex; }
    void Reset() override { m_nIndex = 0; }

private:
    std::shared_ptr<std::vector<Textura::StringT<char16_t>>> m_pValues;
    std::size_t m_nIndex = 0;
};

// Language and type of every kind.
class ListSourceBase
{
protected:
    explicit ListSourceBase(unsigned long lcid) : m_nLanguage(lcid) {}

    void BeginElement(Markwell::XMLWriteStream& stream, const char16_t* type) const
    {
        stream.BeginWriteElement(u"kx:ListSource", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(m_nLanguage));
        stream.WriteAttribute(u"Type", type);
    }

    unsigned long m_nLanguage;
};

// A kind of list source behind its interface I: one IUnknown for all interface bases,
// the language, and the answer to IListSource and I.
template <class I>
class ListSourceT : public Holdwell::UnknownImplBase, public IListSource, public I, protected ListSourceBase
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    unsigned long GetLanguage() const override { return m_nLanguage; }

protected:
    explicit ListSourceT(unsigned long lcid) : ListSourceBase(lcid) {}

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IListSource>(iid, this, object) ||
            Holdwell::AnswerInterface<I>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// What both kinds of SQL list source add: the filter, the sort columns and whether
// nulls are shown, written as the element's last attributes.
template <class I>
class SQLListSourceT : public ListSourceT<I>
{
public:
    Textura::StringT<char16_t> GetFilter() const override { return m_Filter; }
    bool GetShowNulls() const override { return m_bShowNulls; }
    Textura::StringT<char16_t> GetSortColumns() const override { return m_SortColumns; }
    void SetFilter(const Textura::StringT<char16_t>& filter) override { m_Filter = filter; }

protected:
    SQLListSourceT(unsigned long lcid, const Textura::StringT<char16_t>& filter,
                   const Textura::StringT<char16_t>& sortColumns, bool showNulls)
        : ListSourceT<I>(lcid), m_Filter(filter), m_SortColumns(sortColumns), m_bShowNulls(showNulls)
    {}

    // The options, then the end of the element.
    void EndElement(Markwell::XMLWriteStream& stream) const
    {
        stream.WriteAttributeIfNotEmpty(u"Filter", m_Filter);
        stream.WriteAttributeIfNotEmpty(u"SortColumns", m_SortColumns);
        if (!m_bShowNulls)
            stream.WriteAttribute(u"ShowNulls", false);
        stream.EndWriteElement(u"kx:ListSource");
    }

    Textura::StringT<char16_t> m_Filter;
    Textura::StringT<char16_t> m_SortColumns;
    bool m_bShowNulls;
};

class EnumListSource : public ListSourceT<IEnumListSource>
{
public:
    explicit EnumListSource(unsigned long lcid) : ListSourceT(lcid) {}

    int GetType() const override { return lstEnum; }
    void AddValue(const Textura::StringT<char16_t>& value) override { m_Values.Add(value); }
    int GetValueCount() const override { return m_Values.Count(); }
    void GetValues(vosk::InserterT<const Textura::StringT<char16_t>&>& out) const override
    {
        for (int i = 0; i < m_Values.Count(); ++i)
            out.Add(m_Values[i]);
    }
    void GetValues(vosk::InserterT<Textura::StringT<char16_t>>& out) const override
    {
        for (int i = 0; i < m_Values.Count(); ++i)
            out.Add(m_Values[i]);
    }
    vosk::IteratorT_<Textura::StringT<char16_t>> GetValuesIterator() const override
    {
        return vosk::IteratorT_<Textura::StringT<char16_t>>(ValuesIterator(m_Values));
    }
    void WriteXML(Markwell::XMLWriteStream& stream) const override
    {
        BeginElement(stream, u"Enum");
        for (int i = 0; i < m_Values.Count(); ++i) {
            stream.BeginWriteElement(u"kx:Item", false);
            stream.WriteAttribute(u"Value", m_Values[i]);
            stream.EndWriteElement(u"kx:Item");
        }
        stream.EndWriteElement(u"kx:ListSource");
    }

private:
    vosk::ArrayT<Textura::StringT<char16_t>> m_Values;
};

class SQLListSource : public SQLListSourceT<ISQLListSource>
{
public:
    explicit SQLListSource(unsigned long lcid) : SQLListSourceT(lcid, {}, {}, true) {}

    Textura::StringT<char16_t> GetSqlSource() const override { return m_SqlSource; }
    int GetType() const override { return lstSQL; }
    void SetShowNulls(bool show) override { m_bShowNulls = show; }
    void SetSortColumns(const Textura::StringT<char16_t>& columns) override { m_SortColumns = columns; }
    void SetSqlSource(const Textura::StringT<char16_t>& sql) override { m_SqlSource = sql; }
    void WriteXML(Markwell::XMLWriteStream& stream) const override
    {
        BeginElement(stream, u"SQL");
        stream.WriteAttribute(u"SqlSource", m_SqlSource);
        EndElement(stream);
    }

private:
    Textura::StringT<char16_t> m_SqlSource;
};

class SQLListSource2 : public SQLListSourceT<ISQLListSource2>
{
public:
    SQLListSource2(unsigned long lcid, const Textura::StringT<char16_t>& table,
                   const Textura::StringT<char16_t>& primaryKey,
                   const Textura::StringT<char16_t>& displayColumns, const Textura::StringT<char16_t>& filter,
                   const Textura::StringT<char16_t>& sortColumns, bool showNulls)
        : SQLListSourceT(lcid, filter, sortColumns, showNulls), m_Table(table), m_PrimaryKey(primaryKey),
          m_DisplayColumns(displayColumns)
    {}

    Textura::StringT<char16_t> GetDisplayColumns() const override { return m_DisplayColumns; }
    Textura::StringT<char16_t> GetPrimaryKey() const override { return m_PrimaryKey; }
    Textura::StringT<char16_t> GetTable() const override { return m_Table; }
    int GetType() const override { return lstSQL2; }
    void SetDisplayColumns(const Textura::StringT<char16_t>& columns) override { m_DisplayColumns = columns; }
    void SetPrimaryKey(const Textura::StringT<char16_t>& key) override { m_PrimaryKey = key; }
    void SetTable(const Textura::StringT<char16_t>& table) override { m_Table = table; }
    void WriteXML(Markwell::XMLWriteStream& stream) const override
    {
        BeginElement(stream, u"SQL");
        stream.WriteAttribute(u"Table", m_Table);
        stream.WriteAttribute(u"PrimaryKey", m_PrimaryKey);
        stream.WriteAttribute(u"DisplayColumns", m_DisplayColumns);
        EndElement(stream);
    }

private:
    Textura::StringT<char16_t> m_Table;
    Textura::StringT<char16_t> m_PrimaryKey;
    Textura::StringT<char16_t> m_DisplayColumns;
};

class NoneListSource : public Holdwell::UnknownImplBase, public IListSource, private ListSourceBase
{
public:
    // One IUnknown for all interface bases.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit NoneListSource(unsigned long lcid) : ListSourceBase(lcid) {}

    unsigned long GetLanguage() const override { return m_nLanguage; }
    int GetType() const override { return lstNone; }
    void WriteXML(Markwell::XMLWriteStream& stream) const override
    {
        BeginElement(stream, u"None");
        stream.EndWriteElement(u"kx:ListSource");
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IListSource>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The object through QueryInterface as I; a failed cast raises the cast error.
template <class I, class C>
Holdwell::CoPtr<I> Answered(C* made)
{
    const Holdwell::CoPtr<IUnknown> object(static_cast<Holdwell::UnknownImplBase*>(made));
    void* answer = nullptr;
    if (object->QueryInterface(uuidT<I>::uuid(), &answer) != S_OK || answer == nullptr)
        Holdwell::ThrowError_InvalidCast_(platform::TypeName<C>().c_str(), platform::TypeName<I>().c_str());
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

} // namespace

Holdwell::CoPtr<IEnumListSource> CreateEnumListSource(unsigned long lcid, bool)
{
    return Answered<IEnumListSource>(new Holdwell::UnknownImplT<EnumListSource>(lcid));
}

Holdwell::CoPtr<ISQLListSource> CreateSQLListSource(unsigned long lcid, bool)
{
    return Answered<ISQLListSource>(new Holdwell::UnknownImplT<SQLListSource>(lcid));
}

Holdwell::CoPtr<ISQLListSource> CreateSQLListSource(unsigned long lcid,
                                                    const Textura::StringT<char16_t>& sqlSource,
                                                    const Textura::StringT<char16_t>& filter,
                                                    const Textura::StringT<char16_t>& sortColumns,
                                                    bool showNulls, bool threadSafe)
{
    const Holdwell::CoPtr<ISQLListSource> source = CreateSQLListSource(lcid, threadSafe);
    source->SetSqlSource(sqlSource);
    source->SetFilter(filter);
    source->SetSortColumns(sortColumns);
    source->SetShowNulls(showNulls);
    return source;
}

Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(unsigned long lcid, bool threadSafe)
{
    return CreateSQLListSource2(lcid, Textura::StringT<char16_t>(), Textura::StringT<char16_t>(),
                                Textura::StringT<char16_t>(), threadSafe);
}

Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(unsigned long lcid,
                                                      const Textura::StringT<char16_t>& table,
                                                      const Textura::StringT<char16_t>& primaryKey,
                                                      const Textura::StringT<char16_t>& displayColumns,
                                                      bool threadSafe)
{
    return CreateSQLListSource2(lcid, table, primaryKey, displayColumns, Textura::StringT<char16_t>(),
                                Textura::StringT<char16_t>(), true, threadSafe);
}

Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(
    unsigned long lcid, const Textura::StringT<char16_t>& table, const Textura::StringT<char16_t>& primaryKey,
    const Textura::StringT<char16_t>& displayColumns, const Textura::StringT<char16_t>& filter,
    const Textura::StringT<char16_t>& sortColumns, bool showNulls, bool)
{
    return Answered<ISQLListSource2>(new Holdwell::UnknownImplT<SQLListSource2>(
        lcid, table, primaryKey, displayColumns, filter, sortColumns, showNulls));
}

Holdwell::CoPtr<IListSource> CreateNoneListSource(unsigned long lcid, bool)
{
    return Answered<IListSource>(new Holdwell::UnknownImplT<NoneListSource>(lcid));
}

void CheckListSourceSqlNames(const Holdwell::CoPtr<IListSource>& source,
                             const Textura::LightStringT<char16_t>& owner)
{
    if (source.IsNull())
        return;
    std::vector<Textura::StringT<char16_t>> names;
    const auto addColumns = [&](const Textura::StringT<char16_t>& columns) {
        for (const Textura::StringT<char16_t>& name : SplitTrimmed(columns))
            names.push_back(name);
    };
    void* answer = nullptr;
    if (source->QueryInterface(uuidT<ISQLListSource2>::uuid(), &answer) == S_OK && answer) {
        const Holdwell::CoPtr<ISQLListSource2> table(static_cast<ISQLListSource2*>(answer));
        names.push_back(table->GetTable());
        names.push_back(table->GetPrimaryKey());
        addColumns(table->GetDisplayColumns());
        addColumns(table->GetSortColumns());
    } else if (source->QueryInterface(uuidT<ISQLListSource>::uuid(), &answer) == S_OK && answer) {
        addColumns(Holdwell::CoPtr<ISQLListSource>(static_cast<ISQLListSource*>(answer))->GetSortColumns());
    }
    for (const Textura::StringT<char16_t>& name : names)
        Lexmoor::CheckSqlName(name, owner);
}

} // namespace KelmarDef
