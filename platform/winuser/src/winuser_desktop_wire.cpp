#include "winuser_desktop_wire.h"

#include <algorithm>

namespace platform::winuser::desktop {
namespace {

class Writer
{
public:
    template <typename T>
    void Int(T value)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes_.push_back(char(std::uint64_t(value) >> (8 * i)));
    }
    void Text(const std::u16string& text)
    {
        Int(std::uint32_t(text.size()));
        for (char16_t c : text)
            Int(std::uint16_t(c));
    }
    std::string Frame() const
    {
        std::string frame;
        const std::uint32_t size = std::uint32_t(bytes_.size());
        for (int i = 0; i < 4; ++i)
            frame.push_back(char(size >> (8 * i)));
        return frame + bytes_;
    }

private:
    std::string bytes_;
};

class Reader
{
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    template <typename T>
    bool Int(T& value)
    {
        if (bytes_.size() - at_ < sizeof(T))
            return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= std::uint64_t(std::uint8_t(bytes_[at_ + i])) << (8 * i);
        at_ += sizeof(T);
        value = T(v);
        return true;
    }
    bool Text(std::u16string& text)
    {
        std::uint32_t n = 0;
        if (!Int(n) || n > kMaxText || (bytes_.size() - at_) / 2 < n)
            return false;
        text.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint16_t c = 0;
            Int(c);
            text[i] = char16_t(c);
        }
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

} // namespace

std::string EncodeRequest(const Request& r)
{
    Writer w;
    w.Int(std::uint8_t(r.op));
    w.Int(r.hwnd);
    w.Int(r.message);
    w.Int(r.wParam);
    w.Int(r.lParam);
    w.Int(r.flags);
    w.Int(r.timeout);
    for (std::int32_t a : r.args)
        w.Int(a);
    w.Text(r.text.size() > kMaxText ? r.text.substr(0, kMaxText) : r.text);
    return w.Frame();
}

std::string EncodeReply(const Reply& r)
{
    Writer w;
    w.Int(std::uint8_t(r.ok ? 1 : 0));
    w.Int(r.error);
    w.Int(r.result);
    const std::size_t n = std::min(r.handles.size(), kMaxHandles);
    w.Int(std::uint32_t(n));
    for (std::size_t i = 0; i < n; ++i)
        w.Int(r.handles[i]);
    w.Text(r.text.size() > kMaxText ? r.text.substr(0, kMaxText) : r.text);
    return w.Frame();
}

std::optional<Request> DecodeRequest(const std::string& body)
{
    if (body.size() > kMaxFrame)
        return std::nullopt;
    Reader in(body);
    Request r;
    std::uint8_t op = 0;
    if (!in.Int(op) || op < std::uint8_t(Op::List) || op > std::uint8_t(Op::Foreground))
        return std::nullopt;
    r.op = Op(op);
    if (!in.Int(r.hwnd) || !in.Int(r.message) || !in.Int(r.wParam) || !in.Int(r.lParam) || !in.Int(r.flags) ||
        !in.Int(r.timeout))
        return std::nullopt;
    for (std::int32_t& a : r.args) {
        if (!in.Int(a))
            return std::nullopt;
    }
    if (!in.Text(r.text) || !in.AtEnd())
        return std::nullopt;
    return r;
}

std::optional<Reply> DecodeReply(const std::string& body)
{
    if (body.size() > kMaxFrame)
        return std::nullopt;
    Reader in(body);
    Reply r;
    std::uint8_t ok = 0;
    std::uint32_t n = 0;
    if (!in.Int(ok) || ok > 1 || !in.Int(r.error) || !in.Int(r.result) || !in.Int(n) || n > kMaxHandles)
        return std::nullopt;
    r.ok = ok == 1;
    r.handles.resize(n);
    for (std::uint64_t& h : r.handles) {
        if (!in.Int(h))
            return std::nullopt;
    }
    if (!in.Text(r.text) || !in.AtEnd())
        return std::nullopt;
    return r;
}

} // namespace platform::winuser::desktop
