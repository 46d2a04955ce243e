// MasterRow: typed reads of the columns of one master-table row, as ZEPT's typed
// property reads give them. Where the row is a record set's current row (its fields
// are Tablora::DBFields) a column whose value has the type read is taken straight
// from the row, with no value made in between; every other value, and a row given
// as any other property set, goes through the property reads themselves.
#pragma once

#include <Tablora_Fields.h>

#include <ZEPT_Properties.h>

namespace KelmarDB::Private {

class MasterRow
{
public:
    using String = Textura::StringT<char16_t>;

    explicit MasterRow(const ZEPT::IPropertiesPtrC& fields)
        : m_fields(fields), m_row(dynamic_cast<const Tablora::DBFields*>(fields.Get()))
    {}

    // As ZEPT::FindStringProperty, FindIntProperty: false for no such column.
    bool FindText(const char16_t* name, const String& defaultValue, String& value) const
    {
        return Find(name, defaultValue, value, &Tablora::DBFields::PeekText, &ZEPT::FindStringProperty);
    }
    bool FindInt(const char16_t* name, int defaultValue, int& value) const
    {
        return Find(name, defaultValue, value, &Tablora::DBFields::PeekInt, &ZEPT::FindIntProperty);
    }
    // As ZEPT::GetStringProperty, GetIntProperty, GetDateTimeProperty.
    String Text(const char16_t* name, const String& defaultValue) const
    {
        return Get(name, defaultValue, &Tablora::DBFields::PeekText, &ZEPT::GetStringProperty);
    }
    int Int(const char16_t* name, int defaultValue) const
    {
        return Get(name, defaultValue, &Tablora::DBFields::PeekInt, &ZEPT::GetIntProperty);
    }
    Chronel::DateTime DateTime(const char16_t* name, const Chronel::DateTime& defaultValue) const
    {
        return Get(name, defaultValue, &Tablora::DBFields::PeekDateTime, &ZEPT::GetDateTimeProperty);
    }
    // The bytes of a byte-array column, lent where they lie in the row (see
    // Tablora::DBFields::PeekBytes): `data` and `count` hold only while the record set
    // stands on this row. False, both left alone, for any other value (read it with
    // ZEPT::GetProperty).
    bool Bytes(const char16_t* name, const unsigned char*& data, int& count) const
    {
        int index = -1;
        return m_row && m_row->FindField(name, index) &&
               m_row->PeekBytes(index, data, count) == Tablora::DBFields::Peeked::kRead;
    }

private:
    template <class T, class Peek, class Found>
    bool Find(const char16_t* name, const T& defaultValue, T& value, Peek peek, Found found) const
    {
        if (m_row) {
            int index = -1;
            if (!m_row->FindField(name, index))
                return false;
            switch ((m_row->*peek)(index, value)) {
            case Tablora::DBFields::Peeked::kRead:
                return true;
            case Tablora::DBFields::Peeked::kNone:
                value = defaultValue;
                return true;
            case Tablora::DBFields::Peeked::kOther:
                break;
            }
        }
        return found(m_fields, name, defaultValue, value);
    }
    template <class T, class Peek, class Read>
    T Get(const char16_t* name, const T& defaultValue, Peek peek, Read read) const
    {
        if (m_row) {
            int index = -1;
            if (!m_row->FindField(name, index))
                return defaultValue;
            T value = defaultValue;
            if ((m_row->*peek)(index, value) != Tablora::DBFields::Peeked::kOther)
                return value;
        }
        return read(m_fields, name, defaultValue);
    }

    const ZEPT::IPropertiesPtrC& m_fields;
    const Tablora::DBFields* m_row; // null where the row is another property set
};

} // namespace KelmarDB::Private
