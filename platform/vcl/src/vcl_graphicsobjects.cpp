#include "platform/vcl/vcl_graphicsobjects.h"

#include "platform/vcl/vcl_bitmap.h"
#include "vcl_graphics.h"

#include <platform/codepage.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace Vcl {

namespace Private {

// What makes a handle: fonts, pens and brushes of equal descriptions share one. The
// unused fields of each kind stay 0, so that the whole record compares.
struct GraphicsDescription
{
    enum class Kind : std::uint8_t
    {
        Font,
        Pen,
        Brush
    } kind = Kind::Font;
    // A pen's and a brush's.
    TColor color = 0;
    int width = 0;
    TPenStyle penStyle = psSolid;
    TBrushStyle brushStyle = bsSolid;
    const TBitmap* bitmap = nullptr; // a brush's pattern: unique to its brush
    // A font's; the name last, so that descriptions that differ elsewhere compare
    // without it.
    int height = 0;
    TFontPitch pitch = fpDefault;
    std::uint32_t style = 0;
    TFontCharset charset = 0;
    std::array<char, platform::LF_FACESIZE> name{}; // 1252 bytes, 0-filled

    friend bool operator==(const GraphicsDescription&, const GraphicsDescription&) = default;
};

namespace {

// Each kind mixes the fields it uses (the others stay 0), packed into words; a font's
// face name a byte at a time up to its end.
std::size_t HashOf(const GraphicsDescription& d) noexcept
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(std::uint64_t(std::uint32_t(d.color)) << 32 | std::uint64_t(d.kind) << 16 |
        std::uint64_t(d.brushStyle) << 8 | std::uint64_t(d.penStyle));
    switch (d.kind) {
    case GraphicsDescription::Kind::Brush:
        mix(reinterpret_cast<std::uintptr_t>(d.bitmap));
        break;
    case GraphicsDescription::Kind::Pen:
        mix(std::uint32_t(d.width));
        break;
    case GraphicsDescription::Kind::Font:
        mix(std::uint64_t(std::uint32_t(d.height)) << 32 | std::uint64_t(d.style) << 16 |
            std::uint64_t(d.pitch) << 8 | d.charset);
        for (char c : d.name) {
            if (!c)
                break;
            mix(std::uint8_t(c));
        }
        break;
    }
    return std::size_t(h ^ h >> 29);
}

} // namespace

// One description's resource. The table links it into its bucket and it stays where
// it is made until the last holder lets go, so holders keep a pointer to it.
struct GraphicsResource
{
    GraphicsDescription data;
    std::size_t hash = 0;
    GraphicsResource* next = nullptr;                // in its bucket; guarded by the table's lock
    int refs = 0;                                    // guarded by the table's lock
    std::atomic<platform::HGDIOBJ> handle = nullptr; // made once, outside the lock
};

namespace {

// The table's lock. Its sections are a few dozen instructions long and almost never
// contended, so taking and giving it back is one atomic operation each (std::mutex
// adds two calls into the C library per change of a colour); a thread that finds it
// taken sleeps on the word until the holder wakes it.
class TableLock
{
public:
    void lock() noexcept
    {
        int free = kFree;
        if (m_state.compare_exchange_strong(free, kTaken, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            return;
        // From here on the lock is marked as waited for, so that its holder wakes a
        // sleeper when it gives it back.
        while (m_state.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
            m_state.wait(kWaitedFor, std::memory_order_relaxed);
    }

    void unlock() noexcept
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaitedFor)
            m_state.notify_one();
    }

private:
    static constexpr int kFree = 0, kTaken = 1, kWaitedFor = 2;
    std::atomic<int> m_state{kFree};
};

// The shared resources of all fonts, pens and brushes: a chained hash table whose
// entries carry their description and hash, so that a resource nothing else shares
// takes a new description over by moving from one bucket to another, with one search
// and no allocation. A handle whose last holder let go while a device context still
// selects it is deleted by a later release, once nothing selects it.
class ResourceTable
{
public:
    struct Swap
    {
        GraphicsResource* acquired;
        GraphicsResource* released; // to release once the change is heard
        platform::HGDIOBJ handle;   // to delete then
    };

    // The resource of the description in place of `held` (null at first). A resource
    // nothing else shares takes the new description over in its place (its handle
    // goes), so that a change of a brush's colour costs no allocation.
    Swap Replace(GraphicsResource* held, const GraphicsDescription& d)
    {
        const std::size_t hash = HashOf(d);
        std::unique_ptr<GraphicsResource> made;
        const std::lock_guard<TableLock> hold(m_lock);
        GraphicsResource* found = Find(d, hash);
        if (!found && held && held->refs == 1) {
            // Its one holder is the caller, so no other thread reads its handle.
            Unlink(held);
            held->data = d;
            held->hash = hash;
            Link(held);
            platform::HGDIOBJ handle = held->handle.load(std::memory_order_relaxed);
            held->handle.store(nullptr, std::memory_order_relaxed);
            return {held, nullptr, handle};
        }
        if (!found) {
            made = std::make_unique<GraphicsResource>();
            made->data = d;
            made->hash = hash;
            if (m_count + 1 > m_buckets.size())
                Grow();
            found = made.release();
            Link(found);
            ++m_count;
        }
        ++found->refs;
        return {found, held, nullptr};
    }

    void Release(GraphicsResource* r)
    {
        std::unique_ptr<GraphicsResource> gone; // freed once the lock is let go
        const std::lock_guard<TableLock> hold(m_lock);
        if (--r->refs > 0)
            return;
        Unlink(r);
        --m_count;
        DeleteLocked(r->handle.load());
        gone.reset(r);
    }

    // Deletes the handle (null: none), and what waits that can go now.
    void Delete(platform::HGDIOBJ handle)
    {
        if (m_waiting.load(std::memory_order_relaxed) == 0 && (!handle || Deleted(handle)))
            return;
        const std::lock_guard<TableLock> hold(m_lock);
        DeleteLocked(handle);
    }

    // The resource's handle, made by the first holder that asks. Holders of one
    // resource on two threads may both make one: the first stored wins, the other goes.
    platform::HGDIOBJ Handle(GraphicsResource* r, platform::HGDIOBJ (*create)(const GraphicsDescription&))
    {
        if (platform::HGDIOBJ handle = r->handle.load(std::memory_order_acquire))
            return handle;
        platform::HGDIOBJ made = GdiCheck(create(r->data)), expected = nullptr;
        if (r->handle.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
            return made;
        platform::DeleteObject(made);
        return expected;
    }

    static bool HasHandle(const GraphicsResource* r) { return r->handle.load() != nullptr; }

private:
    // Deleted, or no longer a handle at all: either way nothing to keep.
    static bool Deleted(platform::HGDIOBJ h)
    {
        return platform::DeleteObject(h) || !platform::GetObjectType(h);
    }

    // Deletes what waits and can go now, then the handle (or lets it wait).
    void DeleteLocked(platform::HGDIOBJ handle)
    {
        if (!m_pending.empty())
            std::erase_if(m_pending, [](platform::HGDIOBJ h) { return Deleted(h); });
        if (handle && !Deleted(handle))
            m_pending.push_back(handle);
        m_waiting.store(m_pending.size(), std::memory_order_relaxed);
    }

    // The bucket of a hash: its high bits after a multiplication, which spreads the
    // descriptions that differ in one field alone over the buckets.
    GraphicsResource*& BucketOf(std::size_t hash)
    {
        return m_buckets[std::size_t(std::uint64_t(hash) * 0x9E3779B97F4A7C15ull >> m_shift)];
    }

    GraphicsResource* Find(const GraphicsDescription& d, std::size_t hash)
    {
        if (m_buckets.empty())
            return nullptr;
        for (GraphicsResource* r = BucketOf(hash); r; r = r->next)
            if (r->hash == hash && r->data == d)
                return r;
        return nullptr;
    }

    void Link(GraphicsResource* r)
    {
        GraphicsResource*& head = BucketOf(r->hash);
        r->next = head;
        head = r;
    }

    void Unlink(GraphicsResource* r)
    {
        GraphicsResource** at = &BucketOf(r->hash);
        while (*at != r)
            at = &(*at)->next;
        *at = r->next;
    }

    // Twice the buckets (at least 64), every resource linked again: at most one a
    // bucket on average.
    // The new buckets are made before the old ones are given up, so that a failed
    // allocation leaves the table as it was.
    void Grow()
    {
        std::vector<GraphicsResource*> old(std::max<std::size_t>(64, 2 * m_buckets.size()), nullptr);
        old.swap(m_buckets);
        m_shift = 64 - std::countr_zero(m_buckets.size());
        for (GraphicsResource* r : old)
            while (r)
                Link(std::exchange(r, r->next));
    }

    TableLock m_lock;
    std::vector<GraphicsResource*> m_buckets; // a power of two of them, or none
    int m_shift = 64;                         // 64 - log2 of their number
    std::size_t m_count = 0;
    std::vector<platform::HGDIOBJ> m_pending;
    std::atomic<std::size_t> m_waiting{0}; // m_pending's size
};

// The table, made before any code runs and never destroyed: objects of static lifetime
// use it until the program ends. Reaching it costs no guard of a local static.
union TableStorage
{
    constexpr TableStorage() : table() {}
    ~TableStorage() {}
    ResourceTable table;
};
constinit TableStorage g_resources;

ResourceTable& Resources()
{
    return g_resources.table;
}

} // namespace
} // namespace Private

using Private::GraphicsDescription;

namespace {

constexpr const char* kFontStyleIdentifiers[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr const char* kFontPitchIdentifiers[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr const char* kPenStyleIdentifiers[] = {"psSolid",      "psDash",  "psDot",        "psDashDot",
                                                "psDashDotDot", "psClear", "psInsideFrame"};
constexpr const char* kPenModeIdentifiers[] = {
    "pmBlack",       "pmWhite",      "pmNop",         "pmNot",        "pmCopy",  "pmNotCopy",
    "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
    "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};
constexpr const char* kBrushStyleIdentifiers[] = {"bsSolid",    "bsClear",     "bsHorizontal",
                                                  "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                                  "bsCross",    "bsDiagCross"};

constexpr int kPenModes[] = {
    platform::R2_BLACK,       platform::R2_WHITE,      platform::R2_NOP,         platform::R2_NOT,
    platform::R2_COPYPEN,     platform::R2_NOTCOPYPEN, platform::R2_MERGEPENNOT, platform::R2_MASKPENNOT,
    platform::R2_MERGENOTPEN, platform::R2_MASKNOTPEN, platform::R2_MERGEPEN,    platform::R2_NOTMERGEPEN,
    platform::R2_MASKPEN,     platform::R2_NOTMASKPEN, platform::R2_XORPEN,      platform::R2_NOTXORPEN};
constexpr int kPenStyles[] = {platform::PS_SOLID,      platform::PS_DASH,       platform::PS_DOT,
                              platform::PS_DASHDOT,    platform::PS_DASHDOTDOT, platform::PS_NULL,
                              platform::PS_INSIDEFRAME};

constexpr TTypeInfo kTFontNameTypeInfo = {tkLString, "TFontName"};

int ScreenPixelsPerInch()
{
    static const int ppi = [] {
        platform::HDC screen = platform::GetDC(nullptr);
        const int value = platform::GetDeviceCaps(screen, platform::LOGPIXELSY);
        platform::ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return ppi;
}

GraphicsDescription DefaultFont()
{
    GraphicsDescription d;
    d.kind = GraphicsDescription::Kind::Font;
    d.height = -platform::MulDiv(8, ScreenPixelsPerInch(), 72);
    d.charset = DEFAULT_CHARSET;
    std::strcpy(d.name.data(), "MS Sans Serif");
    return d;
}

GraphicsDescription DefaultPen()
{
    GraphicsDescription d;
    d.kind = GraphicsDescription::Kind::Pen;
    d.color = clBlack;
    d.width = 1;
    return d;
}

GraphicsDescription DefaultBrush()
{
    GraphicsDescription d;
    d.kind = GraphicsDescription::Kind::Brush;
    d.color = clWhite;
    return d;
}

platform::HGDIOBJ CreateFontHandle(const GraphicsDescription& d)
{
    platform::LOGFONTW log{};
    log.lfHeight = d.height;
    const TFontStyles style = TFontStyles::FromBits(d.style);
    log.lfWeight = style.Contains(fsBold) ? platform::FW_BOLD : platform::FW_NORMAL;
    log.lfItalic = style.Contains(fsItalic);
    log.lfUnderline = style.Contains(fsUnderline);
    log.lfStrikeOut = style.Contains(fsStrikeOut);
    log.lfCharSet = d.charset;
    log.lfPitchAndFamily = d.pitch == fpFixed      ? platform::FIXED_PITCH
                           : d.pitch == fpVariable ? platform::VARIABLE_PITCH
                                                   : platform::DEFAULT_PITCH;
    const std::u16string face = platform::Decode(1252, d.name.data());
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), platform::LF_FACESIZE - 1), log.lfFaceName);
    return platform::CreateFontIndirectW(&log);
}

platform::HGDIOBJ CreatePenHandle(const GraphicsDescription& d)
{
    return platform::CreatePen(kPenStyles[int(d.penStyle)], d.width, platform::COLORREF(ColorToRGB(d.color)));
}

platform::HGDIOBJ CreateBrushHandle(const GraphicsDescription& d)
{
    const auto color = platform::COLORREF(ColorToRGB(d.color));
    if (!d.bitmap && d.brushStyle == bsSolid)
        return platform::CreateSolidBrush(color); // the usual one, without the switch
    platform::LOGBRUSH log{};
    log.lbColor = color;
    if (d.bitmap) {
        log.lbStyle = platform::BS_PATTERN;
        log.lbHatch = reinterpret_cast<ULONG_PTR>(const_cast<TBitmap*>(d.bitmap)->Handle());
    } else if (d.brushStyle == bsClear) {
        log.lbStyle = platform::BS_HOLLOW;
    } else {
        log.lbStyle = platform::BS_HATCHED;
        log.lbHatch = ULONG_PTR(int(d.brushStyle) - int(bsHorizontal)); // HS_HORIZONTAL ...
    }
    return platform::CreateBrushIndirect(&log);
}

} // namespace

const TTypeInfo kTFontStyleTypeInfo = EnumType("TFontStyle", kFontStyleIdentifiers);
const TTypeInfo kTFontStylesTypeInfo = SetType("TFontStyles", kTFontStyleTypeInfo);
const TTypeInfo kTFontPitchTypeInfo = EnumType("TFontPitch", kFontPitchIdentifiers);
const TTypeInfo kTPenStyleTypeInfo = EnumType("TPenStyle", kPenStyleIdentifiers);
const TTypeInfo kTPenModeTypeInfo = EnumType("TPenMode", kPenModeIdentifiers);
const TTypeInfo kTBrushStyleTypeInfo = EnumType("TBrushStyle", kBrushStyleIdentifiers);

int PenModeToROP2(TPenMode mode)
{
    return kPenModes[int(mode)];
}

// ---- TGraphicsObject -------------------------------------------------------------------

TGraphicsObject::~TGraphicsObject()
{
    ReleaseResource_();
}

void TGraphicsObject::ReleaseResource_()
{
    if (Private::GraphicsResource* resource = std::exchange(m_resource, nullptr))
        Private::Resources().Release(resource);
    m_handle = nullptr;
}

TClass TGraphicsObject::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TGraphicsObject", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TGraphicsObject::ClassType() const
{
    return ClassInfo();
}

bool TGraphicsObject::HandleAllocated() const
{
    return m_handle || (m_resource && Private::Resources().HasHandle(m_resource));
}

void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

const GraphicsDescription& TGraphicsObject::Description_() const
{
    return m_resource->data;
}

platform::HGDIOBJ TGraphicsObject::ResourceHandle_(platform::HGDIOBJ (*create)(const GraphicsDescription&))
{
    // A resource's handle, once made, stays until the resource goes.
    if (!m_handle)
        m_handle = Private::Resources().Handle(m_resource, create);
    return m_handle;
}

TGraphicsObject::Released_ TGraphicsObject::SwapResource_(const GraphicsDescription& description)
{
    const Private::ResourceTable::Swap swap = Private::Resources().Replace(m_resource, description);
    m_resource = swap.acquired;
    m_handle = nullptr;
    return {swap.released, swap.handle};
}

TGraphicsObject::ReleaseLater_::~ReleaseLater_()
{
    if (released.resource)
        Private::Resources().Release(released.resource);
    else
        Private::Resources().Delete(released.handle);
}

void TGraphicsObject::ChangeResource_(const GraphicsDescription& description)
{
    if (m_resource && m_resource->data == description)
        return;
    const ReleaseLater_ release{SwapResource_(description)};
    Changed();
}

template <class F>
void TGraphicsObject::ChangeDescription_(F change)
{
    GraphicsDescription d = Description_();
    change(d);
    ChangeResource_(d);
}

// ---- TFont -----------------------------------------------------------------------------

TFont::TFont() : m_pixelsPerInch(ScreenPixelsPerInch())
{
    ChangeResource_(DefaultFont());
}

TClass TFont::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Charset", &kTFontCharsetTypeInfo, Read<&TFont::Charset>, Write<&TFont::SetCharset>, NoDefault},
        {"Color", &kTColorTypeInfo, Read<&TFont::Color>, Write<&TFont::SetColor>, NoDefault},
        {"Height", &kIntegerTypeInfo, Read<&TFont::Height>, Write<&TFont::SetHeight>, NoDefault},
        {"Name", &kTFontNameTypeInfo, Read<&TFont::Name>, Write<&TFont::SetName>},
        {"Pitch", &kTFontPitchTypeInfo, Read<&TFont::Pitch>, Write<&TFont::SetPitch>, Default(fpDefault)},
        {"Size", &kIntegerTypeInfo, Read<&TFont::Size>, Write<&TFont::SetSize>, NoDefault, &StoredFalse},
        {"Style", &kTFontStylesTypeInfo, Read<&TFont::Style>, Write<&TFont::SetStyle>, NoDefault},
    };
    static constexpr TClassInfo kClass = {"TFont",    &TGraphicsObject::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TFont::ClassType() const
{
    return ClassInfo();
}

void TFont::Assign(TPersistent* source)
{
    auto* font = dynamic_cast<TFont*>(source);
    if (!font) {
        TGraphicsObject::Assign(source);
        return;
    }
    GraphicsDescription d = font->Description_();
    if (font->m_pixelsPerInch != m_pixelsPerInch)
        d.height = -platform::MulDiv(font->Size(), m_pixelsPerInch, 72);
    AssignResource_(d, [&] { m_color = font->m_color; });
}

bool TFont::Equals(const TFont& other) const
{
    return Description_() == other.Description_() && m_color == other.m_color;
}

TFontCharset TFont::Charset() const
{
    return Description_().charset;
}

void TFont::SetCharset(TFontCharset value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.charset = value; });
}

void TFont::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    Changed();
}

int TFont::Height() const
{
    return Description_().height;
}

void TFont::SetHeight(int value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.height = value; });
}

AnsiString TFont::Name() const
{
    return AnsiString(Description_().name.data());
}

void TFont::SetName(const AnsiString& value)
{
    if (value.IsEmpty())
        return;
    ChangeDescription_([&](GraphicsDescription& d) {
        d.name.fill(0);
        std::memcpy(d.name.data(), value.c_str(), std::min<std::size_t>(value.Length(), d.name.size() - 1));
    });
}

TFontPitch TFont::Pitch() const
{
    return Description_().pitch;
}

void TFont::SetPitch(TFontPitch value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.pitch = value; });
}

int TFont::Size() const
{
    return -platform::MulDiv(Height(), 72, m_pixelsPerInch);
}

void TFont::SetSize(int value)
{
    SetHeight(-platform::MulDiv(value, m_pixelsPerInch, 72));
}

TFontStyles TFont::Style() const
{
    return TFontStyles::FromBits(Description_().style);
}

void TFont::SetStyle(TFontStyles value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.style = value.Bits(); });
}

platform::HFONT TFont::Handle()
{
    return static_cast<platform::HFONT>(ResourceHandle_(&CreateFontHandle));
}

// ---- TPen ------------------------------------------------------------------------------

TPen::TPen()
{
    ChangeResource_(DefaultPen());
}

TClass TPen::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Color", &kTColorTypeInfo, Read<&TPen::Color>, Write<&TPen::SetColor>, Default(clBlack)},
        {"Mode", &kTPenModeTypeInfo, Read<&TPen::Mode>, Write<&TPen::SetMode>, Default(pmCopy)},
        {"Style", &kTPenStyleTypeInfo, Read<&TPen::Style>, Write<&TPen::SetStyle>, Default(psSolid)},
        {"Width", &kIntegerTypeInfo, Read<&TPen::Width>, Write<&TPen::SetWidth>, Default(1)},
    };
    static constexpr TClassInfo kClass = {"TPen",     &TGraphicsObject::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TPen::ClassType() const
{
    return ClassInfo();
}

void TPen::Assign(TPersistent* source)
{
    auto* pen = dynamic_cast<TPen*>(source);
    if (!pen) {
        TGraphicsObject::Assign(source);
        return;
    }
    AssignResource_(pen->Description_(), [&] { m_mode = pen->m_mode; });
}

TColor TPen::Color() const
{
    return Description_().color;
}

void TPen::SetColor(TColor value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.color = value; });
}

void TPen::SetMode(TPenMode value)
{
    if (value == m_mode)
        return;
    m_mode = value;
    Changed();
}

TPenStyle TPen::Style() const
{
    return Description_().penStyle;
}

void TPen::SetStyle(TPenStyle value)
{
    ChangeDescription_([&](GraphicsDescription& d) { d.penStyle = value; });
}

int TPen::Width() const
{
    return Description_().width;
}

void TPen::SetWidth(int value)
{
    if (value < 0)
        return;
    ChangeDescription_([&](GraphicsDescription& d) { d.width = value; });
}

platform::HPEN TPen::Handle()
{
    return static_cast<platform::HPEN>(ResourceHandle_(&CreatePenHandle));
}

// ---- TBrush ----------------------------------------------------------------------------

TBrush::TBrush()
{
    ChangeResource_(DefaultBrush());
}

TBrush::~TBrush()
{
    // The description names the pattern, which goes with the members.
    ReleaseResource_();
}

TClass TBrush::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Color", &kTColorTypeInfo, Read<&TBrush::Color>, Write<&TBrush::SetColor>, Default(clWhite)},
        {"Style", &kTBrushStyleTypeInfo, Read<&TBrush::Style>, Write<&TBrush::SetStyle>, Default(bsSolid)},
    };
    static constexpr TClassInfo kClass = {"TBrush",   &TGraphicsObject::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TBrush::ClassType() const
{
    return ClassInfo();
}

void TBrush::Assign(TPersistent* source)
{
    auto* brush = dynamic_cast<TBrush*>(source);
    if (!brush) {
        TGraphicsObject::Assign(source);
        return;
    }
    TOwnedPtr<TBitmap> pattern;
    if (brush->m_bitmap) {
        pattern = CreateOwned<TBitmap>();
        pattern->Assign(brush->m_bitmap.get());
    }
    GraphicsDescription d = brush->Description_();
    d.bitmap = pattern.get();
    // The old pattern goes with the old resource, after OnChange.
    TOwnedPtr<TBitmap> old = std::move(m_bitmap);
    AssignResource_(d, [&] { m_bitmap = std::move(pattern); });
}

TColor TBrush::Color() const
{
    return Description_().color;
}

void TBrush::SetColor(TColor value)
{
    ChangeDescription_([&](GraphicsDescription& d) {
        d.color = value;
        if (d.brushStyle == bsClear)
            d.brushStyle = bsSolid;
    });
}

TBrushStyle TBrush::Style() const
{
    return Description_().brushStyle;
}

void TBrush::SetStyle(TBrushStyle value)
{
    ChangeDescription_([&](GraphicsDescription& d) {
        d.brushStyle = value;
        if (value == bsClear)
            d.color = clWhite;
    });
}

void TBrush::SetBitmap(TBitmap* value)
{
    TOwnedPtr<TBitmap> pattern;
    if (value) {
        pattern = CreateOwned<TBitmap>();
        pattern->Assign(value);
    }
    GraphicsDescription d = DefaultBrush();
    d.bitmap = pattern.get();
    TOwnedPtr<TBitmap> old = std::exchange(m_bitmap, std::move(pattern));
    ChangeResource_(d);
}

platform::HBRUSH TBrush::Handle()
{
    return static_cast<platform::HBRUSH>(ResourceHandle_(&CreateBrushHandle));
}

} // namespace Vcl
