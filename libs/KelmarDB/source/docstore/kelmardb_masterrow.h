// MasterRow: typed reads of the columns of one master-table row, as ZEPT's typed
// property reads give them. Where the row is a record set's current row (its fields
// are Tablora::DBFields) a column whose value has the type read is taken straight
// from the row, with no value made in between; every other value, and a row given
// as any other property set, goes through the property reads themselves.
#pragma once

#include <Tablora_Fields.h>

#include <ZEPT_Properties.h>

#include <functional>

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
        : m_fields(fields), m_row(dynamic_cast<const Tablora::DBFields*>(fields.Get()))
    {
        if (m_row)
            m_row->FindFields(kNames, kColumns, m_at);
    }

    const ZEPT::IPropertiesPtrC& Fields() const { return m_fields; }

    // As ZEPT::FindStringProperty, FindIntProperty: false for no such column.
    bool FindText(Column column, const String& defaultValue, String& value) const
    {
        return Find(column, defaultValue, value, &Tablora::DBFields::PeekText, &ZEPT::FindStringProperty);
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
        return Find(column, defaultValue, value, &Tablora::DBFields::PeekInt, &ZEPT::FindIntProperty);
    }
    // As ZEPT::GetStringProperty, GetIntProperty, GetDateTimeProperty.
    String Text(Column column, const String& defaultValue) const
    {
        return Get(column, defaultValue, &Tablora::DBFields::PeekText, &ZEPT::GetStringProperty);
    }
    int Int(Column column, int defaultValue) const
    {
        return Get(column, defaultValue, &Tablora::DBFields::PeekInt, &ZEPT::GetIntProperty);
    }
    Chronel::DateTime DateTime(Column column, const Chronel::DateTime& defaultValue) const
    {
        return Get(column, defaultValue, &Tablora::DBFields::PeekDateTime, &ZEPT::GetDateTimeProperty);
    }
    // The bytes of a byte-array column, lent where they lie in the row (see
    // Tablora::DBFields::PeekBytes): `data` and `count` hold only while the record set
    // stands on this row. False, both left alone, for any other value (read it with
    // ZEPT::GetProperty).
    bool Bytes(Column column, const unsigned char*& data, int& count) const
    {
        return m_row && m_at[column] >= 0 &&
               m_row->PeekBytes(m_at[column], data, count) == Tablora::DBFields::Peeked::kRead;
    }

private:
    // The peek of the text reads that give a known text.
    struct Known
    {
        const String& known;
        Tablora::DBFields::Peeked operator()(const Tablora::DBFields* row, int index, String& value) const
        {
            return row->PeekKnownText(index, value, known);
        }
    };
    template <class T, class Peek, class Found>
    bool Find(Column column, const T& defaultValue, T& value, Peek peek, Found found) const
    {
        if (m_row) {
            if (m_at[column] < 0)
                return false;
            switch (std::invoke(peek, m_row, m_at[column], value)) {
            case Tablora::DBFields::Peeked::kRead:
                return true;
            case Tablora::DBFields::Peeked::kNone:
                value = defaultValue;
                return true;
            case Tablora::DBFields::Peeked::kOther:
                break;
            }
        }
        return found(m_fields, kNames[column], defaultValue, value);
    }
    template <class T, class Peek, class Read>
    T Get(Column column, const T& defaultValue, Peek peek, Read read) const
    {
        if (m_row) {
            if (m_at[column] < 0)
                return defaultValue;
            T value = defaultValue;
            if (std::invoke(peek, m_row, m_at[column], value) != Tablora::DBFields::Peeked::kOther)
                return value;
        }
        return read(m_fields, kNames[column], defaultValue);
    }

    const ZEPT::IPropertiesPtrC& m_fields;
    const Tablora::DBFields* m_row; // null where the row is another property set
    int m_at[kColumns] = {};        // the columns' positions in m_row, -1 for none
};

} // namespace KelmarDB::Private
