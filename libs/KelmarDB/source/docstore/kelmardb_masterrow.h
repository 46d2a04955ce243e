// MasterRow: typed reads of the columns of one master-table row, as ZEPT's typed
// property reads give them. Where the row is a record set's current row (its fields
// are Tablora::DBFields) a column whose value has the type read is taken straight
// from the row, with no value made in between; every other value, and a row given
// as any other property set, goes through the property reads themselves.
#pragma once

#include <Tablora_FieldValues.h>
#include <Tablora_Fields.h>

#include <ZEPT_Properties.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

namespace KelmarDB::Private {

class MasterRow
{
public:
    using String = Textura::StringT<char16_t>;

    // The columns a document's read takes from its row.
    enum Column
    {
        kBlobEncoding,
        kBlob,
        kCreationDate,
        kCreatorID,
        kChangeDate,
        kChangerID,
        kOwnerID,
        kStatus,
        kColumns
    };
    // Their names, by Column. Record set fields find their positions once per opening
    // and keep them under this list's address (Tablora::DBFields::FindFields).
    static constexpr const char16_t* kNames[kColumns] = {
        u"BLOBENCODING", u"BLOB", u"CRDATE", u"CREATORID", u"CHDATE", u"CHANGERID", u"OWNERID", u"STATUS"};

    explicit MasterRow(const ZEPT::IPropertiesPtrC& fields)
        : m_fields(&fields), m_row(dynamic_cast<const Tablora::DBFields*>(fields.Get()))
    {
        if (m_row)
            m_row->FindFields(kNames, kColumns, m_at);
    }
    // A row read without a record set (Tablora::DBCommand::ReadFirstRow): column
    // `c` at position `at[c]` of `row` (-1 where the statement does not read it);
    // `names` names all `count` columns of the row by position. A value the typed
    // reads do not take goes through a property set of the row's columns, made at
    // the first such read.
    MasterRow(const Tablora::DBRow& row, const int (&at)[kColumns], const char16_t* const* names, int count)
        : m_fields(nullptr), m_dbRow(&row), m_names(names), m_count(count)
    {
        std::copy(std::begin(at), std::end(at), m_at);
    }
    MasterRow(const MasterRow&) = delete;
    MasterRow& operator=(const MasterRow&) = delete;

    const ZEPT::IPropertiesPtrC& Fields() const;

    // As ZEPT::FindStringProperty, FindIntProperty: false for no such column.
    bool FindText(Column column, const String& defaultValue, String& value) const
    {
        return Find(column, defaultValue, value, kText, &ZEPT::FindStringProperty);
    }
    // As FindText and Text, but a column that holds the very text of `known` gives
    // `known` itself, shared (see Tablora::DBFields::PeekKnownText).
    bool FindText(Column column, const String& defaultValue, const String& known, String& value) const
    {
        return Find(column, defaultValue, value, Known{known}, &ZEPT::FindStringProperty);
    }
    String Text(Column column, const String& defaultValue, const String& known) const
    {
        return Get(column, defaultValue, Known{known}, &ZEPT::GetStringProperty);
    }
    bool FindInt(Column column, int defaultValue, int& value) const
    {
        return Find(column, defaultValue, value, kInt, &ZEPT::FindIntProperty);
    }
    // As ZEPT::GetStringProperty, GetIntProperty, GetDateTimeProperty.
    String Text(Column column, const String& defaultValue) const
    {
        return Get(column, defaultValue, kText, &ZEPT::GetStringProperty);
    }
    int Int(Column column, int defaultValue) const
    {
        return Get(column, defaultValue, kInt, &ZEPT::GetIntProperty);
    }
    Chronel::DateTime DateTime(Column column, const Chronel::DateTime& defaultValue) const
    {
        return Get(column, defaultValue, kDateTime, &ZEPT::GetDateTimeProperty);
    }
    // The bytes of a byte-array column, lent where they lie in the row (see
    // Tablora::DBFields::PeekBytes): `data` and `count` hold only while the record set
    // stands on this row, or the read row holds its values. False, both left alone,
    // for any other value (read it with ZEPT::GetProperty).
    bool Bytes(Column column, const unsigned char*& data, int& count) const
    {
        if (!Typed() || m_at[column] < 0)
            return false;
        const auto peeked = m_row ? m_row->PeekBytes(m_at[column], data, count)
                                  : m_dbRow->PeekBytes(m_at[column], data, count);
        return peeked == Tablora::DBFields::Peeked::kRead;
    }

private:
    // The typed peeks, of a record set's fields and of a read row alike.
    static constexpr auto kText = [](const auto* row, int index, String& value) {
        return row->PeekText(index, value);
    };
    static constexpr auto kInt = [](const auto* row, int index, int& value) {
        return row->PeekInt(index, value);
    };
    static constexpr auto kDateTime = [](const auto* row, int index, Chronel::DateTime& value) {
        return row->PeekDateTime(index, value);
    };
    // The peek of the text reads that give a known text.
    struct Known
    {
        const String& known;
        template <class Row>
        Tablora::DBFields::Peeked operator()(const Row* row, int index, String& value) const
        {
            return row->PeekKnownText(index, value, known);
        }
    };
    bool Typed() const { return m_row || m_dbRow; }
    template <class T, class Peek>
    Tablora::DBFields::Peeked PeekColumn(Column column, Peek peek, T& value) const
    {
        return m_row ? peek(m_row, m_at[column], value) : peek(m_dbRow, m_at[column], value);
    }
    template <class T, class Peek, class Found>
    bool Find(Column column, const T& defaultValue, T& value, Peek peek, Found found) const
    {
        if (Typed()) {
            if (m_at[column] < 0)
                return false;
            switch (PeekColumn(column, peek, value)) {
            case Tablora::DBFields::Peeked::kRead:
                return true;
            case Tablora::DBFields::Peeked::kNone:
                value = defaultValue;
                return true;
            case Tablora::DBFields::Peeked::kOther:
                break;
            }
        }
        return found(Fields(), kNames[column], defaultValue, value);
    }
    template <class T, class Peek, class Read>
    T Get(Column column, const T& defaultValue, Peek peek, Read read) const
    {
        if (Typed()) {
            if (m_at[column] < 0)
                return defaultValue;
            T value = defaultValue;
            if (PeekColumn(column, peek, value) != Tablora::DBFields::Peeked::kOther)
                return value;
        }
        return read(Fields(), kNames[column], defaultValue);
    }

    const ZEPT::IPropertiesPtrC* m_fields;    // null for a read row until Fields() makes m_made
    const Tablora::DBFields* m_row = nullptr; // where the row is a record set's
    const Tablora::DBRow* m_dbRow = nullptr;  // where it was read without one
    const char16_t* const* m_names = nullptr; // of m_dbRow's columns
    int m_count = 0;
    mutable ZEPT::IPropertiesPtrC m_made;
    int m_at[kColumns] = {}; // the columns' positions in the row, -1 for none
};

// Made at the first read the typed peeks do not serve.
inline const ZEPT::IPropertiesPtrC& MasterRow::Fields() const
{
    if (m_fields)
        return *m_fields;
    if (m_made.IsNull()) {
        const ZEPT::IEditPropertiesPtr made = ZEPT::CreateEditProperties();
        for (int i = 0; i < m_count; ++i) {
            ZEPT::VariantValue value;
            m_dbRow->GetValue(i, value);
            made->SetProperty(String(m_names[i]), std::move(value));
        }
        m_made = ZEPT::IPropertiesPtrC(made.Get(), true);
    }
    return m_made;
}

// A row a thread's reads of one kind (Tag) go into, kept with its room from one read
// to the next (a read clears each value before it writes it); a read while another
// one holds it, or of another column count, has a row of its own.
template <class Tag>
class KeptRow
{
public:
    explicit KeptRow(int columns) : m_Kept(Thread())
    {
        if (m_Kept && !m_Kept->busy && m_Kept->row && m_Kept->row->GetCount() == columns) {
            m_Kept->busy = true;
            m_pRow = m_Kept->row.get();
            return;
        }
        m_Kept = nullptr;
        m_Own = std::make_unique<Tablora::DBRow>(columns);
        m_pRow = m_Own.get();
    }
    ~KeptRow()
    {
        if (m_Kept) {
            m_Kept->busy = false;
            return;
        }
        // A thread keeps the row of its first read, and another once the columns change.
        if (Kept* kept = Thread(); kept && !kept->busy)
            kept->row.swap(m_Own);
    }
    KeptRow(const KeptRow&) = delete;
    KeptRow& operator=(const KeptRow&) = delete;

    Tablora::DBRow& operator*() const { return *m_pRow; }

private:
    struct Kept
    {
        std::unique_ptr<Tablora::DBRow> row;
        bool busy = false;
        ~Kept() { gone = true; }
        static inline thread_local bool gone = false;
    };
    static Kept* Thread()
    {
        thread_local Kept kept;
        return Kept::gone ? nullptr : &kept;
    }

    Kept* m_Kept;
    std::unique_ptr<Tablora::DBRow> m_Own;
    Tablora::DBRow* m_pRow = nullptr;
};

// The row of a document's load by its key (DBDocumentServiceBase::ReadDocumentRow_):
// DOCKEY, LOCKSTATE and LOCKSESSIONID, LOCKDATE where the table has it, then the
// columns of MasterRow that the table has. Its values stand until it goes, and go
// with it: a thread's kept row holds no blob between loads.
struct DocumentRow
{
    static constexpr int kMaxColumns = 4 + MasterRow::kColumns;

    DocumentRow() = default;
    ~DocumentRow()
    {
        if (row)
            (**row).Clear();
    }
    DocumentRow(const DocumentRow&) = delete;
    DocumentRow& operator=(const DocumentRow&) = delete;

    MasterRow Master() const { return MasterRow(**row, at, names, count); }

    std::optional<KeptRow<DocumentRow>> row;
    int at[MasterRow::kColumns] = {}; // MasterRow's columns in the row, -1 for none
    const char16_t* names[kMaxColumns] = {};
    int count = 0;
    int lockDateAt = -1;
};

} // namespace KelmarDB::Private
