// HTML into the kit's documents over libxml2's HTML parser.
//
// The tree is walked once: block elements end the paragraph being built and start
// another, inline elements change the look of the runs inside them, and each run
// maps onto a text style found in the sheet or added. The walk refuses elements
// nested deeper than kMaxHtmlDepth, so its recursion and the work per node stay
// bounded; the parser runs with no network and no external entities, and images are
// never opened (their alt text stands in for them).
#include "platform/richview/rvhtmlimporter.h"

#include "rv_edit_internal.h"
#include "rv_items.h"

#include "platform/codepage.h"
#include "platform/richview/rverror.h"
#include "platform/vcl/vcl_sysutils.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RichView {

using Vcl::TClass;
using Vcl::TClassInfo;
using Vcl::TComponent;
using Vcl::TOperation;

namespace {

struct Refused
{};

struct Look
{
    std::string face; // UTF-8
    int size = 10;
    bool bold = false, italic = false, underline = false, strike = false;
    int vshift = 0;
    std::optional<TColor> colour, back;
};

struct Run
{
    std::u16string text;
    int style = 0;
    bool lineBreak = false;
};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::string Attr(xmlNode* node, const char* name)
{
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

bool HasAttr(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// "#rrggbb", "#rgb" or one of the common names, as a colour (0x00BBGGRR).
std::optional<TColor> ParseColour(std::string_view text)
{
    const std::string s = Lower(Trim(text));
    struct Named
    {
        const char* name;
        unsigned rgb;
    };
    static constexpr Named kNames[] = {{"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},
                                       {"green", 0x008000},  {"blue", 0x0000FF},   {"yellow", 0xFFFF00},
                                       {"gray", 0x808080},   {"grey", 0x808080},   {"silver", 0xC0C0C0},
                                       {"maroon", 0x800000}, {"navy", 0x000080},   {"purple", 0x800080},
                                       {"teal", 0x008080},   {"olive", 0x808000},  {"lime", 0x00FF00},
                                       {"aqua", 0x00FFFF},   {"fuchsia", 0xFF00FF}};
    unsigned rgb = 0;
    bool found = false;
    for (const Named& n : kNames)
        if (s == n.name) {
            rgb = n.rgb;
            found = true;
        }
    if (!found) {
        std::string_view hex = s;
        if (!hex.empty() && hex.front() == '#')
            hex.remove_prefix(1);
        if (hex.size() != 6 && hex.size() != 3)
            return std::nullopt;
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        std::string six(hex);
        if (six.size() == 3)
            six = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        rgb = unsigned(std::strtoul(six.c_str(), nullptr, 16));
    }
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A CSS length in points: "Npt", "Npx" (96 dots per inch) or a bare number of points.
std::optional<int> ParsePoints(std::string_view text)
{
    const std::string s = Lower(Trim(text));
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !(v > 0) || v > 1638)
        return std::nullopt;
    const std::string_view unit = Trim(std::string_view(end));
    double points = v;
    if (unit == "px")
        points = v * 72.0 / 96.0;
    else if (!unit.empty() && unit != "pt")
        return std::nullopt;
    return std::max(1, int(points + 0.5));
}

constexpr int kHtmlSizes[] = {8, 10, 12, 14, 18, 24, 36};
constexpr int kHeadingSizes[] = {24, 18, 14, 12, 10, 8};

class Builder
{
public:
    Builder(TRvHtmlImporter& importer, TCustomRichView& view)
        : m_importer(importer), m_view(view), m_sheet(*view.Style()),
          m_pchars(view.Options().Contains(rvoTagsArePChars))
    {}

    void Walk(xmlNode* root)
    {
        Look look;
        look.face = importer().DefaultFontName.c_str() ? importer().DefaultFontName.c_str() : "";
        look.size = importer().DefaultFontSize;
        for (xmlNode* n = root; n; n = n->next)
            Node(n, look, 1);
        EndParagraph();
    }

private:
    TRvHtmlImporter& importer() { return m_importer; }

    void Node(xmlNode* node, const Look& outer, int depth)
    {
        if (depth > kMaxHtmlDepth)
            throw Refused{};
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            Text(reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""), outer);
            return;
        }
        if (node->type != XML_ELEMENT_NODE) {
            if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
                Children(node, outer, depth);
            return;
        }
        const std::string name = Lower(reinterpret_cast<const char*>(node->name));
        if (name == "head" || name == "script" || name == "style" || name == "title")
            return;
        Look look = outer;
        const bool block = name == "p" || name == "div" || name == "li" || name == "pre" ||
                           name == "blockquote" || name == "tr" || name == "table" ||
                           (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') ||
                           name == "ul" || name == "ol";
        if (name == "hr") {
            EndParagraph();
            m_view.AddBreak();
            return;
        }
        if (name == "br") {
            m_runs.push_back({{}, Style(look), true});
            m_lastSpace = true;
            return;
        }
        if (name == "img") {
            Text(Attr(node, "alt"), look);
            return;
        }
        if (block)
            EndParagraph();
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            look.bold = true;
            look.size = kHeadingSizes[name[1] - '1'];
        } else if (name == "b" || name == "strong") {
            look.bold = true;
        } else if (name == "i" || name == "em") {
            look.italic = true;
        } else if (name == "u") {
            look.underline = true;
        } else if (name == "s" || name == "strike" || name == "del") {
            look.strike = true;
        } else if (name == "sub") {
            look.vshift = -30;
        } else if (name == "sup") {
            look.vshift = 30;
        } else if (name == "code" || name == "tt" || name == "pre") {
            look.face = importer().DefaultCodeFontName.c_str() ? importer().DefaultCodeFontName.c_str() : "";
            look.size = importer().DefaultCodeFontSize;
        } else if (name == "font") {
            if (HasAttr(node, "face"))
                look.face = Attr(node, "face");
            if (const auto c = ParseColour(Attr(node, "color")))
                look.colour = c;
            const std::string size(Trim(Attr(node, "size")));
            if (!size.empty()) {
                int n = std::atoi(size.c_str() + (size[0] == '+' ? 1 : 0));
                if (size[0] == '+' || size[0] == '-')
                    n += 3;
                look.size = kHtmlSizes[std::clamp(n, 1, 7) - 1];
            }
        } else if (name == "td" || name == "th") {
            if (m_cellInRow)
                m_runs.push_back({u"\t", Style(look), false});
            m_cellInRow = true;
            m_lastSpace = true;
        }
        StyleAttribute(Attr(node, "style"), look);

        const bool pre = name == "pre";
        const std::size_t linkFirst = m_runs.size();
        const bool link = name == "a" && HasAttr(node, "href") && !m_inLink;
        std::string target;
        if (link) {
            target = Attr(node, "href");
            m_inLink = true;
        }
        if (name == "ul" || name == "ol")
            m_lists.push_back({name == "ol", 1});
        if (name == "li") {
            m_listPara = true;
            if (!m_lists.empty()) {
                if (HasAttr(node, "value"))
                    m_lists.back().next = std::atoi(Attr(node, "value").c_str());
                m_listStart = m_lists.back().next++;
            }
        }
        if (name == "tr")
            m_cellInRow = false;
        if (pre)
            ++m_pre;
        Children(node, look, depth);
        if (pre)
            --m_pre;
        if (link) {
            m_inLink = false;
            EndLink(linkFirst, target);
        }
        if (name == "ul" || name == "ol")
            m_lists.pop_back();
        if (block)
            EndParagraph();
    }

    void Children(xmlNode* node, const Look& look, int depth)
    {
        for (xmlNode* c = node->children; c; c = c->next)
            Node(c, look, depth + 1);
    }

    void StyleAttribute(std::string_view css, Look& look)
    {
        while (!css.empty()) {
            const std::size_t semi = css.find(';');
            const std::string_view decl = css.substr(0, semi);
            css = semi == std::string_view::npos ? std::string_view() : css.substr(semi + 1);
            const std::size_t colon = decl.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string prop = Lower(Trim(decl.substr(0, colon)));
            const std::string_view raw = Trim(decl.substr(colon + 1));
            const std::string value = Lower(raw);
            if (prop == "font-weight")
                look.bold = value == "bold" || value == "bolder" || std::atoi(value.c_str()) >= 600;
            else if (prop == "font-style")
                look.italic = value == "italic" || value == "oblique";
            else if (prop == "text-decoration") {
                look.underline = value.find("underline") != std::string::npos;
                look.strike = value.find("line-through") != std::string::npos;
            } else if (prop == "color") {
                if (const auto c = ParseColour(value))
                    look.colour = c;
            } else if (prop == "background-color") {
                if (const auto c = ParseColour(value))
                    look.back = c;
            } else if (prop == "font-family") {
                std::string_view face = raw.substr(0, raw.find(','));
                face = Trim(face);
                if (face.size() >= 2 && (face.front() == '\'' || face.front() == '"') &&
                    face.back() == face.front())
                    face = face.substr(1, face.size() - 2);
                if (!face.empty())
                    look.face = std::string(face);
            } else if (prop == "font-size") {
                if (const auto p = ParsePoints(value))
                    look.size = *p;
            }
        }
    }

    void Text(const std::string& utf8, const Look& look)
    {
        std::u16string text = platform::Decode(platform::kCpUtf8, utf8);
        if (m_pre == 0) {
            std::u16string collapsed;
            for (char16_t c : text) {
                const bool space = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
                if (space) {
                    if (!m_lastSpace)
                        collapsed += u' ';
                    m_lastSpace = true;
                } else {
                    collapsed += c;
                    m_lastSpace = false;
                }
            }
            text = std::move(collapsed);
        } else {
            // In pre a line end is a line break.
            std::size_t from = 0;
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == u'\n') {
                    std::u16string part = text.substr(from, i - from);
                    std::erase(part, u'\r');
                    if (from > 0)
                        m_runs.push_back({{}, Style(look), true});
                    if (!part.empty())
                        Add(std::move(part), look);
                    from = i + 1;
                }
            }
            m_lastSpace = false;
            return;
        }
        if (!text.empty())
            Add(std::move(text), look);
    }

    void Add(std::u16string text, const Look& look)
    {
        const int style = Style(look);
        if (!m_runs.empty() && m_runs.back().style == style && !m_runs.back().lineBreak &&
            m_runs.size() != m_linkBarrier) {
            m_runs.back().text += text;
            return;
        }
        if (!m_runs.empty() && m_runs.back().lineBreak && m_runs.back().text.empty() &&
            m_runs.back().style == style) {
            m_runs.back().text = std::move(text);
            return;
        }
        m_runs.push_back({std::move(text), style, false});
    }

    int Style(const Look& l)
    {
        TFontInfos& styles = *m_sheet.TextStyles();
        TFontInfo look(nullptr);
        look.Assign(styles.Items(0));
        look.SetFontName(AnsiString(
            platform::Encode(platform::kCp1252, platform::Decode(platform::kCpUtf8, l.face)).c_str()));
        look.SetSize(std::clamp(l.size, 1, 1638));
        RVSetRunLook(look, l.bold, l.italic, l.underline, l.strike, l.colour, l.back);
        look.SetVShift(l.vshift);
        look.SetProtection({});
        look.SetJump(m_inLink);
        look.SetJumpCursor(m_inLink ? crJump : styles.Items(0)->JumpCursor());
        look.SetUnicode(true);
        return RVFindOrAddTextStyle(m_sheet, look, RVAllFontInfoProperties);
    }

    void EndLink(std::size_t first, const std::string& href)
    {
        m_linkBarrier = m_runs.size();
        // Runs of the link held in an earlier paragraph were already flushed with it.
        if (first > m_runs.size())
            first = 0;
        const AnsiString target(
            platform::Encode(platform::kCp1252, platform::Decode(platform::kCpUtf8, href)).c_str());
        std::vector<std::size_t> items;
        for (std::size_t i = first; i < m_runs.size(); ++i)
            if (m_sheet.TextStyles()->Items(m_runs[i].style)->Jump())
                items.push_back(i);
        if (items.empty())
            return;
        const int chosen = m_runs[items.front()].style;
        int styleNo = chosen;
        TRVTag tag =
            m_pchars ? reinterpret_cast<TRVTag>(Vcl::StrNew(target.c_str() ? target.c_str() : "")) : 0;
        AnsiString name;
        if (m_view.OnReadHyperlink) {
            const TRVTag before = tag;
            m_view.OnReadHyperlink(&m_view, target, AnsiString(), rvlfHTML, styleNo, tag, name);
            if (tag != before && m_pchars && before)
                Vcl::StrDispose(reinterpret_cast<char*>(before));
            if (styleNo < 0 || styleNo >= m_sheet.TextStyles()->Count())
                styleNo = chosen;
        }
        for (std::size_t i : items) {
            if (styleNo != chosen)
                m_runs[i].style = styleNo;
            m_links.push_back({i, Copy(tag), name});
        }
        if (m_pchars && tag)
            Vcl::StrDispose(reinterpret_cast<char*>(tag));
    }

    TRVTag Copy(TRVTag tag) const
    {
        return m_pchars && tag ? reinterpret_cast<TRVTag>(Vcl::StrNew(reinterpret_cast<const char*>(tag)))
                               : tag;
    }

    void EndParagraph()
    {
        // White space at the paragraph's end goes.
        while (!m_runs.empty() && !m_runs.back().lineBreak && !m_runs.back().text.empty() &&
               m_runs.back().text.back() == u' ') {
            m_runs.back().text.pop_back();
            if (m_runs.back().text.empty() && !HasLink(m_runs.size() - 1))
                m_runs.pop_back();
            else
                break;
        }
        if (!m_runs.empty()) {
            bool start = true;
            if (m_listPara) {
                const bool ordered = !m_lists.empty() && m_lists.back().ordered;
                TRVListInfo list(nullptr);
                TRVListLevel* level = list.Levels()->Add();
                level->SetListType(ordered ? rvlstDecimal : rvlstBullet);
                if (ordered)
                    level->SetFormatString(AnsiString("%0:s."));
                const int listNo = m_sheet.ListStyles()->FindSuchStyle(&list, true);
                m_view.SetListMarkerInfo(-1, listNo, 0, ordered ? m_listStart : 1, 0,
                                         ordered && m_listStart != 1);
                start = false;
            }
            for (std::size_t i = 0; i < m_runs.size(); ++i) {
                Run& run = m_runs[i];
                TRVTag tag = 0;
                AnsiString name;
                for (Link& l : m_links)
                    if (l.run == i) {
                        tag = l.tag;
                        l.tag = 0;
                        name = l.name;
                    }
                m_view.AddNLWTag(WideString(run.text.data(), int(run.text.size())), run.style, start ? 0 : -1,
                                 tag);
                TRVItem& item = m_view._Data().Items.back();
                item.Name = name;
                if (run.lineBreak && !item.ParaStart)
                    item.LineBreak = true;
                start = false;
            }
        }
        for (Link& l : m_links)
            if (m_pchars && l.tag)
                Vcl::StrDispose(reinterpret_cast<char*>(l.tag));
        m_links.clear();
        m_runs.clear();
        m_linkBarrier = std::size_t(-1);
        m_listPara = false;
        m_lastSpace = true;
    }

    bool HasLink(std::size_t run) const
    {
        return std::any_of(m_links.begin(), m_links.end(), [&](const Link& l) { return l.run == run; });
    }

    struct Link
    {
        std::size_t run;
        TRVTag tag;
        AnsiString name;
    };
    struct List
    {
        bool ordered;
        int next;
    };

public:
    ~Builder()
    {
        for (Link& l : m_links)
            if (m_pchars && l.tag)
                Vcl::StrDispose(reinterpret_cast<char*>(l.tag));
    }

private:
    TRvHtmlImporter& m_importer;
    TCustomRichView& m_view;
    TRVStyle& m_sheet;
    const bool m_pchars;
    std::vector<Run> m_runs;
    std::vector<Link> m_links;
    std::vector<List> m_lists;
    std::size_t m_linkBarrier = std::size_t(-1);
    bool m_inLink = false;
    bool m_listPara = false;
    int m_listStart = 1;
    bool m_cellInRow = false;
    bool m_lastSpace = true;
    int m_pre = 0;
};

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

TRvHtmlImporter::TRvHtmlImporter(TComponent* owner) : TComponent(owner) {}

TClass TRvHtmlImporter::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRvHtmlImporter", &TComponent::ClassInfo};
    return &kClass;
}

TClass TRvHtmlImporter::ClassType() const
{
    return ClassInfo();
}

void TRvHtmlImporter::SetRichView(TCustomRichView* view)
{
    if (m_richView == view)
        return;
    if (m_richView)
        m_richView->RemoveFreeNotification(this);
    m_richView = view;
    if (m_richView)
        m_richView->FreeNotification(this);
}

void TRvHtmlImporter::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == Vcl::opRemove && component == m_richView)
        m_richView = nullptr;
}

void TRvHtmlImporter::LoadHtml(const AnsiString& text, int codePage)
{
    if (!m_richView || !m_richView->Style())
        throw ERichViewError("No document to import HTML into");
    const char* encoding = codePage == 65001 ? "UTF-8" : codePage == 1200 ? "UTF-16LE" : "windows-1252";
    const int size = text.Length();
    std::unique_ptr<xmlDoc, DocFree> doc;
    if (size > 0)
        doc.reset(htmlReadMemory(text.c_str(), size, nullptr, encoding,
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                     HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED));
    auto scratch = Vcl::CreateOwned<TCustomRichView>(nullptr);
    scratch->SetStyle(m_richView->Style());
    scratch->SetOptions(m_richView->Options());
    scratch->OnReadHyperlink = m_richView->OnReadHyperlink;
    if (doc) {
        Builder builder(*this, *scratch);
        try {
            builder.Walk(xmlDocGetRootElement(doc.get()) ? doc->children : nullptr);
        } catch (const Refused&) {
            throw ERichViewError("HTML nested too deeply");
        }
    }
    m_richView->AppendFrom(scratch.get());
}

} // namespace RichView
