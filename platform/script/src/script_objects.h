// The automation objects the engines provide themselves: "Scripting.Dictionary" and
// "VBScript.RegExp" (with its match collection), and the message boxes of MsgBox and
// InputBox.
#pragma once

#include "engine.h"
#include "object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::script {

// The object for a program id (ignoring case), or null for one the engines lack.
// A Dictionary joins `tracker` (it can hold itself through its items).
RefPtr<Object> CreateBuiltinObject(std::u16string_view progId, std::uint32_t lcid, ObjectTracker* tracker);
RefPtr<Object> CreateDictionary(std::uint32_t lcid, ObjectTracker* tracker);
// CreateObject / new ActiveXObject: the host's object for the program id, else the
// engines' own; error 429 naming the program id when there is none.
RefPtr<Object> CreateScriptObject(std::u16string_view progId, const CreateObjectFn& host, std::uint32_t lcid,
                                  ObjectTracker* tracker);
RefPtr<Object> CreateRegExp(std::uint32_t lcid);

// MsgBox and InputBox through the process-wide hooks (platform/messagebox.h,
// platform/script_inputbox.h): the button pressed (IDOK = 1 ...), and for an input
// box the text entered (empty when cancelled).
std::int32_t ShowScriptMessageBox(void* owner, std::u16string_view text, std::u16string_view title,
                                  std::int32_t buttons, bool isInput, std::u16string_view defaultText,
                                  std::u16string* input);

} // namespace platform::script
