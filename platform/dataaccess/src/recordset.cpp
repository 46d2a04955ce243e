/*
 * Implements ADO's record set, its field collection and its fields over one of two row sources,
 * chosen in Open. A static set keeps its rows in a RowStore, which clones share, and works through
 * m_view, a list of store row numbers that filter, sort and deletion reshape. A forward-only set
 * pulls one row at a time from a Cursor into m_current and refuses what would need earlier rows.
 * Field objects hold only the record set and a column number, so they follow the current row.
 * Changes gather in m_edit; FinishEdit sends them to the database first and to the store only when
 * that succeeds.
 */
#include "criteria.h"
#include "newfile.h"
#include "objects.h"
#include "persist.h"
#include "writeback.h"

#include "platform/chartype.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unistd.h>

namespace platform::dataaccess {

namespace {

// Takes the length from the BSTR itself, so characters after an embedded NUL are kept; a null BSTR
// gives an empty string.
std::u16string Text(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// COM passes a left-out optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND; an empty VARIANT
// counts the same here. VT_NULL does not: it is a given value.
bool Omitted(const VARIANT& v)
{
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// The record set itself, static or forward-only according to m_static. Row numbers in m_store and
// positions in m_view are different things: m_pos is a position, and m_view[m_pos] is the row
// number to hand to the store.
class RecordsetObject : public ObjectT<ADORecordset>
{
public:
    RecordsetObject() = default;

    // A static record set over rows in memory; `write` where it can be changed.
    void Adopt(std::shared_ptr<RowStore> store, Ref<ADOConnection> connection,
               std::optional<WriteTarget> write = std::nullopt, LockTypeEnum lockType = adLockReadOnly)
    {
        // Without a write target the set is read-only, whatever lockType says, because
        // CheckWritable looks at m_write alone. ResetView must come after m_store is set, since it
        // builds the view from the store's rows.
        m_connection = std::move(connection);
        m_store = std::move(store);
        m_write = std::move(write);
        m_lockType = lockType;
        m_static = true;
        m_open = true;
        ResetView();
    }

    // Runs the source, either a command object or SQL text with a connection, and ends with a
    // cursor in `rows`. Only adOpenStatic together with adUseClient loads all rows and allows
    // moving back, sorting and writing; every other combination streams forward only. As
    // m_location starts as adUseServer, a caller who wants a static set must set the cursor
    // location first.
    HRESULT Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType, LockTypeEnum lockType,
                 LONG options) override
    {
        if (m_open)
            return Fail(E_FAIL, u"The record set is already open");
        std::unique_ptr<Cursor> rows;
        Ref<ADOConnection> connection;
        HRESULT hr = S_OK;
        // A command brings its own connection, which RunCommand hands back in `connection`;
        // activeConnection is not looked at in this branch.
        if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
            ADOCommand* command = nullptr;
            if (FAILED(source.punkVal->QueryInterface(uuidT<ADOCommand>::uuid(),
                                                      reinterpret_cast<void**>(&command))))
                return ADO_E_INVALIDARGUMENT;
            Ref<ADOCommand> held(command);
            CommandObject* ours = AsOurs(command);
            if (!ours)
                return ADO_E_INVALIDARGUMENT;
            hr = RunCommand(ours, connection, rows);
        } else if (source.vt == VT_BSTR) {
            ADOConnection* given = nullptr;
            if ((activeConnection.vt != VT_UNKNOWN && activeConnection.vt != VT_DISPATCH) ||
                !activeConnection.punkVal ||
                FAILED(activeConnection.punkVal->QueryInterface(uuidT<ADOConnection>::uuid(),
                                                                reinterpret_cast<void**>(&given))))
                return ADO_E_INVALIDARGUMENT;
            connection = Ref<ADOConnection>(given);
            // AsOurs yields null for an ADOConnection that is not this library's own class; such
            // an object is refused, as the session behind it cannot be reached.
            ConnectionObject* ours = AsOurs(given);
            if (!ours)
                return ADO_E_INVALIDARGUMENT;
            ours->Errors()->Clear();
            Session* session = ours->RequireSession();
            if (!session)
                return ADO_E_OBJECTCLOSED;
            // The text belongs to no command, so there is no stamp by which a provider could know
            // it again.
            hr = session->Execute(Text(source.bstrVal), kNoStamp, {}, ours->CommandTimeout(), &rows, nullptr);
            // A statement that ran well but gave no cursor is still a failure here, since a record
            // set needs columns and rows to open over.
            if (SUCCEEDED(hr) && !rows)
                hr = ours->Errors()->Add(ADO_E_OBJECTCLOSED, u"The statement returns no rows");
        } else {
            return ADO_E_INVALIDARGUMENT;
        }
        if (FAILED(hr))
            return hr;
        m_connection = connection;
        m_lockType = lockType;
        // The whole result is read now, so the cursor is no longer needed once Open returns. With
        // m_maxRecords 100 the loop stops after the hundredth row is stored; 0 means no limit.
        if (cursorType == adOpenStatic && m_location == adUseClient) {
            auto store = std::make_shared<RowStore>();
            store->columns = rows->Columns();
            while ((hr = rows->FetchInto(*store)) == S_OK)
                if (m_maxRecords > 0 && static_cast<LONG>(store->Count()) >= m_maxRecords)
                    break;
            // After the loop hr is S_OK (limit reached), S_FALSE (no more rows) or a failure. Only
            // a failure stops the open, and m_open is still false then.
            if (FAILED(hr))
                return hr;
            m_static = true;
            m_store = std::move(store);
            m_open = true;
            m_write.reset();
            // The base table and column names are asked for only when the lock type allows
            // changes, because finding them may cost the driver a catalogue query. They go into
            // the store's columns, from which FindWriteTarget works; if it finds no target, the
            // set opens all the same but read-only.
            if (lockType != adLockReadOnly && lockType != adLockUnspecified)
                if (ConnectionObject* ours = AsOurs(connection.Get()); ours && ours->RequireSession()) {
                    rows->FillBaseNames(m_store->columns);
                    m_write = FindWriteTarget(*ours->RequireSession(), m_store->columns);
                }
            ResetView();
            return S_OK;
        }
        m_static = false;
        m_stream = std::move(rows);
        // A streaming set uses the store for its column list only. It holds no rows and m_view
        // stays empty, so HasCurrent is false here and StreamEOF tells whether there is a row.
        m_store = std::make_shared<RowStore>();
        m_store->columns = m_stream->Columns();
        m_open = true;
        m_streamed = 0;
        m_pos = 0;
        // The first row is fetched at once, so that EOF and the fields are right before any move.
        return FetchStream();
    }

    HRESULT get_State(LONG* state) override { return PutOut(state, m_open ? adStateOpen : adStateClosed); }
    HRESULT get_EditMode(EditModeEnum* mode) override { return PutOut(mode, m_editMode); }
    // A pending edit or new row lives only in m_edit, so dropping it is enough: neither the store
    // nor the database has seen it.
    HRESULT CancelUpdate() override
    {
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        if (m_editMode == adEditAdd)
            m_pos = m_posBeforeAdd;
        DropEdit();
        return S_OK;
    }
    HRESULT Close() override
    {
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        DropEdit();
        m_deletedHere = false;
        m_write.reset();
        m_open = false;
        // Closing lets go of this set's reference to the store; a clone that shares the store
        // keeps its rows.
        m_stream.reset();
        m_store.reset();
        m_view.clear();
        m_connection = Ref<ADOConnection>();
        return S_OK;
    }
    // Bookmarks and Find are reported by the kind of set, changes by whether Open found a write
    // target.
    HRESULT Supports(CursorOptionEnum option, VARIANT_BOOL* answer) override
    {
        if (!answer)
            return E_POINTER;
        bool yes = false;
        if (option == adBookmark || option == adFind)
            yes = m_static;
        else if (option == adAddNew || option == adDelete || option == adUpdate)
            yes = m_open && m_write.has_value();
        *answer = yes ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Starts a new row in m_edit with every column null and none marked as changed. An edit or new
    // row still pending is written first, so a run of AddNew calls saves each row at the next one;
    // if that write fails, no new row is begun. The view and position stay as they are until
    // FinishEdit inserts the row.
    HRESULT AddNew(VARIANT fieldList, VARIANT values) override
    {
        if (HRESULT hr =
                CheckWritable(fieldList, values, u"AddNew takes no fields here: set them, then call Update");
            FAILED(hr))
            return hr;
        if (HRESULT hr = FinishEdit(); FAILED(hr))
            return hr;
        m_posBeforeAdd = m_pos;
        m_edit.assign(m_store->columns.size(), Value::Null());
        m_changed.assign(m_store->columns.size(), false);
        m_editMode = adEditAdd;
        m_deletedHere = false;
        return S_OK;
    }
    // Removes the current row from the database first, then from the store and the view, so a
    // refused delete changes nothing here. The row is only flagged in the store: erasing it would
    // shift the row numbers on which bookmarks and the views of clones rest.
    HRESULT Delete(AffectEnum affect) override
    {
        if (HRESULT hr = CheckWritable(); FAILED(hr))
            return hr;
        if (affect != adAffectCurrent)
            return Fail(ADO_E_INVALIDARGUMENT, u"Delete removes the current row only (adAffectCurrent)");
        // A new row that was never written has nothing to delete in the database; dropping the
        // edit is all it takes.
        if (m_editMode == adEditAdd)
            return CancelUpdate();
        if (!HasCurrent() || m_deletedHere)
            return Fail(ADO_E_NOCURRENTRECORD, u"There is no current record");
        ConnectionObject* ours = AsOurs(m_connection.Get());
        Session* session = ours->RequireSession();
        if (!session)
            return ADO_E_OBJECTCLOSED;
        ours->Errors()->Clear();
        const std::size_t row = m_view[static_cast<std::size_t>(m_pos)];
        if (HRESULT hr = DeleteRow(*session, *m_write, m_store->columns, m_store->RowAt(row),
                                   ours->CommandTimeout(), *ours->Errors());
            FAILED(hr))
            return hr;
        DropEdit();
        // The flags are sized only here, as rows may have been appended since the last deletion
        // and `row` could otherwise lie past their end.
        m_store->deleted.resize(m_store->Count(), false);
        m_store->deleted[row] = true;
        // The next row slides into the freed position. With view 0,1,2,3 and m_pos 1 the view
        // becomes 0,2,3 and m_pos 1 now means row 2. m_deletedHere keeps that row from being read
        // or deleted as current until a move has been made.
        m_view.erase(m_view.begin() + m_pos);
        m_deletedHere = true;
        return S_OK;
    }
    HRESULT Update(VARIANT fields, VARIANT values) override
    {
        if (HRESULT hr = CheckWritable(fields, values, u"Update takes no fields here: set them first");
            FAILED(hr))
            return hr;
        return FinishEdit();
    }

    // For the fields: changes the column of the current row.
    HRESULT PutCell(long column, const VARIANT& value)
    {
        if (HRESULT hr = CheckWritable(); FAILED(hr))
            return hr;
        if (column < 0 || column >= static_cast<long>(m_store->columns.size()))
            return ADO_E_ITEMNOTFOUND;
        if (m_editMode == adEditNone) {
            if (!HasCurrent() || m_deletedHere)
                return Fail(ADO_E_NOCURRENTRECORD, u"There is no current record");
            const auto current = m_store->RowAt(m_view[static_cast<std::size_t>(m_pos)]);
            m_edit.assign(current.begin(), current.end());
            m_changed.assign(m_store->columns.size(), false);
            m_editMode = adEditInProgress;
        }
        Value given;
        // VariantCopyInd follows a by-reference VARIANT, so the edit holds the value itself and
        // not a pointer into the caller's variable.
        if (FAILED(VariantCopyInd(given.Put(), &value)))
            return Fail(DISP_E_TYPEMISMATCH, u"The value cannot be read");
        // An empty value is stored as null, the form in which AddNew also leaves columns nobody
        // has set.
        if (given.Type() == VT_EMPTY)
            given = Value::Null();
        // The row holds exactly what is written: the value as given.
        m_edit[static_cast<std::size_t>(column)] = std::move(given);
        m_changed[static_cast<std::size_t>(column)] = true;
        return S_OK;
    }

    // Moves to the first row that meets one comparison, testing the current row too unless
    // skipRecords steps past it. When nothing matches, the set ends at EOF, or at BOF for a
    // backward search, and the call still returns S_OK, so callers must check for those.
    HRESULT Find(BSTR criteria, LONG skipRecords, SearchDirectionEnum direction, VARIANT start) override
    {
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        std::u16string problem;
        const auto parsed = ParseCriteria(Text(criteria), &problem);
        // Criteria parse into groups joined by OR, each of clauses joined by AND; Find accepts one
        // group with one clause. With no parse problem to quote, the general message is used.
        if (!parsed || parsed->groups.size() != 1 || parsed->groups[0].size() != 1)
            return Fail(ADO_E_INVALIDARGUMENT, problem.empty() ? u"Find takes one comparison" : problem);
        const Clause& clause = parsed->groups[0][0];
        const long column = ColumnIndex(clause.field);
        if (column < 0)
            return Fail(ADO_E_ITEMNOTFOUND, u"No field " + clause.field);
        if (!m_static) {
            if (direction != adSearchForward || !Omitted(start))
                return Fail(DB_E_CANTFETCHBACKWARDS, u"A forward-only record set finds forward only");
            for (LONG i = 0; i < skipRecords && !StreamEOF(); ++i)
                if (HRESULT hr = MoveNext(); FAILED(hr))
                    return hr;
            // StreamEOF is tested first because m_current holds no row to compare once the stream
            // has ended.
            while (!StreamEOF() && !Matches(clause, m_current[static_cast<std::size_t>(column)].Get()))
                if (HRESULT hr = MoveNext(); FAILED(hr))
                    return hr;
            return S_OK;
        }
        long pos = m_pos;
        if (!Omitted(start)) {
            const long at = PositionOfBookmark(start);
            if (at < 0)
                return Fail(ADO_E_INVALIDARGUMENT, u"Invalid bookmark");
            pos = at;
        }
        const long step = direction == adSearchBackward ? -1 : 1;
        // Searching backward from position 4 with skipRecords 1 starts at 3 and then tries 2, 1
        // and 0. A start outside the view skips the loop altogether.
        pos += step * skipRecords;
        const long size = static_cast<long>(m_view.size());
        for (; pos >= 0 && pos < size; pos += step)
            if (Matches(clause, Cell(pos, column)))
                break;
        // Brings an overshoot back to the two end marks: -1 is BOF and the view's size is EOF.
        m_pos = std::clamp(pos, -1L, size);
        return S_OK;
    }

    // Moves by a count of rows from the current row, from either end or from a bookmark. A static
    // set stops at the end marks: in five rows at position 3, Move 10 ends at 5 (EOF) and Move -10
    // at -1 (BOF). A forward-only set can only step on from its current row.
    HRESULT Move(LONG records, VARIANT start) override
    {
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        // A VT_I4 start is a BookmarkEnum; a bookmark is VT_R8.
        const bool fromCurrent = Omitted(start) || (start.vt == VT_I4 && start.lVal == adBookmarkCurrent);
        if (!m_static) {
            if (records < 0 || !fromCurrent)
                return Fail(DB_E_CANTFETCHBACKWARDS, u"A forward-only record set moves forward only");
            for (LONG i = 0; i < records; ++i)
                if (HRESULT hr = MoveNext(); FAILED(hr))
                    return hr;
            return S_OK;
        }
        long pos = m_pos;
        if (start.vt == VT_I4 && (start.lVal == adBookmarkFirst || start.lVal == adBookmarkLast)) {
            if (m_view.empty())
                return Fail(ADO_E_NOCURRENTRECORD, u"There is no current record");
            pos = start.lVal == adBookmarkFirst ? 0 : static_cast<long>(m_view.size()) - 1;
        } else if (!fromCurrent) {
            pos = PositionOfBookmark(start);
            if (pos < 0)
                return Fail(ADO_E_INVALIDARGUMENT, u"Invalid bookmark");
        } else if (!HasCurrent()) {
            // A relative move needs a row to count from, so it is refused at BOF, at EOF and in an
            // empty view; a start at an end row or a bookmark does not need one.
            return Fail(ADO_E_NOCURRENTRECORD, u"There is no current record");
        }
        m_pos = std::clamp(pos + static_cast<long>(records), -1L, static_cast<long>(m_view.size()));
        return S_OK;
    }
    HRESULT MoveFirst() override
    {
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        if (!m_static) {
            // Nothing has been passed while the first row is still current, or when the result had
            // no rows, so the call succeeds without doing anything. Once a second row was read, or
            // the only one was left, the first cannot be had again.
            if (m_streamed > 1 || (m_streamed == 1 && StreamEOF()))
                return Fail(DB_E_CANTFETCHBACKWARDS, u"A forward-only record set cannot return to its start");
            return S_OK;
        }
        m_pos = 0;
        return S_OK;
    }
    HRESULT MoveLast() override
    {
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        if (!m_static)
            return Fail(DB_E_CANTFETCHBACKWARDS, u"A forward-only record set cannot move to its end");
        m_pos = m_view.empty() ? 0 : static_cast<long>(m_view.size()) - 1;
        return S_OK;
    }
    HRESULT MoveNext() override
    {
        // After a deletion the row that followed already stands at the position.
        const bool stay = m_deletedHere;
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        if (stay)
            return S_OK;
        if (!m_static) {
            if (StreamEOF())
                return Fail(ADO_E_NOCURRENTRECORD, u"Either BOF or EOF is True");
            return FetchStream();
        }
        // EOF is one past the last row, so the step from the last row succeeds and a further one
        // fails. From BOF (-1) the step leads to the first row.
        if (m_pos >= static_cast<long>(m_view.size()))
            return Fail(ADO_E_NOCURRENTRECORD, u"Either BOF or EOF is True");
        ++m_pos;
        return S_OK;
    }
    HRESULT MovePrevious() override
    {
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        if (!m_static)
            return Fail(DB_E_CANTFETCHBACKWARDS, u"A forward-only record set moves forward only");
        // Position 0 steps to -1, which is BOF; from EOF the step leads to the last row.
        if (m_pos < 0 || m_view.empty())
            return Fail(ADO_E_NOCURRENTRECORD, u"Either BOF or EOF is True");
        --m_pos;
        return S_OK;
    }
    HRESULT get_BOF(VARIANT_BOOL* bof) override
    {
        if (!bof)
            return E_POINTER;
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        // A pending new row counts as a current record, so neither BOF nor EOF is true during
        // AddNew, even in an empty set. A stream is at BOF only when it never delivered a row, in
        // which case EOF is true as well.
        const bool at = m_editMode != adEditAdd &&
                        (m_static ? (m_pos < 0 || m_view.empty()) : (m_streamed == 0 && StreamEOF()));
        *bof = at ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_EOF(VARIANT_BOOL* eof) override
    {
        if (!eof)
            return E_POINTER;
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        const bool at =
            m_editMode != adEditAdd &&
            (m_static ? (m_pos >= static_cast<long>(m_view.size()) || m_view.empty()) : StreamEOF());
        *eof = at ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_AbsolutePosition(LONG* position) override
    {
        if (!position)
            return E_POINTER;
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        // Positions are counted from 1, so m_pos 0 is reported as 1. The negative answers are
        // ADO's own marks: -1 for unknown, -2 for BOF and -3 for EOF.
        if (!m_static)
            *position = -1;
        else if (m_pos < 0 || m_view.empty())
            *position = -2;
        else if (m_pos >= static_cast<long>(m_view.size()))
            *position = -3;
        else
            *position = static_cast<LONG>(m_pos + 1);
        return S_OK;
    }
    HRESULT put_AbsolutePosition(LONG position) override
    {
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set has no positions");
        // The range is checked before BeforeMove, so a refused position leaves a pending edit
        // unwritten.
        if (position < 1 || position > static_cast<LONG>(m_view.size()))
            return Fail(ADO_E_INVALIDARGUMENT, u"The position lies outside the record set");
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        m_pos = position - 1;
        return S_OK;
    }
    // A bookmark is the store's row number plus one, as a double: row 4 gives 5.0. Since it names
    // the row and not the position, it still finds that row after a new sort, and in a clone,
    // which shares the same store.
    HRESULT get_Bookmark(VARIANT* bookmark) override
    {
        if (!bookmark)
            return E_POINTER;
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set has no bookmarks");
        if (!HasCurrent() || m_deletedHere || m_editMode == adEditAdd)
            return Fail(ADO_E_NOCURRENTRECORD, u"There is no current record");
        VariantInit(bookmark);
        bookmark->vt = VT_R8;
        bookmark->dblVal = static_cast<double>(m_view[static_cast<std::size_t>(m_pos)] + 1);
        return S_OK;
    }
    HRESULT put_Bookmark(VARIANT bookmark) override
    {
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set has no bookmarks");
        // The position is found before the pending edit is written. It stays right afterwards,
        // because FinishEdit replaces a row in place or appends to the end of the view and so
        // moves no earlier entry.
        const long at = PositionOfBookmark(bookmark);
        if (at < 0)
            return Fail(ADO_E_INVALIDARGUMENT, u"Invalid bookmark");
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        m_pos = at;
        return S_OK;
    }
    HRESULT get_RecordCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        *count = m_static ? static_cast<LONG>(m_view.size()) : -1;
        return S_OK;
    }
    HRESULT get_CursorLocation(CursorLocationEnum* location) override { return PutOut(location, m_location); }
    HRESULT put_CursorLocation(CursorLocationEnum location) override
    {
        if (m_open)
            return Fail(E_FAIL, u"The cursor location is set before the record set opens");
        if (location != adUseClient && location != adUseServer)
            return ADO_E_INVALIDARGUMENT;
        m_location = location;
        return S_OK;
    }
    HRESULT get_MaxRecords(LONG* records) override { return PutOut(records, m_maxRecords); }
    // The limit is read while rows are fetched, so a static set takes it into account only in
    // Open, a stream at every fetch. Zero means no limit.
    HRESULT put_MaxRecords(LONG records) override
    {
        if (records < 0)
            return ADO_E_INVALIDARGUMENT;
        m_maxRecords = records;
        return S_OK;
    }
    HRESULT get_Sort(BSTR* sort) override
    {
        if (!sort)
            return E_POINTER;
        *sort = SysAllocStringLen(m_sort.data(), static_cast<UINT>(m_sort.size()));
        return S_OK;
    }
    // Resolves each sort field to a column number before anything is replaced, so a sort text that
    // fails to parse or names an unknown field leaves the old order in force. A new sort puts the
    // position back on the first row.
    HRESULT put_Sort(BSTR sort) override
    {
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set cannot sort");
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        std::u16string problem;
        const auto keys = ParseSort(Text(sort), &problem);
        if (!keys)
            return Fail(ADO_E_INVALIDARGUMENT, problem);
        std::vector<std::pair<long, bool>> columns;
        for (const auto& key : *keys) {
            const long column = ColumnIndex(key.field);
            if (column < 0)
                return Fail(ADO_E_ITEMNOTFOUND, u"No field " + key.field);
            columns.emplace_back(column, key.descending);
        }
        m_sort = Text(sort);
        m_sortColumns = std::move(columns);
        ApplyView();
        return S_OK;
    }
    HRESULT get_Filter(VARIANT* filter) override
    {
        if (!filter)
            return E_POINTER;
        VariantInit(filter);
        // With no filter set the answer is the number 0, ADO's adFilterNone, which put_Filter
        // takes back to clear a filter.
        if (m_filter.empty()) {
            filter->vt = VT_I4;
            filter->lVal = 0;
        } else {
            filter->vt = VT_BSTR;
            filter->bstrVal = SysAllocStringLen(m_filter.data(), static_cast<UINT>(m_filter.size()));
        }
        return S_OK;
    }
    // Accepts criteria text, or the number 0 or an empty text to remove the filter. The new filter
    // takes effect only after it has parsed and its fields are known; until then the old view
    // stays.
    HRESULT put_Filter(VARIANT filter) override
    {
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set cannot filter");
        if (HRESULT hr = BeforeMove(); FAILED(hr))
            return hr;
        if (filter.vt == VT_I4 && filter.lVal == 0) {
            m_filter.clear();
            m_criteria.reset();
            ApplyView();
            return S_OK;
        }
        if (filter.vt != VT_BSTR)
            return ADO_E_INVALIDARGUMENT;
        const std::u16string text = Text(filter.bstrVal);
        if (text.empty()) {
            m_filter.clear();
            m_criteria.reset();
            ApplyView();
            return S_OK;
        }
        std::u16string problem;
        auto criteria = ParseCriteria(text, &problem);
        if (!criteria)
            return Fail(ADO_E_INVALIDARGUMENT, problem);
        // Passes uses the result of ColumnIndex as a subscript without testing for -1, so each
        // field has to be proved to exist here.
        for (auto& group : criteria->groups)
            for (auto& clause : group)
                if (ColumnIndex(clause.field) < 0)
                    return Fail(ADO_E_ITEMNOTFOUND, u"No field " + clause.field);
        m_filter = text;
        m_criteria = std::move(criteria);
        ApplyView();
        return S_OK;
    }
    // The clone shares the store and the write target but has its own view, position and edit, and
    // starts without sort or filter on the first row. The requested lock type is ignored in favour
    // of this set's own. Rows that one set appends appear in another only when that set's view is
    // built again.
    HRESULT Clone(LockTypeEnum, ADORecordset** clone) override
    {
        if (!clone)
            return E_POINTER;
        *clone = nullptr;
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set cannot be cloned");
        auto* made = new RecordsetObject;
        made->Adopt(m_store, m_connection, m_write, m_lockType);
        *clone = made;
        return S_OK;
    }
    // Saves the rows in view (filtered, in sort order) to a new file as ADO's XML;
    // an existing file is refused, as ADO does, and never overwritten.
    HRESULT Save(VARIANT destination, PersistFormatEnum format) override
    {
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        if (!m_static)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"A forward-only record set cannot be saved");
        if (format != adPersistXML)
            return Fail(ADO_E_FEATURENOTAVAILABLE,
                        u"The binary persistence format (adPersistADTG) is not supported; save as XML "
                        u"(adPersistXML)");
        if (destination.vt != VT_BSTR || SysStringLen(destination.bstrVal) == 0)
            return Fail(ADO_E_INVALIDARGUMENT, u"Save takes the name of a new file");
        const std::u16string path = Text(destination.bstrVal);
        int fd = -1;
        std::u16string problem;
        // Returning here also keeps the unlink below from touching a file that this call did not
        // create.
        if (HRESULT hr = CreateNewFile(path, u"file", fd, problem); FAILED(hr))
            return Fail(hr, std::move(problem));
        std::vector<std::span<const Value>> rows;
        // These are spans into the store, not copies, so the store has to stay unchanged until the
        // rows are written.
        for (std::size_t i : m_view)
            rows.push_back(m_store->RowAt(i));
        HRESULT hr = WriteRowsetXml(m_store->columns, rows, fd, problem);
        // The file is closed whether or not writing succeeded. A close can be the first call to
        // report a failed write, so its failure counts too, but it does not replace an earlier and
        // more telling problem.
        if (::close(fd) != 0 && SUCCEEDED(hr)) {
            hr = HRESULT_FROM_WIN32(29);
            problem = u"Cannot write the saved record set " + path;
        }
        if (FAILED(hr)) {
            // The file is ours alone (just created): a partial one is no saved record set.
            ::unlink(ToUtf8(path).c_str());
            return Fail(hr, std::move(problem));
        }
        m_pos = 0;
        return S_OK;
    }
    HRESULT get_Fields(ADOFields** fields) override;

    // For the fields: the failure of reading where there is no current row.
    [[gnu::noinline]] HRESULT NoCurrentRecord()
    {
        return Fail(ADO_E_NOCURRENTRECORD,
                    u"Either BOF or EOF is True, or the current record has been deleted");
    }

    // For the fields: the current row's cell, or null without a current row.
    const Value* CurrentCell(long column) const
    {
        if (!m_open || column < 0 || column >= static_cast<long>(m_store->columns.size()))
            return nullptr;
        if (m_editMode != adEditNone)
            return &m_edit[static_cast<std::size_t>(column)];
        if (!m_static)
            return StreamEOF() ? nullptr : &m_current[static_cast<std::size_t>(column)];
        // The store is asked as well because another set sharing it may have deleted a row that
        // this view still lists.
        if (!HasCurrent() || m_deletedHere || m_store->IsDeleted(m_view[static_cast<std::size_t>(m_pos)]))
            return nullptr;
        return &m_store->Cell(m_view[static_cast<std::size_t>(m_pos)], static_cast<std::size_t>(column));
    }
    const std::vector<ColumnInfo>* Columns() const { return m_open ? &m_store->columns : nullptr; }
    // Compares names without regard to case; when several columns share a name, the first one
    // wins. A closed set and an unknown name both give -1.
    long ColumnIndex(std::u16string_view name) const
    {
        if (!m_open)
            return -1;
        for (std::size_t i = 0; i < m_store->columns.size(); ++i) {
            const std::u16string& own = m_store->columns[i].name;
            // CompareStringOrdinal returns 2 (CSTR_EQUAL) for equal strings, and 0 when it fails.
            if (CompareStringOrdinal(own.data(), static_cast<int>(own.size()), name.data(),
                                     static_cast<int>(name.size()), true) == 2)
                return static_cast<long>(i);
        }
        return -1;
    }

private:
    // Passing this check implies a static set with its store in place, because m_write is set only
    // for those and reset on Close.
    HRESULT CheckWritable()
    {
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        if (!m_write)
            return Fail(ADO_E_FEATURENOTAVAILABLE, u"The record set is read-only");
        return S_OK;
    }
    // The same for the calls whose field list and values must be omitted here.
    HRESULT CheckWritable(const VARIANT& fields, const VARIANT& values, const char16_t* refusal)
    {
        if (HRESULT hr = CheckWritable(); FAILED(hr))
            return hr;
        if (!Omitted(fields) || !Omitted(values))
            return Fail(ADO_E_INVALIDARGUMENT, refusal);
        return S_OK;
    }
    void DropEdit()
    {
        m_editMode = adEditNone;
        m_edit.clear();
        m_changed.clear();
    }
    // Writes the edit in progress to the table; it stays in progress when that fails.
    HRESULT FinishEdit()
    {
        if (m_editMode == adEditNone)
            return S_OK;
        ConnectionObject* ours = AsOurs(m_connection.Get());
        Session* session = ours ? ours->RequireSession() : nullptr;
        if (!session)
            return ADO_E_OBJECTCLOSED;
        // Earlier errors are cleared so that the list afterwards speaks of this write alone.
        ours->Errors()->Clear();
        if (m_editMode == adEditAdd) {
            if (HRESULT hr = InsertRow(*session, *m_write, m_store->columns, m_edit, m_changed,
                                       ours->CommandTimeout(), *ours->Errors());
                FAILED(hr))
                return hr;
            // The new row goes to the end of the store and of the view, and becomes current: in a
            // view of three rows it stands at position 3. Sort and filter are not applied to it
            // until ApplyView next runs.
            m_store->Append(std::move(m_edit));
            m_view.push_back(m_store->Count() - 1);
            m_pos = static_cast<long>(m_view.size()) - 1;
        } else {
            const std::size_t row = m_view[static_cast<std::size_t>(m_pos)];
            // The store still holds the row's old values at this point, so UpdateRow receives both
            // old and new. They are replaced only once the database has taken the change.
            if (HRESULT hr = UpdateRow(*session, *m_write, m_store->columns, m_store->RowAt(row), m_edit,
                                       m_changed, ours->CommandTimeout(), *ours->Errors());
                FAILED(hr))
                return hr;
            m_store->Replace(row, std::move(m_edit));
        }
        DropEdit();
        return S_OK;
    }
    // Every move writes the edit in progress first, and leaves a deleted row.
    HRESULT BeforeMove()
    {
        if (!m_open)
            return ADO_E_OBJECTCLOSED;
        // If the write fails, the move is given up with position and edit unchanged, so the caller
        // can correct the values or call CancelUpdate.
        if (HRESULT hr = FinishEdit(); FAILED(hr))
            return hr;
        m_deletedHere = false;
        return S_OK;
    }
    // Records the failure as the only entry in the connection's error list and returns its number,
    // so callers can write `return Fail(...)`. Without a connection of our own the text is dropped
    // and only the number goes back.
    HRESULT Fail(HRESULT number, std::u16string text)
    {
        if (ConnectionObject* ours = m_connection ? AsOurs(m_connection.Get()) : nullptr) {
            ours->Errors()->Clear();
            return ours->Errors()->Add(number, std::move(text));
        }
        return number;
    }
    bool HasCurrent() const { return m_pos >= 0 && m_pos < static_cast<long>(m_view.size()); }
    bool StreamEOF() const { return !m_hasCurrent; }
    const VARIANT& Cell(long pos, long column) const
    {
        return m_store->Cell(m_view[static_cast<std::size_t>(pos)], static_cast<std::size_t>(column)).Get();
    }
    // Reads the next row into m_current and counts it. The end of the rows is not an error: it
    // returns S_OK and shows in StreamEOF. With m_maxRecords 2 the third call reports the end
    // without asking the cursor.
    HRESULT FetchStream()
    {
        if (m_maxRecords > 0 && m_streamed >= m_maxRecords) {
            m_hasCurrent = false;
            return S_OK;
        }
        const HRESULT hr = m_stream->Fetch(m_current);
        m_hasCurrent = hr == S_OK;
        if (m_hasCurrent)
            ++m_streamed;
        return FAILED(hr) ? hr : S_OK;
    }
    // Turns a bookmark into a position in the present view: 5.0 means store row 4, and the answer
    // is where 4 stands in m_view. A row that is filtered out or deleted, a fraction such as 2.5
    // and a value that is no number all give -1.
    long PositionOfBookmark(const VARIANT& bookmark) const
    {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &bookmark, 0, VT_R8)) || !std::isfinite(number.dblVal))
            return -1;
        const double row = number.dblVal - 1;
        for (std::size_t i = 0; i < m_view.size(); ++i)
            if (static_cast<double>(m_view[i]) == row)
                return static_cast<long>(i);
        return -1;
    }
    void ResetView()
    {
        m_filter.clear();
        m_criteria.reset();
        m_sort.clear();
        m_sortColumns.clear();
        ApplyView();
    }
    // Builds m_view anew from the store: first the rows that are neither deleted nor filtered out,
    // then the sort. It sets the position to the first row, so callers that need to stay on a row
    // must find it again by its bookmark.
    void ApplyView()
    {
        m_view.clear();
        // The deletion flags stay empty until a first Delete. Without them and without a filter
        // every row is in view, so three rows simply give 0, 1, 2.
        if (!m_criteria && m_store->deleted.empty()) {
            m_view.resize(m_store->Count());
            std::iota(m_view.begin(), m_view.end(), std::size_t{0});
        } else {
            for (std::size_t i = 0; i < m_store->Count(); ++i)
                if (!m_store->IsDeleted(i) && Passes(m_store->RowAt(i)))
                    m_view.push_back(i);
        }
        if (!m_sortColumns.empty())
            std::stable_sort(m_view.begin(), m_view.end(), [&](std::size_t a, std::size_t b) {
                for (const auto& [column, descending] : m_sortColumns) {
                    const int order = CompareCells(m_store->Cell(a, static_cast<std::size_t>(column)).Get(),
                                                   m_store->Cell(b, static_cast<std::size_t>(column)).Get());
                    if (order != 0)
                        return descending ? order > 0 : order < 0;
                }
                return false;
            });
        m_pos = 0;
    }
    // A row passes when all clauses of at least one group match: with the groups (A, B) and (C),
    // either A and B together or C alone is enough.
    bool Passes(std::span<const Value> row) const
    {
        if (!m_criteria)
            return true;
        for (const auto& group : m_criteria->groups) {
            bool all = true;
            for (const auto& clause : group)
                all = all && Matches(clause, row[static_cast<std::size_t>(ColumnIndex(clause.field))].Get());
            if (all)
                return true;
        }
        return false;
    }

    // Kept for the later writes and for Fail, which puts its errors there.
    Ref<ADOConnection> m_connection;
    std::optional<WriteTarget> m_write; // set while the rows can be changed
    EditModeEnum m_editMode = adEditNone;
    Row m_edit;                  // the row being edited or added
    std::vector<bool> m_changed; // the columns of m_edit set since the edit began
    long m_posBeforeAdd = 0;
    bool m_deletedHere = false; // the current row was deleted; the next one stands here
    bool m_open = false;
    bool m_static = false;
    CursorLocationEnum m_location = adUseServer;
    LockTypeEnum m_lockType = adLockReadOnly;
    LONG m_maxRecords = 0;
    // Shared with clones, so changed and deleted rows are seen by all of them.
    std::shared_ptr<RowStore> m_store;
    // Static: the row numbers in view order and the position in it (-1 BOF,
    // size EOF).
    std::vector<std::size_t> m_view;
    long m_pos = 0;
    std::u16string m_sort;
    // The parsed form of m_sort: column number and whether it descends, the most significant key
    // first.
    std::vector<std::pair<long, bool>> m_sortColumns;
    std::u16string m_filter;
    // The parsed form of m_filter; the two are set and cleared together.
    std::optional<Criteria> m_criteria;
    // Forward-only: the rows still to come and the current one.
    std::unique_ptr<Cursor> m_stream;
    Row m_current;
    bool m_hasCurrent = false;
    // Counts the rows fetched so far, for the m_maxRecords limit and for telling whether the first
    // row has been left.
    LONG m_streamed = 0;
};

// One column of a record set, seen through its current row. It stores no value, so the same object
// shows new data after every move, and it keeps the record set alive through its reference.
class FieldObject : public ObjectT<ADOField>
{
public:
    FieldObject(Ref<RecordsetObject> recordset, long column)
        : m_recordset(std::move(recordset)), m_column(column)
    {}

    HRESULT get_Name(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        const ColumnInfo* info = Info();
        if (!info)
            return ADO_E_OBJECTCLOSED;
        *name = SysAllocStringLen(info->name.data(), static_cast<UINT>(info->name.size()));
        return S_OK;
    }
    HRESULT get_Value(VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        const Value* cell = m_recordset->CurrentCell(m_column);
        if (!cell)
            return m_recordset->NoCurrentRecord();
        return cell->CopyTo(value);
    }
    // Gives a pointer to the record set's cell instead of a copy. The caller must not free it and
    // should use it before the next move, write or close.
    HRESULT get_ValueRef(const VARIANT** value) override
    {
        if (!value)
            return E_POINTER;
        const Value* cell = m_recordset->CurrentCell(m_column);
        if (!cell)
            return m_recordset->NoCurrentRecord();
        *value = &cell->Get();
        return S_OK;
    }
    HRESULT get_Type(DataTypeEnum* type) override
    {
        if (!type)
            return E_POINTER;
        const ColumnInfo* info = Info();
        if (!info)
            return ADO_E_OBJECTCLOSED;
        *type = info->type;
        return S_OK;
    }
    // Texts and bytes report the size of the value itself, in bytes: "abc" gives 6, as a BSTR
    // takes two bytes a character. A null gives 0, and any other type the column's defined size.
    HRESULT get_ActualSize(LONG* size) override
    {
        if (!size)
            return E_POINTER;
        const Value* cell = m_recordset->CurrentCell(m_column);
        if (!cell)
            return m_recordset->NoCurrentRecord();
        const VARIANT& v = cell->Get();
        if (v.vt == VT_BSTR)
            *size = static_cast<LONG>(SysStringByteLen(v.bstrVal));
        else if (v.vt == (VT_ARRAY | VT_UI1))
            *size = static_cast<LONG>(BytesOf(v).size());
        else if (cell->IsNull())
            *size = 0;
        else
            *size = Info()->definedSize;
        return S_OK;
    }
    HRESULT get_DefinedSize(LONG* size) override
    {
        if (!size)
            return E_POINTER;
        const ColumnInfo* info = Info();
        if (!info)
            return ADO_E_OBJECTCLOSED;
        *size = info->definedSize;
        return S_OK;
    }
    HRESULT get_Attributes(LONG* attributes) override
    {
        if (!attributes)
            return E_POINTER;
        const ColumnInfo* info = Info();
        if (!info)
            return ADO_E_OBJECTCLOSED;
        LONG bits = 0;
        if (info->nullable)
            bits |= adFldMayBeNull | adFldIsNullable;
        // For a text column a defined size of 0 means that it has no limit, which makes it a long
        // field.
        if (info->type == adLongVarBinary || (IsTextType(info->type) && info->definedSize == 0))
            bits |= adFldLong;
        *attributes = bits;
        return S_OK;
    }
    HRESULT get_Status(LONG* status) override
    {
        if (!status)
            return E_POINTER;
        const Value* cell = m_recordset->CurrentCell(m_column);
        *status = cell && cell->IsNull() ? adFieldIsNull : adFieldOK;
        return S_OK;
    }
    HRESULT put_Value(VARIANT value) override { return m_recordset->PutCell(m_column, value); }

private:
    // Asks the record set each time instead of keeping a pointer, since Close releases the store
    // that holds the columns. Null means that the set is closed.
    const ColumnInfo* Info() const
    {
        const auto* columns = m_recordset->Columns();
        return columns ? &(*columns)[static_cast<std::size_t>(m_column)] : nullptr;
    }

    Ref<RecordsetObject> m_recordset;
    long m_column;
};

// The columns as a collection. Each lookup makes a new FieldObject tied to the same record set.
class FieldsObject : public ObjectT<ADOFields>
{
public:
    explicit FieldsObject(Ref<RecordsetObject> recordset) : m_recordset(std::move(recordset)) {}

    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        const auto* columns = m_recordset->Columns();
        *count = columns ? static_cast<LONG>(columns->size()) : 0;
        return S_OK;
    }
    HRESULT get_Item(VARIANT index, ADOField** field) override
    {
        if (!field)
            return E_POINTER;
        *field = nullptr;
        const auto* columns = m_recordset->Columns();
        if (!columns)
            return ADO_E_OBJECTCLOSED;
        long column = -1;
        // A string is always taken as a name, so "0" looks for a column called 0. Anything else is
        // converted to a whole number and used as an index from 0.
        if (index.vt == VT_BSTR) {
            column = m_recordset->ColumnIndex(Text(index.bstrVal));
        } else {
            VARIANT position;
            VariantInit(&position);
            if (SUCCEEDED(VariantChangeType(&position, &index, 0, VT_I4)) && position.lVal >= 0 &&
                static_cast<std::size_t>(position.lVal) < columns->size())
                column = position.lVal;
        }
        if (column < 0)
            return ADO_E_ITEMNOTFOUND;
        *field = new FieldObject(m_recordset, column);
        return S_OK;
    }
    // Reads type and value in one call without creating a FieldObject. The value is a pointer into
    // the record set, as in get_ValueRef. The type is filled in even when there is no current row
    // and the call fails.
    HRESULT get_ValueAt(LONG index, const VARIANT** value, DataTypeEnum* type) override
    {
        if (!value || !type)
            return E_POINTER;
        const auto* columns = m_recordset->Columns();
        if (!columns || index < 0 || static_cast<std::size_t>(index) >= columns->size())
            return ADO_E_ITEMNOTFOUND;
        *type = (*columns)[static_cast<std::size_t>(index)].type;
        const Value* cell = m_recordset->CurrentCell(index);
        if (!cell) [[unlikely]]
            return m_recordset->NoCurrentRecord();
        *value = &cell->Get();
        return S_OK;
    }

private:
    Ref<RecordsetObject> m_recordset;
};

// Defined out here because it creates a FieldsObject, which is complete only after the record
// set's class.
HRESULT RecordsetObject::get_Fields(ADOFields** fields)
{
    if (!fields)
        return E_POINTER;
    *fields = new FieldsObject(Ref<RecordsetObject>(this, true));
    return S_OK;
}

} // namespace

ADORecordset* CreateStaticRecordset(std::shared_ptr<RowStore> rows, Ref<ADOConnection> connection)
{
    auto* made = new RecordsetObject;
    // Passing no write target makes the set read-only: every AddNew, Delete, Update or field
    // change is refused.
    made->Adopt(std::move(rows), std::move(connection));
    return made;
}

} // namespace platform::dataaccess

HRESULT CreateADORecordset(ADORecordset** recordset)
{
    if (!recordset)
        return E_POINTER;
    *recordset = new platform::dataaccess::RecordsetObject;
    return S_OK;
}
