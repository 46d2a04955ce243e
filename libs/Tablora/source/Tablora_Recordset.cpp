/*
 * Wraps an ADO recordset behind the layer's own interfaces. Outside the destructor, results of ADO
 * calls go through Check_, which turns a failure into an exception, by way of the connection if
 * one is set. Open calls SafeOpen, which runs Open_ under the command's guard; Open_ closes the
 * old rows and lets the command fill the same ADO object again, so one DBRecordset can be opened
 * repeatedly. Field access goes through a single DBFields object made in the constructor, and
 * Close makes it forget its columns.
 */
#include "Tablora_Recordset.h"

#include "Tablora_Command.h"
#include "Tablora_Connection.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>
#include <Loomer_ReadWriteSync.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

namespace Tablora {

namespace {

constexpr const char kFile[] = "Tablora_Recordset.cpp";

// Stands for an optional argument that is left out: COM automation reads an error variant with
// DISP_E_PARAMNOTFOUND as a missing parameter, and ADO then uses its default.
Vexbind::ComVariant Omitted()
{
    return Vexbind::ComVariant_Error(static_cast<unsigned long>(DISP_E_PARAMNOTFOUND));
}

[[noreturn]] void RaiseDB(unsigned id, const char* idText)
{
    Faulter::ThrowInformativeException(
        Faulter::ExceptionInfoPtr(new DBExceptionInfo(Private::LoadStringA(id, idText))));
}

} // namespace

// ---- construction ---------------------------------------------------------------

DBRecordset::DBRecordset(bool threadSafe) : m_threadSafe(threadSafe)
{
    ADORecordset* made = nullptr;
    vosk::CheckComError(CreateADORecordset(&made));
    m_ado = Holdwell::CoPtr<ADORecordset>(made);
    m_fields = DBFieldsPtr(new DBFields(this));
}

DBRecordset::DBRecordset(const Holdwell::CoPtr<IUnknown>& adoRecordset, bool threadSafe)
    : m_ado(adoRecordset), m_threadSafe(threadSafe)
{
    if (m_ado.IsNull())
        Faulter::ThrowAssertException("m_pRecordset != 0", kFile, __LINE__);
    m_fields = DBFieldsPtr(new DBFields(this));
}

DBRecordset::~DBRecordset()
{
    // Nothing here may raise: the results of the data-access calls are not checked.
    LONG state = adStateClosed;
    if (m_ado && SUCCEEDED(m_ado->get_State(&state)) && (state & adStateOpen)) {
        EditModeEnum mode = adEditNone;
        if (SUCCEEDED(m_ado->get_EditMode(&mode)) && (mode & adEditInProgress))
            m_ado->CancelUpdate();
        m_ado->Close();
    }
    // The request goes before the connection that owns its lock.
    m_readLock = nullptr;
    m_ado = nullptr;
}

Holdwell::CoPtr<DBRecordset> DBRecordset::Create(bool threadSafe)
{
    return Holdwell::CoPtr<DBRecordset>(new Holdwell::UnknownImplT<DBRecordset>(threadSafe));
}

Holdwell::CoPtr<DBRecordset> DBRecordset::Create(const Holdwell::CoPtr<IUnknown>& adoRecordset,
                                                 bool threadSafe)
{
    return Holdwell::CoPtr<DBRecordset>(new Holdwell::UnknownImplT<DBRecordset>(adoRecordset, threadSafe));
}

HRESULT DBRecordset::QueryInterface_(REFIID iid, void** object)
{
    // Two objects answer here: the recordset for its own interfaces, and m_fields for the field
    // and property views of the current row.
    if (Holdwell::AnswerInterface<IRecordset>(iid, this, object) ||
        Holdwell::AnswerInterface<DBRecordset>(iid, this, object) ||
        Holdwell::AnswerInterface<Askwell::IDataset>(iid, this, object) ||
        Holdwell::AnswerInterface<IFields>(iid, m_fields.Get(), object) ||
        Holdwell::AnswerInterface<ZEPT::IProperties>(iid, m_fields.Get(), object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void DBRecordset::SetReadLock_(Holdwell::RefPtr<Loomer::ReadRequest> request)
{
    // Close leaves the request in place; it is let go by the destructor or replaced by another
    // call.
    m_readLock = std::move(request);
}

void DBRecordset::Check_(HRESULT hr) const
{
    if (SUCCEEDED(hr)) [[likely]]
        return;
    // With a connection, its CheckResult_ sees the failure first. The plain COM check below
    // handles a recordset without one, and also a return from CheckResult_.
    if (!m_connection.IsNull())
        Holdwell::CoPtrC<DBConnection>(m_connection)->CheckResult_(hr);
    vosk::CheckComError(hr);
}

// ---- opening --------------------------------------------------------------------

void DBRecordset::Open_(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
                        LockTypeEnum lockType)
{
    if (command.IsNull())
        Faulter::ThrowAssertException("!pCommand.IsEmpty()", kFile, __LINE__);
    // A command of another class is an invalid cast.
    const Holdwell::CoPtr<DBCommand> db(command);
    db->LogOpen_("DBRecordset::Open_", cursorType, lockType, GetCursorLocation());
    // ADO refuses to open a recordset that is open already, so the old rows have to go first. On a
    // closed recordset this only forgets the columns.
    Close();
    db->OpenADORecordset_(*m_ado, cursorType, lockType);
}

void DBRecordset::SafeOpen(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
                           LockTypeEnum lockType, Faulter::ExceptionInfoPtr& error)
{
    if (command.IsNull())
        Faulter::ThrowAssertException("!pCommand.IsEmpty()", kFile, __LINE__);
    // Outside the guard, so that a command of another class raises its invalid cast.
    const Holdwell::CoPtr<DBCommand> db(command);
    db->RunSafely_([&] { Open_(command, cursorType, lockType); }, error);
}

void DBRecordset::Open(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
                       LockTypeEnum lockType)
{
    Faulter::ExceptionInfoPtr error;
    // Both ways of opening share one path; this one raises what SafeOpen caught, wrapped in a
    // DBExceptionInfo.
    SafeOpen(command, cursorType, lockType, error);
    if (!error.IsNull())
        Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DBExceptionInfo(error)));
}

// ---- state ----------------------------------------------------------------------

bool DBRecordset::IsOpen() const
{
    if (m_ado.IsNull())
        Faulter::ThrowAssertException("m_pRecordset != 0", kFile, __LINE__);
    // The state is a set of flags, and an open recordset may be executing or fetching as well, so
    // the bit is tested rather than the whole value.
    return (GetState() & adStateOpen) != 0;
}

int DBRecordset::GetState() const
{
    LONG state = adStateClosed;
    Check_(m_ado->get_State(&state));
    return state;
}

bool DBRecordset::IsEditing() const
{
    EditModeEnum mode = adEditNone;
    Check_(m_ado->get_EditMode(&mode));
    return (mode & adEditInProgress) != 0;
}

bool DBRecordset::GetBOF() const
{
    if (!IsOpen())
        return true;
    VARIANT_BOOL at = VARIANT_FALSE;
    Check_(m_ado->get_BOF(&at));
    return at == VARIANT_TRUE;
}

bool DBRecordset::GetEOF() const
{
    // A closed recordset counts as standing at both ends, so a loop that runs until GetEOF stops
    // at once instead of raising ADO's error for a closed object.
    if (!IsOpen())
        return true;
    VARIANT_BOOL at = VARIANT_FALSE;
    Check_(m_ado->get_EOF(&at));
    return at == VARIANT_TRUE;
}

int DBRecordset::GetCount() const
{
    LONG count = 0;
    // ADO answers -1 when the cursor cannot tell the number of rows, as with a forward-only one,
    // so a negative result does not mean an empty set.
    Check_(m_ado->get_RecordCount(&count));
    return count;
}

int DBRecordset::GetAbsolutePosition() const
{
    LONG position = 0;
    // Rows count from 1, but ADO may also answer with the negative adPosUnknown, adPosBOF or
    // adPosEOF, which SetAbsolutePosition does not accept.
    Check_(m_ado->get_AbsolutePosition(&position));
    return position;
}

void DBRecordset::SetAbsolutePosition(int position)
{
    if (!(position > 0))
        Faulter::ThrowAssertException("newValue > 0", kFile, __LINE__);
    // Needs a cursor that knows its row count: where GetCount gives -1, even position 1 is
    // refused, since 1 <= -1 is false.
    if (!(position <= GetCount()))
        Faulter::ThrowAssertException("newValue <= GetCount()", kFile, __LINE__);
    Check_(m_ado->put_AbsolutePosition(position));
}

Vexbind::ComVariant DBRecordset::GetBookmark() const
{
    Vexbind::ComVariant bookmark;
    Check_(m_ado->get_Bookmark(&bookmark));
    return bookmark;
}

void DBRecordset::SetBookmark(const Vexbind::ComVariant& bookmark)
{
    Check_(m_ado->put_Bookmark(bookmark));
}

CursorLocationEnum DBRecordset::GetCursorLocation() const
{
    CursorLocationEnum location = adUseServer;
    Check_(m_ado->get_CursorLocation(&location));
    return location;
}

void DBRecordset::SetCursorLocation(CursorLocationEnum location)
{
    // ADO takes a new location only while the recordset is closed, so this belongs before Open.
    Check_(m_ado->put_CursorLocation(location));
}

int DBRecordset::GetMaxRecords() const
{
    LONG records = 0;
    Check_(m_ado->get_MaxRecords(&records));
    return records;
}

void DBRecordset::SetMaxRecords(int maxRecords)
{
    // Zero is a valid value and means no limit in ADO.
    if (!(maxRecords >= 0))
        Faulter::ThrowAssertException("newVal >= 0", kFile, __LINE__);
    Check_(m_ado->put_MaxRecords(maxRecords));
}

String DBRecordset::GetSort() const
{
    vosk::ComString sort;
    Check_(m_ado->get_Sort(sort.GetAddress()));
    return sort.ToStringW();
}

void DBRecordset::SetSort(const String& sort)
{
    Check_(m_ado->put_Sort(vosk::ComString(sort)));
}

void DBRecordset::SetFilter(const LightString& filter)
{
    Check_(m_ado->put_Filter(Vexbind::ComVariant(filter)));
}

bool DBRecordset::Supports(CursorOptionEnum option) const
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    Check_(m_ado->Supports(option, &answer));
    return answer == VARIANT_TRUE;
}

// ---- moving ---------------------------------------------------------------------

void DBRecordset::Move(long count, BookmarkEnum start)
{
    Check_(m_ado->Move(static_cast<LONG>(count), Vexbind::ComVariant(static_cast<int>(start))));
}

void DBRecordset::MoveFirst()
{
    Check_(m_ado->MoveFirst());
}

void DBRecordset::MoveLast()
{
    Check_(m_ado->MoveLast());
}

void DBRecordset::MoveNext()
{
    Check_(m_ado->MoveNext());
}

void DBRecordset::MovePrevious()
{
    Check_(m_ado->MovePrevious());
}

bool DBRecordset::Find(const LightString& criteria)
{
    // MoveFirst raises on a set without rows, so an empty one is answered before it.
    if (IsEmpty())
        return false;
    MoveFirst();
    // Starts at the first row and skips none, wherever the recordset stood before. A search
    // without a match ends at EOF, so the former position is lost in either case; a caller who
    // needs it keeps a bookmark.
    Check_(m_ado->Find(vosk::ComString(criteria), 0, adSearchForward, Omitted()));
    return !GetEOF();
}

bool DBRecordset::FindField(const LightString& name, int& index) const
{
    return m_fields->FindField(name, index);
}

// ---- changing -------------------------------------------------------------------

void DBRecordset::AddNew()
{
    // Asking first gives the layer's own message, in the program's language, instead of whatever
    // the provider would raise.
    if (!Supports(adAddNew))
        RaiseDB(Private::IDS_RECORDSET_CANNOT_ADD, "IDS_RECORDSET_CANNOT_ADD");
    Check_(m_ado->AddNew(Omitted(), Omitted()));
}

void DBRecordset::Delete()
{
    if (!Supports(adDelete))
        RaiseDB(Private::IDS_RECORDSET_CANNOT_DELETE, "IDS_RECORDSET_CANNOT_DELETE");
    // ADO keeps the deleted row current until the next move, so a caller has to move on before
    // reading fields again.
    Check_(m_ado->Delete(adAffectCurrent));
}

void DBRecordset::Update()
{
    Check_(m_ado->Update(Omitted(), Omitted()));
}

void DBRecordset::CancelUpdate()
{
    Check_(m_ado->CancelUpdate());
}

void DBRecordset::Close()
{
    // Stands before the early return, so that the columns are forgotten even if the ADO object is
    // closed already; the next Open may bring different ones.
    m_fields->ForgetColumns_();
    if (!IsOpen())
        return;
    // An edit in progress is dropped here, not saved. Changes that are to stay need an Update
    // before Close or before opening again.
    if (IsEditing())
        CancelUpdate();
    Check_(m_ado->Close());
}

Holdwell::CoPtr<IRecordset> DBRecordset::CreateClone() const
{
    ADORecordset* clone = nullptr;
    // An ADO clone shares the rows but has a position of its own; adLockUnspecified gives it the
    // lock type of the original.
    Check_(m_ado->Clone(adLockUnspecified, &clone));
    const Holdwell::CoPtr<ADORecordset> held(clone);
    const Holdwell::CoPtr<DBRecordset> made = Create(Holdwell::CoPtr<IUnknown>(held), m_threadSafe);
    // Create does not know the connection. Without this line, Check_ on the clone would report
    // errors by the plain COM check only.
    made->SetConnection_(m_connection);
    return Holdwell::CoPtr<IRecordset>(made);
}

void DBRecordset::Save(const LightString& fileName, PersistFormatEnum format) const
{
    Check_(m_ado->Save(Vexbind::ComVariant(fileName), format));
}

// ---- the data-set view ----------------------------------------------------------

Holdwell::CoPtrC<ZEPT::IProperties> DBRecordset::Peek() const
{
    const Holdwell::CoPtrC<ZEPT::IProperties> row(static_cast<const ZEPT::IProperties*>(m_fields.Get()),
                                                  true);
    // The caller gets a copy, because m_fields shows whatever row is current and would change with
    // the next move.
    return Holdwell::CoPtrC<ZEPT::IProperties>(ZEPT::CopyProperties(row));
}

} // namespace Tablora
