// The document service a client session makes, once, after its construction.
#pragma once

#include <kelmarnetcli_netdocumentservicebase.h>

#include <Holdwell_RefObject.h>

namespace KelmarNetCli {

class NetDocumentService : public Holdwell::RefObject, public NetDocumentServiceBase
{
public:
    explicit NetDocumentService(SessionBase* session);
    ~NetDocumentService() override;
};

} // namespace KelmarNetCli
