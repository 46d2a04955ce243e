// What the tests of the engine's own index put into its lists and read back (the
// IndexContent of kelmaridxstream_IndexContent.h), beside the family fixture.
#pragma once

#include "kelmaridxstream_IndexContent.h"
#include "kelmaridxstream_TestFamily.h"
