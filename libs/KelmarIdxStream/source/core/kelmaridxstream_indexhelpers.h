// Exporting an index's content: its sections, descriptors (with one level of nested
// descriptors) and term hits, in one of the export formats, into a file.
#pragma once

#include <KelmarIdxStream_Index.h>

#include <vosk_Arrays.h>
#include <vosk_Progress.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarIdxStream {

// Writes the export into a new file of the folder for temporary files (created
// exclusively, readable by its owner alone) and, once complete, puts it in place of
// the destination in one step. A failure or a cancel leaves the destination as it
// was; the temporary file then stays.
void ExportIndexContent(const Index& index, KelmarIdx::ExportFormatType format,
                        const Textura::StringT<char16_t>& destination, vosk::IServiceEnvironment* environment,
                        const vosk::ArrayT<Textura::StringT<char16_t>>& sectionIDs,
                        Holdwell::CoPtr<vosk::IProgress> progress, bool termsOnly);

} // namespace KelmarIdxStream
