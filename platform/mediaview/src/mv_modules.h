// The modules beside this library that hold the outside libraries' code the controls
// draw with, QtPdf's for TPdf and QtMultimedia's for TReelbox, each loaded at its
// control's first use: a program without one of them still starts, and only the
// control that needs it fails when it is used.
#pragma once

#include "mv_pdfrender.h"
#include "mv_player.h"

#include <memory>
#include <string>

namespace MediaView::Private {

enum class Module
{
    Pdf,  // libplatform_mediaview_pdf.so
    Media // libplatform_mediaview_media.so
};

// A renderer of the PDF module; null when the module, or QtPdf under it, cannot be
// loaded.
std::unique_ptr<PdfRenderer> CreatePdfRenderer();

// A player of the media module giving its notices to `notify`; null when the module,
// or QtMultimedia under it, cannot be loaded, or QtMultimedia cannot play here.
std::unique_ptr<Player> CreatePlayer(const PlayerNotify& notify);

// The module's file, for the tests: empty (the default) for the one beside this
// library.
void SetModuleFile_(Module module, const std::string& file);

} // namespace MediaView::Private
