// The raw HTTP client of the tests (kelmar/testing/RawHttp.h) under the names the
// server tests use.
#pragma once

#include <kelmar/testing/RawHttp.h>

namespace KelmarNetSrvTest {

using KelmarTest::RawHttp::Answer;
using KelmarTest::RawHttp::Envelope;
using KelmarTest::RawHttp::Exchange;
using KelmarTest::RawHttp::Framework;
using KelmarTest::RawHttp::Headers;
using KelmarTest::RawHttp::Post;

} // namespace KelmarNetSrvTest
