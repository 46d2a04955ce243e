// The binding of a file session to one store: opened from a connection string
// whose key "Storage" names the store's root folder (or from a connection
// definition holding one), it answers where the document and history files lie.
// The connection service that holds it is kept as a plain back pointer.
//
// Open, Close and their inner step write the trace lines "FileConnection::Open >>>",
// "FileConnection::Close >>>", "FileConnection::Close::1", "FileConnection::Close <<<"
// and "FileConnection::Open <<<" to the debugger output.
#pragma once

#include <kelmarfile_filestorage.h>

#include <kelmardoc_connectiondefs.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Lexmoor_ConnectionString.h>
#include <Textura_String.h>

namespace KelmarFile {

class FileConnectionService;

class FileConnection : public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;

    // A new, closed connection.
    static Holdwell::AutoPtr<FileConnection> Create();
    ~FileConnection() override;

    // Closes first, then opens the store named by "Storage". A missing or empty
    // value raises "Storage location not specified in connection string." before
    // any folder is touched; errors of the storage pass through. The connection
    // stays closed after a failure.
    void Open(Lexmoor::ConnectionString connString);
    void Open(KelmarDoc::ConnectionDef connectionDef);
    void Close();
    bool IsOpened() const { return m_Storage.IsOpened(); }
    // Both require an open connection (assertion "IsOpened()").
    String GetDocsLocation() const;
    String GetHistoryLocation() const;

    Holdwell::AutoPtr<FileConnectionService> GetConnectionService();
    Holdwell::AutoPtrC<FileConnectionService> GetConnectionService() const;
    // Null clears the back pointer.
    void SetConnectionService(FileConnectionService* service) { m_pConnectionService = service; }

    // The back end writes no log; the settings are kept and not read.
    void _SetLogFileName(const String& name);
    void _SetLogFileTimeStamp(bool enabled);
    void _SetLoggingEnabled(bool) {}
    const String& GetLogFileName_() const { return m_LogFileName; }
    bool GetLogFileTimeStamp_() const { return m_bLogFileTimeStamp; }

private:
    FileConnection();

    String m_LogFileName;
    bool m_bLogFileTimeStamp = false;
    FileStorage m_Storage;
    FileConnectionService* m_pConnectionService = nullptr;
};

} // namespace KelmarFile
