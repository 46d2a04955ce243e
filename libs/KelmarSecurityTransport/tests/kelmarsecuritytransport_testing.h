// The SQL store's test fixture and list helpers, for these tests: its definitions lie
// beside the SQL store's own tests.
#pragma once

#pragma push_macro("KELMAR_TEST_DATA")
#undef KELMAR_TEST_DATA
#define KELMAR_TEST_DATA KELMAR_SECURITY_BACKEND_TEST_DATA
#include "../../KelmarSecurityBackend/tests/kelmarsecuritybackend_storetesting.h"
#pragma pop_macro("KELMAR_TEST_DATA")
