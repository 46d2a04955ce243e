// The library's resources: its string table (filled by the controls and helpers that
// use it; the class library's version record comes with the build) and the palette
// bitmaps of its components.
#include "base/ovvclx_strings.h"
#include "ovvclx_bitmaphelpers.h"

#include <Textura_Resources.h>

#include <platform/gdi.h>
#include <platform/resources.h>

namespace orvBasePkg {

namespace {

// The palette's pictures: 24 rows of 24 palette indexes in hexadecimal, packed in
// 16 colours (the open-folder picture of the folder dialog in 24-bit colour).
using Picture = BitmapPicture<24>;

// A component block: a grey tile with a raised edge, a blue title strip and three
// connector pins on the right, on the magenta that the palette treats as transparent.
constexpr Picture kComponentPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDFFFFFFFFFFFFFFFFFFF0DD", //
    "DDF44444444444444448F0DD", //
    "DDF4CCCCCCCCCCCCCCC8F0DD", //
    "DDF4CCCCCCCCCCCCCCC8F0DD", //
    "DDF44444444444444448F0DD", //
    "DDF77777777777777778F000", //
    "DDF77777777777777778F0EE", //
    "DDF77888877777777778F000", //
    "DDF778FF877777777778F0DD", //
    "DDF778FF877777777778F000", //
    "DDF77888877777777778F0EE", //
    "DDF77777777777777778F000", //
    "DDF77777777777777778F0DD", //
    "DDF77888877777777778F000", //
    "DDF778FF877777777778F0EE", //
    "DDF778FF877777777778F000", //
    "DDF77888877777777778F0DD", //
    "DDF77777777777777778F0DD", //
    "DDF88888888888888888F0DD", //
    "DDFFFFFFFFFFFFFFFFFFF0DD", //
    "DD0000000000000000000DDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// A windowed control: a small window with a blue caption, a sunken white client area
// holding a text line and a caret, on the transparent magenta.
constexpr Picture kWinControlPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "D7777777777777777777777D", //
    "D7444444444444444444447D", //
    "D74CCCCCCCCCCCCCCCCCC47D", //
    "D74CCCCCCCCCCCCCCFCFC47D", //
    "D7444444444444444444447D", //
    "D7FFFFFFFFFFFFFFFFFFFF7D", //
    "D7F888888888888888888F7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7F8FF000F00F000FFFFFF7D", //
    "D7F8FF0F0F0F0F0FF0FFFF7D", //
    "D7F8FF000F00F0FFF0FFFF7D", //
    "D7F8FF0F0F0F0F0FF0FFFF7D", //
    "D7F8FF0F0F00F000F0FFFF7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7F8FFFFFFFFFFFFFFFFFF7D", //
    "D7FFFFFFFFFFFFFFFFFFFF7D", //
    "D7777777777777777777777D", //
    "D0000000000000000000000D", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// A grid: grey fixed row and column, white cells divided by grey lines and one
// selected cell in blue, on the transparent magenta.
constexpr Picture kGridPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DD00000000000000000000DD", //
    "DD07778777787777877770DD", //
    "DD07778777787777877770DD", //
    "DD08888888888888888880DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD08888888888888888880DD", //
    "DD07778FFFF844448FFFF0DD", //
    "DD07778FFFF844448FFFF0DD", //
    "DD07778FFFF844448FFFF0DD", //
    "DD08888888888888888880DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD08888888888888888880DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD07778FFFF8FFFF8FFFF0DD", //
    "DD00000000000000000000DD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The folder dialog: an open yellow folder with a dark outline and a white sheet
// inside, on the transparent magenta.
constexpr Picture kOpenFolderPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DD000000DDDDDDDDDDDDDDDD", //
    "D03BBBBB0DDDDDDDDDDDDDDD", //
    "D0B3BBBBB00000000000DDDD", //
    "D0BB3BBBBBBBBBBBBBB30DDD", //
    "D0BBB3FFFFFFFFFFFFBB0DDD", //
    "D0BBB3F00000000FFFBB0DDD", //
    "D0BBB3FFFFFFFFFFFFBB0DDD", //
    "D0BBB3F0000000000FBB0DDD", //
    "D0BBB0000000000000000000", //
    "D0BB0BBBBBBBBBBBBBBBBB30", //
    "D0BB0BBBBBBBBBBBBBBBBB0D", //
    "D0B0BBBBBBBBBBBBBBBBB30D", //
    "D0B0BBBBBBBBBBBBBBBBB0DD", //
    "D00BBBBBBBBBBBBBBBBB30DD", //
    "D00BBBBBBBBBBBBBBBBB0DDD", //
    "D0BBBBBBBBBBBBBBBBB30DDD", //
    "D0333333333333333330DDDD", //
    "D000000000000000000DDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The edit actions' 16 by 16 pictures, packed as the palette's.
using Picture16 = BitmapPicture<16>;

// A curved arrow turning back to the left, in navy, on the transparent magenta.
constexpr Picture16 kUndoPicture = {
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDD4DDDDDDDDDDD", //
    "DDD44DDDDDDDDDDD", //
    "DD444444444DDDDD", //
    "D4444444444CDDDD", //
    "DD44DDDDDD44CDDD", //
    "DDD4DDDDDDD44DDD", //
    "DDDDDDDDDDDD44DD", //
    "DDDDDDDDDDDD44DD", //
    "DDDDDDDDDDDD44DD", //
    "DDDDDDDDDDD44DDD", //
    "DDDDDDDDD444DDDD", //
    "DDDDDD4444DDDDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
};

// Scissors: two black blades crossing above two navy finger rings, on the transparent magenta.
constexpr Picture16 kCutPicture = {
    "DDDDDDDDDDDDDDDD", //
    "DDDD0DDDDD0DDDDD", //
    "DDDD0DDDDD0DDDDD", //
    "DDDD0DDDDD0DDDDD", //
    "DDDDD0DDD0DDDDDD", //
    "DDDDD0DDD0DDDDDD", //
    "DDDDDD0D0DDDDDDD", //
    "DDDDDDD0DDDDDDDD", //
    "DDDDDD4D4DDDDDDD", //
    "DDD4444D4444DDDD", //
    "DD4DD4DDD4DD4DDD", //
    "DD4DD4DDD4DD4DDD", //
    "DD4DD4DDD4DD4DDD", //
    "DDD44DDDDD44DDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
};

// Two white sheets with lines of text, the second over the first, on the transparent magenta.
constexpr Picture16 kCopyPicture = {
    "DDDDDDDDDDDDDDDD", //
    "D0000000DDDDDDDD", //
    "D0FFFFF0DDDDDDDD", //
    "D0F000F0DDDDDDDD", //
    "D0FFFFF0DDDDDDDD", //
    "D0F0000000000DDD", //
    "D0FFFF0FFFFFF0DD", //
    "D0F000F0F0000F0D", //
    "D0FFFF0FFFFFFF0D", //
    "D000000F00000F0D", //
    "DDDDDD0FFFFFFF0D", //
    "DDDDDD0F00000F0D", //
    "DDDDDD0FFFFFFF0D", //
    "DDDDDD0F00000F0D", //
    "DDDDDD0FFFFFFF0D", //
    "DDDDDD000000000D", //
};

// A brown clipboard with its clip and a white sheet on it, on the transparent magenta.
constexpr Picture16 kPastePicture = {
    "DDDDDDDDDDDDDDDD", //
    "DDDDD000000DDDDD", //
    "D33330777703333D", //
    "D30000000000003D", //
    "D3033333333333DD", //
    "D303000000000DDD", //
    "D3030FFFFFFF0DDD", //
    "D3030F00000F0DDD", //
    "D3030FFFFFFF0DDD", //
    "D3030F00000F0DDD", //
    "D3030FFFFFFF0DDD", //
    "D3030F00000F0DDD", //
    "D3030FFFFFFF0DDD", //
    "D333000000000DDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
};

// A red cross, on the transparent magenta.
constexpr Picture16 kDeletePicture = {
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDD99DDDDDD99DDD", //
    "DDD999DDDD999DDD", //
    "DDDD999DD999DDDD", //
    "DDDDD999999DDDDD", //
    "DDDDDD9999DDDDDD", //
    "DDDDDD9999DDDDDD", //
    "DDDDD999999DDDDD", //
    "DDDD999DD999DDDD", //
    "DDD999DDDD999DDD", //
    "DDD99DDDDDD99DDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
};

// A dotted black frame around a blue text block, on the transparent magenta.
constexpr Picture16 kSelectAllPicture = {
    "DDDDDDDDDDDDDDDD", //
    "D0D0D0D0D0D0D0DD", //
    "DDDDDDDDDDDDDD0D", //
    "D0DCCCCCCCCCCDDD", //
    "DDDCCCCCCCCCCD0D", //
    "D0DDDDDDDDDDDDDD", //
    "DDDCCCCCCCCDDD0D", //
    "D0DCCCCCCCCDDDDD", //
    "DDDDDDDDDDDDDD0D", //
    "D0DCCCCCCCCCCDDD", //
    "DDDCCCCCCCCCCD0D", //
    "D0DDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDD0D", //
    "D0D0D0D0D0D0D0DD", //
    "DDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDD", //
};

// The palette's a single-line edit: a sunken white field holding "ab" and the caret, on the transparent
// magenta.
constexpr Picture kEditPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DD8888888888888888888888", //
    "DD8000000000000000000007", //
    "DD80FFFFFFFFFFFFFFFFFFF7", //
    "DD80FFFFFFF0FFFFFF0FFFF7", //
    "DD80FF000FF0FFFFFF0FFFF7", //
    "DD80FFFFF0F000FFFF0FFFF7", //
    "DD80FF0000F0FF0FFF0FFFF7", //
    "DD80F0FFF0F0FF0FFF0FFFF7", //
    "DD80FF0000F000FFFF0FFFF7", //
    "DD80FFFFFFFFFFFFFFFFFFF7", //
    "DD87777777777777777777F7", //
    "DDFFFFFFFFFFFFFFFFFFFFFF", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The palette's a memo: a sunken white field with lines of text and a vertical scroll bar, on the transparent
// magenta.
constexpr Picture kMemoPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "D8888888888888888888888D", //
    "D8000000000000000000007D", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80F0000000000FFF78887FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80F00000000000FF78887FD", //
    "D80FFFFFFFFFFFFFF78887FD", //
    "D80F0000000FFFFFF78887FD", //
    "D80FFFFFFFFFFFFFF78887FD", //
    "D80F000000000000F77777FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80F00000000FFFFF77777FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80F0000000000FFF77777FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80F000000FFFFFFF77777FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D80FFFFFFFFFFFFFF77777FD", //
    "D877777777777777777777FD", //
    "DFFFFFFFFFFFFFFFFFFFFFFD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The rich edit: the memo's page with a bold B, red and black lines of text and an
// underlined blue link, on the transparent magenta.
constexpr Picture kRichEditPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "D8888888888888888888888D", //
    "D8000000000000000000007D", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D80F000000FFFFFFFFFFFFFD", //
    "D80F00FF00FFFFFFFFFFFFFD", //
    "D80F000000FF9999999FFFFD", //
    "D80F00FF00FFFFFFFFFFFFFD", //
    "D80F000000FF0000000FFFFD", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D80F0000000000000FFFFFFD", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D80FCCCCCCCCCCFFFFFFFFFD", //
    "D80FCCCCCCCCCCFFFFFFFFFD", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D80F99999999FFFFFFFFFFFD", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D80F000000000000FFFFFFFD", //
    "D80FFFFFFFFFFFFFFFFFFFFD", //
    "D877777777777777777777FD", //
    "DFFFFFFFFFFFFFFFFFFFFFFD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The combo box: a white field with a line of text and a grey drop button above an
// open list whose second row is chosen, on the transparent magenta.
constexpr Picture kComboBoxPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DD8888888888888888888FDD", //
    "DD8FFFFFFFFFFFFF77777FDD", //
    "DD8F000000000FFF77777FDD", //
    "DD8FFFFFFFFFFFFF70007FDD", //
    "DD8F0000000FFFFF77077FDD", //
    "DD8FFFFFFFFFFFFF77777FDD", //
    "DD8FFFFFFFFFFFFF77777FDD", //
    "DDFFFFFFFFFFFFFFFFFFFFDD", //
    "DD8FFFFFFFFFFFFFFFFFF0DD", //
    "DD8CCCCCCCCCCCCCCCCCC0DD", //
    "DD8CFFFFFFFCCCCCCCCCC0DD", //
    "DD8FFFFFFFFFFFFFFFFFF0DD", //
    "DD8F0000000FFFFFFFFFF0DD", //
    "DD8FFFFFFFFFFFFFFFFFF0DD", //
    "DD0000000000000000000DDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The static text: the letters "Abc" on a light grey label, on the transparent
// magenta.
constexpr Picture kStaticTextPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DD77777777777777777777DD", //
    "DD77777777777777777777DD", //
    "DD77700777777777777777DD", //
    "DD77000077777777777777DD", //
    "DD70077007777777777777DD", //
    "DD70077007700007700007DD", //
    "DD70000007777007007777DD", //
    "DD70077007700007007777DD", //
    "DD70077007007007007777DD", //
    "DD70077007700007700007DD", //
    "DD77777777777777777777DD", //
    "DD77777777777777777777DD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

// The caption bar: a blue title bar with white letters and a close button, above a
// grey panel, on the transparent magenta.
constexpr Picture kCaptionBarPicture = {
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDCCCCCCCCCCCCCCCCCCCCDD", //
    "DDC44444444444FFFFFFFCDD", //
    "DDC4FF4F4FF444F0777F7CDD", //
    "DDC4F44F4F4F44F70707FCDD", //
    "DDC4FF4F4F4F44F77077FCDD", //
    "DDC4F44F4F4F44F70707FCDD", //
    "DDC4FF4F4FF444F0777F7CDD", //
    "DDC44444444444F77777FCDD", //
    "DDC44444444444FFFFFFFCDD", //
    "DDCCCCCCCCCCCCCCCCCCCCDD", //
    "DD77777777777777777777DD", //
    "DD77777777777777777777DD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
    "DDDDDDDDDDDDDDDDDDDDDDDD", //
};

constexpr auto kComponentDib = PackedDib16(kComponentPicture);
constexpr auto kWinControlDib = PackedDib16(kWinControlPicture);
constexpr auto kGridDib = PackedDib16(kGridPicture);
constexpr auto kOpenFolderDib = PackedDib24(kOpenFolderPicture, StandardColourOf);
constexpr auto kEditDib = PackedDib16(kEditPicture);
constexpr auto kMemoDib = PackedDib16(kMemoPicture);
constexpr auto kRichEditDib = PackedDib16(kRichEditPicture);
constexpr auto kUndoDib = PackedDib16(kUndoPicture);
constexpr auto kCutDib = PackedDib16(kCutPicture);
constexpr auto kCopyDib = PackedDib16(kCopyPicture);
constexpr auto kPasteDib = PackedDib16(kPastePicture);
constexpr auto kDeleteDib = PackedDib16(kDeletePicture);
constexpr auto kSelectAllDib = PackedDib16(kSelectAllPicture);
constexpr auto kComboBoxDib = PackedDib16(kComboBoxPicture);
constexpr auto kStaticTextDib = PackedDib16(kStaticTextPicture);
constexpr auto kCaptionBarDib = PackedDib16(kCaptionBarPicture);

constexpr platform::ResourceData kData[] = {
    {0, platform::RT_BITMAP, kComponentDib.data(), kComponentDib.size(), u"TOVCOMPONENT"},
    {0, platform::RT_BITMAP, kWinControlDib.data(), kWinControlDib.size(), u"TOVWINCONTROL"},
    {0, platform::RT_BITMAP, kGridDib.data(), kGridDib.size(), u"TOVGRID"},
    {0, platform::RT_BITMAP, kOpenFolderDib.data(), kOpenFolderDib.size(), u"TOVOPENFOLDERDIALOG"},
    {0, platform::RT_BITMAP, kEditDib.data(), kEditDib.size(), u"TOVEDIT"},
    {0, platform::RT_BITMAP, kMemoDib.data(), kMemoDib.size(), u"TOVMEMO"},
    {0, platform::RT_BITMAP, kRichEditDib.data(), kRichEditDib.size(), u"TOVRICHEDIT"},
    {0, platform::RT_BITMAP, kComboBoxDib.data(), kComboBoxDib.size(), u"TOVCUSTOMCOMBOBOX"},
    {0, platform::RT_BITMAP, kStaticTextDib.data(), kStaticTextDib.size(), u"TOVSTATICTEXT"},
    {0, platform::RT_BITMAP, kCaptionBarDib.data(), kCaptionBarDib.size(), u"TOVCAPTIONBAR"},
    {Private::IDB_EDIT_DELETE, platform::RT_BITMAP, kDeleteDib.data(), kDeleteDib.size()},
    {Private::IDB_EDIT_SELECT_ALL, platform::RT_BITMAP, kSelectAllDib.data(), kSelectAllDib.size()},
    {Private::IDB_EDIT_UNDO, platform::RT_BITMAP, kUndoDib.data(), kUndoDib.size()},
    {Private::IDB_EDIT_CUT, platform::RT_BITMAP, kCutDib.data(), kCutDib.size()},
    {Private::IDB_EDIT_COPY, platform::RT_BITMAP, kCopyDib.data(), kCopyDib.size()},
    {Private::IDB_EDIT_PASTE, platform::RT_BITMAP, kPasteDib.data(), kPasteDib.size()},
};

const platform::ResourceRegistration kResources(nullptr, 0, kData, std::size(kData),
                                                platform::kLangIdEnglish);

// German first, English second. 1038 keeps its English spelling ("occured") as the
// users have always read it.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_PROGRESSBAR_CAPTION, u"Bitte warten...", u"Please wait..."},
    {Private::IDS_MSGBOX_CAPTION_ERROR, u"Fehler", u"Error"},
    {Private::IDS_MSGBOX_CAPTION_ATTENTION, u"Achtung!", u"Attention!"},
    {Private::IDS_INDEX_ERROR_MSG,
     u"Zur Information!\r\nBei der Indizierung sind folgende Fehler aufgetreten.\r\nKlicken Sie auf "
     u"'Schlie\u00DFen', um fortzufahren.",
     u"For your information!\r\nThe following errors occured during indexing.\r\nClick 'Close' button to "
     u"proceed application."},
    {Private::IDS_WANT_TO_BREAK, u"M\u00F6chten Sie den Vorgang abbrechen?",
     u"Would you like to break operation?"},
    {Private::IDS_UNDO, u"R\u00FCckg\u00E4ngig", u"Undo"},
    {Private::IDS_CUT, u"Ausschneiden", u"Cut"},
    {Private::IDS_COPY, u"Kopieren", u"Copy"},
    {Private::IDS_PASTE, u"Einf\u00FCgen", u"Paste"},
    {Private::IDS_DELETE, u"L\u00F6schen", u"Delete"},
    {Private::IDS_SELECT_ALL, u"Alles markieren", u"Select all"},
    {Private::IDS_EXCEPTION_FMT, u"Ausnahme ", u"Exception "},
    // 1001 to 1003 keep the error library's English layout in both languages: the
    // error box searches the message for them.
    {Private::IDS_ASSERTION_FMT, u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d",
     u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d"},
    {Private::IDS_ASSERTION_SIGNATURE_1, u"ASSERTION FAILED:\r\n\r\n", u"ASSERTION FAILED:\r\n\r\n"},
    {Private::IDS_ASSERTION_SIGNATURE_2, u"\r\n\r\nFILE=", u"\r\n\r\nFILE="},
    {Private::IDS_MEMORY_ACCESS_VIOLATION, u"Speicherzugriffsverletzung", u"Memory access violation"},
    {Private::IDS_UNKNOWN_ASSERTION, u"Unbekannte Assertion (keine weiteren Informationen verf\u00FCgbar)",
     u"Unknown assertion (no further information available)"},
    {Private::IDS_UNKNOWN_EXCEPTION, u"Ausnahme aufgetreten (keine weiteren Informationen verf\u00FCgbar).",
     u"Exception occurred (no further information available)."},
    {Private::IDS_DONT_SHOW_CAPTION, u"Diese Meldung nicht mehr anzeigen", u"Don't show this message again"},
    {Private::IDS_MSGBOX_CAPTION_WARNING, u"Warnung", u"Warning"},
    {Private::IDS_MSGBOX_CAPTION_INFORMATION, u"Information", u"Information"},
    {Private::IDS_MSGBOX_CAPTION_CONFIRMATION, u"Best\u00E4tigung", u"Confirmation"},
    {Private::IDS_BUTTON_OK, u"OK", u"OK"},
    {Private::IDS_BUTTON_CANCEL, u"Abbrechen", u"Cancel"},
    {Private::IDS_BUTTON_ABORT, u"&Abbrechen", u"&Abort"},
    {Private::IDS_BUTTON_RETRY, u"&Wiederholen", u"&Retry"},
    {Private::IDS_BUTTON_IGNORE, u"&Ignorieren", u"&Ignore"},
    {Private::IDS_BUTTON_YES, u"&Ja", u"&Yes"},
    {Private::IDS_BUTTON_NO, u"&Nein", u"&No"},
};

const platform::ResourceRegistration kStringResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> Private::LoadLibraryString(unsigned id)
{
    return Textura::_LoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id);
}

} // namespace orvBasePkg
