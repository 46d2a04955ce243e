// The rich-text kit's failures.
#pragma once

#include "platform/vcl/sysutils.h"

namespace RichView {

class ERichViewError : public Vcl::Exception
{
public:
    using Vcl::Exception::Exception;
};

} // namespace RichView
