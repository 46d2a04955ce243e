// Icons: an icon handle of the GDI stand-in, made from the first image of an icon file
// or given through Handle, and the icon file kept byte for byte for writing back.
//
// Ownership. An icon made from a file is the TIcon's and destroyed with it. One given
// through SetHandle is taken over as DestroyIcon would treat it: a shared icon (the
// system's, from LoadCursorW(nullptr, ...) or LoadIconW(nullptr, ...)) is drawn but
// never destroyed, as DestroyIcon of a shared icon does nothing.
#pragma once

#include "platform/vcl/vcl_picture.h"

#include <platform/gdi.h>

#include <cstdint>
#include <vector>

namespace Vcl {

class TIcon : public TGraphic
{
public:
    TIcon();
    ~TIcon() override;

    static TClass ClassInfo();
    TClass ClassType() const override;
    const TGraphicClass& GraphicClassType() const override;

    // A copy of another icon (its file, or a copy of its handle); null empties it.
    void Assign(TPersistent* source) override;

    // Null for an empty icon; an icon read from a file makes its handle again after
    // ReleaseHandle.
    platform::HICON Handle();
    // Takes the icon (see above); its size from its bitmaps. The file kept is dropped.
    void SetHandle(platform::HICON value);
    // Hands the handle to the caller; an icon read from a file can make another.
    platform::HICON ReleaseHandle();
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }

    int Width() override { return m_width; }
    // EInvalidGraphicOperation "Cannot change the size of an icon".
    void SetWidth(int value) override;
    int Height() override { return m_height; }
    void SetHeight(int value) override;
    bool Empty() override { return !m_handle && m_file.empty(); }
    bool Transparent() override { return true; }

    // The icon file form: a directory and its images, of which the first is drawn (a
    // DIB of 1, 4, 8, 16, 24 or 32 bits per pixel with its mask; a 32-bit image's
    // fourth bytes are dropped). A bad file raises EInvalidGraphic "Icon image is not
    // valid" and leaves the icon as it was; nothing at all makes it empty.
    void LoadFromStream(TStream* stream) override;
    // The file read, unchanged; an icon given by handle as a file of one image of 32
    // bits per pixel and its mask; nothing for an empty icon.
    void SaveToStream(TStream* stream) override;

protected:
    // DrawIconEx scaled into the rectangle, its mask with the destination.
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    void Release_();
    std::vector<std::uint8_t> WriteFile_();

    platform::HICON m_handle = nullptr;
    std::vector<std::uint8_t> m_file; // the file read, empty for an icon given by handle
    int m_width = 0;
    int m_height = 0;
};

} // namespace Vcl
