// The class library's core classes: objects and their class records, events,
// persistent objects, components, the class registry, string lists and collections,
// streams, the filer of form files and their text form.
#pragma once

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_events.h"
#include "platform/vcl/vcl_filer.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_fixups.h"
#include "platform/vcl/vcl_formresources.h"
#include "platform/vcl/vcl_object.h"
#include "platform/vcl/vcl_objecttext.h"
#include "platform/vcl/vcl_persistent.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_registry.h"
#include "platform/vcl/vcl_streams.h"
#include "platform/vcl/vcl_strings.h"
#include "platform/vcl/vcl_sysutils.h"
#include "platform/vcl/vcl_textparser.h"
#include "platform/vcl/vcl_writer.h"
