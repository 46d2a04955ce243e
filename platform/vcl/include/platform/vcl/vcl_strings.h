// String lists: lines of narrow text (Windows-1252), each with an object that the
// list does not own.
//
// TStrings leaves the storage to its derived classes: one that overrides only Get,
// GetCount, Clear, Delete and Insert has all the rest (Put and PutObject have
// defaults, GetObject answers null). Comparisons ignore case by the user locale's
// collation (AnsiCompareText); a TStringList with CaseSensitive uses the locale's
// compare with case. An index outside 0 ... Count - 1 raises EStringListError
// "List index out of bounds (%d)".
#pragma once

#include "platform/vcl/vcl_events.h"
#include "platform/vcl/vcl_persistent.h"

#include <vector>

namespace Vcl {

class TStream;
class TReader;
class TWriter;

class TStrings : public TPersistent
{
public:
    static TClass ClassInfo();
    TClass ClassType() const override;

    virtual int Add(const AnsiString& s);
    virtual int AddObject(const AnsiString& s, TObject* object);
    void Append(const AnsiString& s) { Add(s); }
    // One AddObject per line, inside one update.
    virtual void AddStrings(TStrings* strings);
    // From strings: inside one update, Clear, then one AddObject per line.
    void Assign(TPersistent* source) override;
    // Nested; SetUpdateState(true) at the first, SetUpdateState(false) at the last.
    void BeginUpdate();
    void EndUpdate();

    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void InsertObject(int index, const AnsiString& s, TObject* object);
    virtual void Exchange(int index1, int index2);
    virtual void Move(int currentIndex, int newIndex);
    virtual int IndexOf(const AnsiString& s);
    // The first line whose part before its first "=" is `name`.
    virtual int IndexOfName(const AnsiString& name);
    virtual int IndexOfObject(TObject* object);

    int Count() const { return GetCount(); }
    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const AnsiString& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    // Every line followed by CR LF. Setting splits at CR LF, CR or LF; a final line
    // break adds no empty line.
    AnsiString Text() const { return GetTextStr(); }
    void SetText(const AnsiString& text) { SetTextStr(text); }
    // The lines separated by commas, each in double quotes (doubled inside) when it
    // holds a blank, a control character, a quote or a comma.
    AnsiString CommaText() const;
    void SetCommaText(const AnsiString& text);
    // The part of a line before its first "=" (empty without one), and the part after
    // it of the line `name` names; setting a value "" deletes the line.
    AnsiString Names(int index) const;
    AnsiString Values(const AnsiString& name);
    void SetValues(const AnsiString& name, const AnsiString& value);

    // The lines as narrow text separated by CR LF: the rest of the stream from its
    // position (split as SetText does), and Text written at the stream's position.
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream);
    // EFOpenError / EFCreateError when the file cannot be opened or created.
    virtual void LoadFromFile(const AnsiString& fileName);
    virtual void SaveToFile(const AnsiString& fileName);
    // The same lines in the same order, compared byte by byte.
    bool Equals(TStrings* strings);

protected:
    virtual AnsiString Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int index) const { return nullptr; }
    // Delete, then InsertObject with the line's object.
    virtual void Put(int index, const AnsiString& s);
    virtual void PutObject(int index, TObject* object) {}
    virtual void SetUpdateState(bool updating) {}
    virtual int CompareStrings(const AnsiString& s1, const AnsiString& s2) const;
    virtual AnsiString GetTextStr() const;
    virtual void SetTextStr(const AnsiString& text);

    // Declares "Strings", the lines as a list of strings, written where they differ from
    // the ancestor's (or where there are any); reading replaces the lines inside one
    // update.
    void DefineProperties(TFiler* filer) override;

    int UpdateCount() const { return m_updateCount; }
    [[noreturn]] static void ErrListIndex(int index);

private:
    void ReadData_(TReader* reader);
    void WriteData_(TWriter* writer);

    int m_updateCount = 0;
};

enum class TDuplicates
{
    dupIgnore,
    dupAccept,
    dupError
};
using enum TDuplicates;

class TStringList;
using TStringListSortCompare = int (*)(TStringList* list, int index1, int index2);

class TStringList : public TStrings
{
public:
    TStringList() = default;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // A sorted list inserts at the line's place; with dupIgnore a line already there
    // is not added (its index is answered), with dupError it raises EStringListError
    // "String list does not allow duplicates".
    int Add(const AnsiString& s) override;
    int AddObject(const AnsiString& s, TObject* object) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    // Insert into a sorted list raises EStringListError "Operation not allowed on
    // sorted list".
    void Insert(int index, const AnsiString& s) override;
    void InsertObject(int index, const AnsiString& s, TObject* object) override;
    int IndexOf(const AnsiString& s) override;
    // Binary search of a sorted list: the first line equal to `s` (with dupAccept, one
    // of them), or where it would go.
    bool Find(const AnsiString& s, int& index) const;
    // Sort and CustomSort do nothing to a sorted list.
    virtual void Sort();
    virtual void CustomSort(TStringListSortCompare compare);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    // A sorted list is sorted again by the new comparison.
    void SetCaseSensitive(bool caseSensitive);

    // Around each change outside an update, and once around each outermost update.
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    virtual void Changing();
    virtual void Changed();
    AnsiString Get(int index) const override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    TObject* GetObject(int index) const override;
    void Put(int index, const AnsiString& s) override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const AnsiString& s1, const AnsiString& s2) const override;
    virtual void InsertItem(int index, const AnsiString& s, TObject* object);

private:
    struct Item
    {
        AnsiString string;
        TObject* object = nullptr;
    };

    void CheckIndex(int index) const;
    void QuickSort(int left, int right, TStringListSortCompare compare);

    std::vector<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
};

} // namespace Vcl
