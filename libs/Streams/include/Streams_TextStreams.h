// The text layers of every text stream: reading (characters, strings, lines, tests,
// skips, numbers and truth values) and writing (text, line ends, indentation,
// numbers), templates over the stream's core for char and char16_t.
#pragma once

#include "Streams_TextReading.h"
#include "Streams_TextWriteState.h"
#include "Streams_TextWriting.h"
