// Positions of documents in ordered lists, positions of typed-in texts, the status
// of a document and the count of a table on an SQLite file.
#include "kelmardb_positiontesting.h"

namespace KelmarDBTest {
namespace {

using DocumentPositions = QueryFile;

TEST_F(DocumentPositions, ADocumentsPositionIsItsRowInTheDatabasesOrder)
{
    CheckDocumentPositions(*store);
}

TEST_F(DocumentPositions, ATypedTextFindsItsFirstMatchOrItsInsertionPoint)
{
    CheckTypedTextPositions(*store);
}

TEST_F(DocumentPositions, StatusAndCountWithoutLoadingDocuments)
{
    CheckStatusAndCount(*store);
}

} // namespace
} // namespace KelmarDBTest
