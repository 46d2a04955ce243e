// List sources: where a field's choice list comes from, one per language: fixed
// values, an SQL statement, a table with key and display columns, or nothing. They
// hold settings only; the document layer and the SQL back end run the queries.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <platform/com.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

enum ListSourceType
{
    lstEnum = 1,
    lstSQL = 2,
    lstSQL2 = 3,
    lstNone = 4,
};

struct IListSource : public IUnknown
{
    virtual unsigned long GetLanguage() const = 0;
    virtual int GetType() const = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IListSource() = default;
};

struct IEnumListSource : public IUnknown
{
    virtual void AddValue(const Textura::StringT<char16_t>& value) = 0; // appended; duplicates kept
    virtual unsigned long GetLanguage() const = 0;
    virtual int GetType() const = 0;
    virtual int GetValueCount() const = 0;
    virtual void GetValues(vosk::InserterT<const Textura::StringT<char16_t>&>& out) const = 0;
    virtual void GetValues(vosk::InserterT<Textura::StringT<char16_t>>& out) const = 0;
    virtual vosk::IteratorT_<Textura::StringT<char16_t>> GetValuesIterator() const = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~IEnumListSource() = default;
};

struct ISQLListSource : public IUnknown
{
    virtual Textura::StringT<char16_t> GetFilter() const = 0;
    virtual unsigned long GetLanguage() const = 0;
    virtual bool GetShowNulls() const = 0;
    virtual Textura::StringT<char16_t> GetSortColumns() const = 0;
    virtual Textura::StringT<char16_t> GetSqlSource() const = 0;
    virtual int GetType() const = 0;
    virtual void SetFilter(const Textura::StringT<char16_t>& filter) = 0;
    virtual void SetShowNulls(bool show) = 0;
    virtual void SetSortColumns(const Textura::StringT<char16_t>& columns) = 0;
    virtual void SetSqlSource(const Textura::StringT<char16_t>& sql) = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~ISQLListSource() = default;
};

// Sort columns and ShowNulls of this kind are set only by its factory.
struct ISQLListSource2 : public IUnknown
{
    virtual Textura::StringT<char16_t> GetDisplayColumns() const = 0;
    virtual Textura::StringT<char16_t> GetFilter() const = 0;
    virtual unsigned long GetLanguage() const = 0;
    virtual Textura::StringT<char16_t> GetPrimaryKey() const = 0;
    virtual bool GetShowNulls() const = 0;
    virtual Textura::StringT<char16_t> GetSortColumns() const = 0;
    virtual Textura::StringT<char16_t> GetTable() const = 0;
    virtual int GetType() const = 0;
    virtual void SetDisplayColumns(const Textura::StringT<char16_t>& columns) = 0;
    virtual void SetFilter(const Textura::StringT<char16_t>& filter) = 0;
    virtual void SetPrimaryKey(const Textura::StringT<char16_t>& key) = 0;
    virtual void SetTable(const Textura::StringT<char16_t>& table) = 0;
    virtual void WriteXML(Markwell::XMLWriteStream& stream) const = 0;

protected:
    ~ISQLListSource2() = default;
};

using ListSourcePtr = Holdwell::CoPtr<IListSource>;

// The last argument of each factory, the definition set's thread-safety, is taken
// and not used (the counts are always interlocked).
Holdwell::CoPtr<IEnumListSource> CreateEnumListSource(unsigned long lcid, bool threadSafe);
Holdwell::CoPtr<ISQLListSource> CreateSQLListSource(unsigned long lcid, bool threadSafe);
Holdwell::CoPtr<ISQLListSource> CreateSQLListSource(unsigned long lcid,
                                                    const Textura::StringT<char16_t>& sqlSource,
                                                    const Textura::StringT<char16_t>& filter,
                                                    const Textura::StringT<char16_t>& sortColumns,
                                                    bool showNulls, bool threadSafe);
Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(unsigned long lcid, bool threadSafe);
Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(unsigned long lcid,
                                                      const Textura::StringT<char16_t>& table,
                                                      const Textura::StringT<char16_t>& primaryKey,
                                                      const Textura::StringT<char16_t>& displayColumns,
                                                      bool threadSafe);
Holdwell::CoPtr<ISQLListSource2> CreateSQLListSource2(
    unsigned long lcid, const Textura::StringT<char16_t>& table, const Textura::StringT<char16_t>& primaryKey,
    const Textura::StringT<char16_t>& displayColumns, const Textura::StringT<char16_t>& filter,
    const Textura::StringT<char16_t>& sortColumns, bool showNulls, bool threadSafe);
Holdwell::CoPtr<IListSource> CreateNoneListSource(unsigned long lcid, bool threadSafe);

// Every SQL name a list source of either SQL kind holds passes Lexmoor's check of SQL
// names: the table and the key, and each name of the display and sort columns (lists
// separated by ";"). `owner` names the field in the error, as for SQL destinations.
// The other kinds hold no names.
void CheckListSourceSqlNames(const Holdwell::CoPtr<IListSource>& source,
                             const Textura::LightStringT<char16_t>& owner);

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IListSource, 0x3B55DF67, 0x72BD, 0x4B18, 0xAF, 0x20, 0xF4, 0xA7, 0x01, 0xEE,
                     0x53, 0x1E);
PLATFORM_DEFINE_UUID(KelmarDef::IEnumListSource, 0xA73C4340, 0xE0A7, 0x4C0D, 0x92, 0xA8, 0x09, 0xE9, 0x04,
                     0xAE, 0x4D, 0x61);
PLATFORM_DEFINE_UUID(KelmarDef::ISQLListSource, 0xB8BE499A, 0xAA23, 0x4373, 0xBE, 0x63, 0xBA, 0x73, 0x9C,
                     0x30, 0x5E, 0x88);
PLATFORM_DEFINE_UUID(KelmarDef::ISQLListSource2, 0x627278D4, 0x27B6, 0x49D2, 0xBE, 0xC6, 0x83, 0x59, 0x4A,
                     0xDB, 0xA6, 0x64);
