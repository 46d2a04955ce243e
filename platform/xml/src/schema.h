// Internal: the compiled form of a SchemaCache.
#pragma once

#include "platform/xmlsax.h"

#include <libxml/xmlschemas.h>

namespace platform::xml {

struct SchemaCache::Compiled
{
    explicit Compiled(xmlSchemaPtr s) : schema(s) {}
    ~Compiled() { xmlSchemaFree(schema); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    xmlSchemaPtr schema; // read-only once compiled; validators on any thread may share it
};

} // namespace platform::xml
