// Reading back what a user would see: texts, properties, bounds, pixels, the cursor,
// and the dump of a form that ends every failure text.
#include "vcl_testing_internal.h"

#include <kelmar/testing/WindowPixels.h>
#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/typinfo.h>
#include <platform/vcl/vcl_filer.h>
#include <platform/winuser.h>

#include <algorithm>
#include <cstdio>

namespace Vcl::Testing {

using namespace Private;

namespace {

// Right and bottom are turned into a size: a rectangle from (10, 10) to (50, 40) reads "(10, 10,
// 40 x 30)".
std::string Bounds(const TRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + ")";
}

// A published property's value as the form files write it.
std::string ValueText(TObject* object, const TPropInfo* prop)
{
    // The kind in the type info decides which typed getter may read the property, so a new kind
    // needs its own case unless its ordinal value is a fitting text.
    const TTypeInfo* type = prop->PropType;
    switch (type->Kind) {
    case tkInteger: {
        // The cast makes the value a signed 32-bit one for the converter and the number alike, so
        // 0xFFFFFFFF reads -1. The number is the fallback when the type has no converter or the
        // converter does not know the value.
        const auto value = std::int32_t(GetOrdProp(object, prop));
        AnsiString ident;
        if (TIntToIdent toIdent = FindIntToIdent(type); toIdent && toIdent(value, ident))
            return Str(ident);
        return std::to_string(value);
    }
    case tkInt64:
        return std::to_string(GetInt64Prop(object, prop));
    case tkEnumeration:
        return Str(GetEnumProp(object, prop));
    case tkSet:
        return Str(GetSetProp(object, prop, true));
    case tkLString:
        return Str(GetStrProp(object, prop));
    // Wide text leaves as UTF-8, while the narrow string cases pass on the bytes of the AnsiString
    // unchanged. A null c_str() becomes an empty text, since a std::u16string must not be built
    // from null.
    case tkWString:
        return Utf8(std::u16string(GetWideStrProp(object, prop).c_str() ? GetWideStrProp(object, prop).c_str()
                                                                        : u""));
    // %g keeps six significant digits: 0.5 reads "0.5", but 1234567 reads "1.23457e+06".
    case tkFloat: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", GetFloatProp(object, prop));
        return text;
    }
    // A referenced component is given by its name, which may be empty, any other object by its
    // class, and a null reference as "nil".
    case tkClass: {
        TObject* value = GetObjectProp(object, prop);
        auto* component = dynamic_cast<TComponent*>(value);
        return component ? Str(component->Name()) : value ? ClassNameOf(value) : "nil";
    }
    // Only whether a handler is set can be read here, not which one.
    case tkMethod: {
        const TMethod method = GetMethodProp(object, prop);
        return method.Code ? "(assigned)" : "nil";
    }
    default:
        return std::to_string(GetOrdProp(object, prop));
    }
}

} // namespace

// Tries the sources in a fixed order: a published Text, a published Caption, the window's text,
// then the text of a control without a window. The first published property found decides, even
// when it is empty. A component with none of these gives an empty string.
std::u16string FormDriver::TextOfW(const std::string& path)
{
    TComponent& found = Find(path);
    for (const char* name : {"Text", "Caption"})
        if (const TPropInfo* prop = GetPropInfo(&found, name)) {
            if (prop->PropType->Kind == tkWString) {
                const WideString w = GetWideStrProp(&found, prop);
                return w.c_str() ? std::u16string(w.c_str(), std::size_t(w.Length())) : std::u16string();
            }
            // A narrow property is widened by the WideString constructor, so callers get UTF-16
            // either way.
            const WideString w(GetStrProp(&found, prop));
            return w.c_str() ? std::u16string(w.c_str(), std::size_t(w.Length())) : std::u16string();
        }
    if (auto* control = dynamic_cast<TWinControl*>(&found)) {
        const platform::HWND hwnd = control->Handle();
        // The length excludes the terminator but GetWindowTextW needs room for it: "Hello" takes a
        // buffer of 6, and the resize to the returned count of 5 drops the terminator again.
        std::u16string text(std::size_t(platform::GetWindowTextLengthW(hwnd)) + 1, u'\0');
        text.resize(std::size_t(platform::GetWindowTextW(hwnd, text.data(), int(text.size()))));
        return text;
    }
    if (auto* control = dynamic_cast<TControl*>(&found)) {
        const WideString w(control->Text());
        return w.c_str() ? std::u16string(w.c_str(), std::size_t(w.Length())) : std::u16string();
    }
    return {};
}

// Narrows the result of TextOfW through AnsiString, so the bytes are in that string's encoding and
// not necessarily UTF-8. Compare text outside it through TextOfW.
std::string FormDriver::TextOf(const std::string& path)
{
    const std::u16string wide = TextOfW(path);
    return Str(AnsiString(WideString(wide.c_str(), int(wide.size()))));
}

std::string FormDriver::PropertyOf(const std::string& path, const std::string& name)
{
    TComponent& found = Find(path);
    // When Find hands back the placeholder there is no real component to ask, so the empty value
    // is returned without a second failure about a missing property.
    if (&found == placeholder_.get())
        return {};
    const TPropInfo* prop = GetPropInfo(&found, name.c_str());
    if (!prop) {
        Fail_(path + " (class " + ClassNameOf(&found) + ") publishes no property " + name);
        return {};
    }
    return ValueText(&found, prop);
}

// A component that is no control gives false too, so false alone does not prove a disabled
// control. Visible and Showing treat such components the same way.
bool FormDriver::Enabled(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    return control && control->Enabled();
}

bool FormDriver::Visible(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    return control && control->Visible();
}

// Visible reads the control's own flag; Showing also depends on its parents, so a visible button
// on a hidden panel is not showing.
bool FormDriver::Showing(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    return control && control->Showing();
}

// The rectangle is in the parent's coordinates; ScreenRectOf gives screen ones. A component that
// is no control yields all zeros.
TRect FormDriver::BoundsOf(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    return control ? control->BoundsRect() : TRect{};
}

TRect FormDriver::ScreenRectOf(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    if (!control)
        return {};
    // A windowed control is measured by its real window, frame included. A graphic control has no
    // window, so its origin is mapped to the screen and its size added: an origin at (140, 90)
    // with 50 x 20 gives right 190 and bottom 110.
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        platform::RECT r;
        platform::GetWindowRect(windowed->Handle(), &r);
        return Rect(r.left, r.top, r.right, r.bottom);
    }
    const TPoint at = control->ClientToScreen(Point(0, 0));
    return Rect(at.x, at.y, at.x + control->Width(), at.y + control->Height());
}

// Pending messages are run first, so that outstanding paints are in the pixels read.
std::vector<std::uint32_t> FormDriver::PixelsOf(const std::string& path)
{
    auto* control = dynamic_cast<TControl*>(&Find(path));
    if (!control)
        return {};
    RunUntilIdle();
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        return KelmarTest::WindowPixels(windowed->Handle());
    // A graphic control's own rectangle, cut from its parent's client area.
    const std::vector<std::uint32_t> parent = KelmarTest::WindowPixels(control->Parent()->Handle());
    // The parent's pixels are indexed as rows of its client width, and the loops are clipped to
    // its client area. With a client width of 100, a control from x 90 to 110 contributes only
    // columns 90 to 99.
    const int pw = control->Parent()->ClientWidth(), ph = control->Parent()->ClientHeight();
    const TRect r = control->BoundsRect();
    std::vector<std::uint32_t> out;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, ph); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, pw); ++x)
            out.push_back(parent[std::size_t(y) * std::size_t(pw) + std::size_t(x)]);
    return out;
}

std::uint32_t FormDriver::PixelOf(const std::string& path, int x, int y)
{
    const std::vector<std::uint32_t> pixels = PixelsOf(path);
    auto* control = dynamic_cast<TControl*>(&Find(path));
    const int w =
        control ? (dynamic_cast<TWinControl*>(control) ? control->ClientWidth() : control->Width()) : 0;
    const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
    // The test on x is needed besides the one on the index: at width 40, (40, 0) would otherwise
    // read index 40, which is the pixel (0, 1). Negative coordinates wrap in the unsigned
    // arithmetic above and are refused here before the index is used.
    if (x < 0 || y < 0 || x >= w || at >= pixels.size()) {
        Fail_("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside " + path);
        return 0;
    }
    return pixels[at];
}

platform::HCURSOR FormDriver::CursorAt(const std::string& path, std::optional<TPoint> point)
{
    // The pointer has to be moved first, as GetCursor reports the current cursor and knows nothing
    // of the path.
    MoveTo(path, point);
    return platform::GetCursor();
}

std::string FormDriver::DumpForm(TCustomForm* form)
{
    std::string out;
    // A std::function, because the lambda calls itself for each windowed child; every level
    // indents by two more spaces.
    std::function<void(TWinControl*, const std::string&)> walk = [&](TWinControl* parent,
                                                                     const std::string& indent) {
        // Top of the z-order first.
        for (int i = parent->ControlCount() - 1; i >= 0; --i) {
            TControl* c = parent->Controls(i);
            std::string text = Str(c->Text());
            // "hidden" comes from the control's own Visible flag, so children of a hidden parent
            // are not marked themselves.
            out += indent + PathOf_(c) + ": " + ClassNameOf(c) + " " + Bounds(c->BoundsRect()) +
                   (c->Visible() ? "" : " hidden") + (c->Enabled() ? "" : " disabled");
            if (auto* w = dynamic_cast<TWinControl*>(c))
                out += " tab " + std::to_string(w->TabOrder());
            out += " '" + text + "'\n";
            if (auto* w = dynamic_cast<TWinControl*>(c))
                walk(w, indent + "  ");
        }
    };
    out += Described(form) + " " + Bounds(form->BoundsRect()) + " '" + Str(form->Text()) + "'\n";
    walk(form, "  ");
    // The components that are no controls (menus, timers, dialogs), in creation order.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (TComponent* c = form->Components(i); !dynamic_cast<TControl*>(c))
            out += "  " + PathOf_(c) + ": " + ClassNameOf(c) + "\n";
    return out;
}

} // namespace Vcl::Testing
