#include <kelmardb_batchprocessors.h>
