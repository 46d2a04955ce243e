// Data sets and string sets: memory sets, the wrappers between sets and iterators,
// and the helpers that copy sets and read a request's single result value.
//
// Memory sets: a new set stands at its end; Add appends and, when the cursor stands
// at the end, puts it on the first element (so a set read to its end starts over
// when it grows); GetCount counts every element whatever the cursor; Clear empties
// the set and leaves it at its end; Peek at the end is the list's assertion.
//
// The copy helpers consume their sources: they read from the cursor on and leave it
// at the end.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

namespace Askwell {

using RowIterator = vosk::IteratorT_<Holdwell::CoPtrC<ZEPT::IProperties>>;
using StringIterator = vosk::IteratorT_<Textura::StringT<char16_t>>;

Holdwell::CoPtr<IStringset> CreateMemoryStringset();
Holdwell::CoPtr<IDataset> CreateMemoryDataset();

// The text of each row's first property (the empty text for a row without any).
Holdwell::CoPtr<IStringset> WrapAsStringset(Holdwell::CoPtr<IDataset> dataset);
// A data set over a clone of `rows`; `owner` keeps the rows' source alive.
Holdwell::CoPtr<IDataset> WrapAsDataset(const vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>& rows,
                                        Holdwell::CoPtrC<IUnknown> owner);
Holdwell::CoPtr<IDataset> WrapAsDataset(const vosk::IteratorT<Holdwell::CoPtrC<ZEPT::IProperties>>& rows);
// Iterators over a set: every clone reads the set's one cursor.
StringIterator WrapStringsetAsIterator(Holdwell::CoPtr<IStringset> strings);
RowIterator WrapDatasetAsIterator(Holdwell::CoPtr<IDataset> dataset);

// Clears the target, then adds every string.
void CopyToStringset(Holdwell::CoPtr<IEditStringset> target, StringIterator it);
Holdwell::CoPtr<IStringset> CopyToStringset(StringIterator it);
void AppendFromStringset(Holdwell::CoPtr<IEditStringset> target, Holdwell::CoPtr<IStringset> source);
// The inserter is not cleared.
void AppendFromStringset(vosk::InserterT_<Textura::StringT<char16_t>> target,
                         Holdwell::CoPtr<IStringset> source);
// Clears the target, then adds every row.
void Copy(Holdwell::CoPtr<IEditDataset> target, RowIterator it);
// Clears the inserter's target, then inserts the source's rows.
void Copy(vosk::InserterT_<const Holdwell::CoPtrC<ZEPT::IProperties>&> target,
          Holdwell::CoPtr<IDataset> source);
void AppendFromDataset(Holdwell::CoPtr<IEditDataset> target, Holdwell::CoPtr<IDataset> source);
// Null for a null source, else a new memory data set with the source's rows.
Holdwell::CoPtr<IDataset> CopyDataset(Holdwell::CoPtr<IDataset> source);

// SetParam of every pair, in order.
void AppendParams(Holdwell::CoPtr<IDynamicRequest> request, vosk::IteratorT_<ZEPT::Pair_Prop> params);

// The request's "Result": a value that is no data set as it is (also the null value),
// true; a data set as the data-set form reads it.
bool GetSimpleResultValue_(Holdwell::CoPtr<IDynamicRequest> request, QueryValue& value);
bool GetSimpleResultValue1_(Holdwell::CoPtr<IDynamicRequest> request, QueryValue& value);
// The first property of the row at the cursor and true; the null value and false at
// the end or for a row without properties. The cursor stays; a null data set is an
// assertion.
bool GetSimpleResultValue_(Holdwell::CoPtr<IDataset> dataset, QueryValue& value);

} // namespace Askwell
