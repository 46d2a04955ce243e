#include "ovvclx_formplacementhelpers.h"

#include "helpers/ovvclx_formplacement.h"

#include <Faulter_Errors.h>

#include <platform/vcl/forms.h>

#include <algorithm>

namespace orvBasePkg {

platform::POINT Private::BoundedFormPosition(const platform::RECT& work, const platform::RECT& area,
                                             platform::POINT origin, const platform::RECT& form)
{
    // The lower bounds never go below 0, even when the work area starts further in.
    const int minLeft = std::max(origin.x, 0);
    const int maxRight = std::min(work.right, origin.x + (area.right - area.left));
    const int minTop = std::max(origin.y, 0);
    const int maxBottom = std::min(work.bottom, origin.y + (area.bottom - area.top));
    const int width = form.right - form.left;
    const int height = form.bottom - form.top;
    platform::POINT corner{form.left, form.top};
    if (corner.x < minLeft)
        corner.x = minLeft;
    else if (corner.x + width > maxRight)
        corner.x = maxRight - width;
    if (corner.y < minTop)
        corner.y = minTop;
    else if (corner.y + height > maxBottom)
        corner.y = maxBottom - height;
    return corner;
}

void FormPlacementHelpers::PositionForm(Vcl::TForm* parent, Vcl::TForm* form)
{
    if (form == nullptr)
        Faulter::ThrowAssertException("pForm != NULL", "ovvclx_formplacementhelpers", __LINE__);
    platform::RECT work{};
    platform::SystemParametersInfoW(platform::SPI_GETWORKAREA, 0, &work, 0);
    platform::RECT area = work;
    platform::POINT origin{0, 0};
    if (parent) {
        area = parent->ClientRect();
        origin = parent->ClientOrigin();
    }
    const platform::RECT bounds = form->BoundsRect();
    const platform::POINT corner = Private::BoundedFormPosition(work, area, origin, bounds);
    form->SetBounds(corner.x, corner.y, form->Width(), form->Height());
}

} // namespace orvBasePkg
