// Helpers of the Holdwell tests.
#pragma once

#include <kelmar/testing/Raised.h>

namespace HoldwellTest {

using KelmarTest::AssertionText;
using KelmarTest::RaisedText;

} // namespace HoldwellTest
