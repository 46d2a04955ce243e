// The module that holds QtPdf for TPdf, loaded at the first document.
#pragma once

#include "mv_pdfrender.h"

#include <memory>
#include <string>

namespace MediaView::Private {

// A renderer of the module beside this library; null when the module, or QtPdf
// under it, cannot be loaded.
std::unique_ptr<PdfRenderer> CreatePdfRenderer();

// The module's file, for the tests: empty (the default) for the one beside this
// library.
void SetPdfModuleFile_(const std::string& file);

} // namespace MediaView::Private
