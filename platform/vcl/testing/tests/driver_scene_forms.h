// The driver's scene as a form (driver_scene.h), shown.
#pragma once

#include <platform/vcl/forms.h>

namespace VclDriverScene {

Vcl::TOwnedPtr<Vcl::TForm> Make();

} // namespace VclDriverScene
