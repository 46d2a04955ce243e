// The editor's undo and redo steps: their types and captions.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

namespace RichView {

// The order is part of the contract: callers compare the numbers.
enum class TRVUndoType
{
    rvutNone,
    rvutDelete,
    rvutInsert,
    rvutPara,
    rvutMiscTyping,
    rvutInsertPageBreak,
    rvutRemovePageBreak,
    rvutTyping,
    rvutTag,
    rvutStyleNo,
    rvutAddCheckpoint,
    rvutRemoveCheckpoint,
    rvutModifyCheckpoint,
    rvutModifyItem,
    rvutList,
    rvutCustom
};
using enum TRVUndoType;

// The caption of a built-in type ("Typing", "Insert", "Delete" ...); empty for
// rvutNone and rvutCustom.
Vcl::AnsiString RVUndoCaption(TRVUndoType type);

} // namespace RichView
