// DBRecordset: the cursor over the rows of a result, over one data-access record
// set. It is also the query model's data set: its rows are copies of the current
// row as property sets, and reading one moves the cursor on.
//
// A record set that a command or the connection's schema query made holds a read
// request on the connection's lock for its whole life, so that writers of other
// threads wait until it goes; its clones share the connection but hold no request.
// The fields of the current row (DBFields) live inside it and share its count.
#pragma once

#include "Tablora_Fields.h"
#include "Tablora_Interfaces.h"

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>

namespace Loomer {
class ReadRequest;
} // namespace Loomer

namespace Tablora {

class DBConnection;

class DBRecordset : public Holdwell::UnknownImplBase, public IRecordset, public Askwell::IDataset
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::GetUnknown_;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // An empty record set with a data-access record set of its own, closed until
    // opened from a command.
    static Holdwell::CoPtr<DBRecordset> Create(bool threadSafe);
    // Over a data-access record set made elsewhere; an object without the record-set
    // interface is an invalid cast.
    static Holdwell::CoPtr<DBRecordset> Create(const Holdwell::CoPtr<IUnknown>& adoRecordset,
                                               bool threadSafe);

    Holdwell::CoPtrC<DBRecordset> Self() const { return Holdwell::CoPtrC<DBRecordset>(this, true); }
    bool IsThreadSafe() const { return m_threadSafe; }

    // The open without error handling of its own: logged when the connection logs,
    // reported to OnExecuteSQL whether it succeeded or failed.
    void Open_(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType, LockTypeEnum lockType);

    // ---- IRecordset ----

    void AddNew() override;
    void CancelUpdate() override;
    void Close() override;
    Holdwell::CoPtr<IRecordset> CreateClone() const override;
    void Delete() override;
    bool Find(const LightString& criteria) override;
    bool FindField(const LightString& name, int& index) const override;
    int GetAbsolutePosition() const override;
    bool GetBOF() const override;
    Vexbind::ComVariant GetBookmark() const override;
    int GetCount() const override;
    CursorLocationEnum GetCursorLocation() const override;
    bool GetEOF() const override;
    IFields* GetFields_() const override { return m_fields.Get(); }
    Holdwell::CoPtr<IFields> GetFields() override { return Holdwell::CoPtr<IFields>(m_fields.Get(), true); }
    Holdwell::CoPtrC<IFields> GetFields() const override
    {
        return Holdwell::CoPtrC<IFields>(m_fields.Get(), true);
    }
    int GetMaxRecords() const override;
    String GetSort() const override;
    int GetState() const override;
    bool IsEditing() const override;
    bool IsEmpty() const override { return GetBOF() && GetEOF(); }
    bool IsOnValidPosition() const override { return !GetBOF() && !GetEOF(); }
    bool IsOpen() const override;
    void Move(long count, BookmarkEnum start) override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Open(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType,
              LockTypeEnum lockType) override;
    void SafeOpen(const Holdwell::CoPtr<ICommand>& command, CursorTypeEnum cursorType, LockTypeEnum lockType,
                  Faulter::ExceptionInfoPtr& error) override;
    void Save(const LightString& fileName, PersistFormatEnum format) const override;
    void SetAbsolutePosition(int position) override;
    void SetBookmark(const Vexbind::ComVariant& bookmark) override;
    void SetCursorLocation(CursorLocationEnum location) override;
    void SetFilter(const LightString& filter) override;
    void SetMaxRecords(int maxRecords) override;
    void SetSort(const String& sort) override;
    bool Supports(CursorOptionEnum option) const override;
    void Update() override;

    // ---- Askwell::IDataset (GetCount is the record set's) ----

    bool AtEnd() const override { return GetEOF(); }
    // A copy of the current row: one property per field, named by the field.
    Holdwell::CoPtrC<ZEPT::IProperties> Peek() const override;
    void Next() override { MoveNext(); }

    // ---- for the command and the connection that make record sets ----

    void SetConnection_(const Holdwell::CoPtrC<IConnection>& connection) { m_connection = connection; }
    const Holdwell::CoPtrC<IConnection>& GetConnection_() const { return m_connection; }
    // The read request held until the record set goes.
    void SetReadLock_(Holdwell::RefPtr<Loomer::ReadRequest> request);
    const Holdwell::CoPtr<ADORecordset>& ADORecordset_() const { return m_ado; }
    // Raises a failure of the data-access layer: with the provider's text where the
    // record set knows its connection, else with the code's text.
    void Check_(HRESULT hr) const;

protected:
    explicit DBRecordset(bool threadSafe);
    DBRecordset(const Holdwell::CoPtr<IUnknown>& adoRecordset, bool threadSafe);
    ~DBRecordset() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtrC<IConnection> m_connection;
    Holdwell::CoPtr<ADORecordset> m_ado;
    DBFieldsPtr m_fields;
    Holdwell::RefPtr<Loomer::ReadRequest> m_readLock;
    bool m_threadSafe;
};

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::DBRecordset, 0x2F9E4C13, 0x6A8B, 0x4D71, 0xB0, 0x5C, 0x93, 0x1E, 0x47, 0xD2,
                     0x6A, 0x08);
