// The errors of trees and transactions used against their rules.
#include "vosk_Transactions.h"
#include "vosk_Trees.h"

#include <Faulter_Errors.h>

namespace vosk {

void ErrBeginOpenedTransaction(const void*)
{
    Faulter::ThrowException("A transaction cannot begin while it is open.");
}

void ErrCommitClosedTransaction(const void*)
{
    Faulter::ThrowException("A transaction that is not open cannot be committed.");
}

void ErrRollbackClosedTransaction(const void*)
{
    Faulter::ThrowException("A transaction that is not open cannot be rolled back.");
}

namespace Trees {

void Err_Tree_SetParentToSelf()
{
    Faulter::ThrowException("A tree node cannot be its own parent.");
}

void Err_Tree_SetParentToDescendant()
{
    Faulter::ThrowException("A tree node cannot become a child of its own descendant.");
}

} // namespace Trees
} // namespace vosk
