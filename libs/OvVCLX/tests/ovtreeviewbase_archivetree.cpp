/*
 * Builds a small archive in memory and answers the tree view base's questions from it. An entry's
 * id is its index in the model's entries; a node's data carries that id, and the overrides go from
 * node to id to entry. AddRoots adds the top level only, while deeper levels come through
 * AddChildNodes, which ShowObject relies on when it expands its way down to an entry. The tree and
 * its node data hold references to the model, so the model must outlive them both.
 */
#include "ovtreeviewbase_archivetree.h"

#include <ZEPT_Conversions.h>

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_sysutils.h>

#include <memory>

namespace OvVclxTest {

using orvBasePkg::OvTreeViewNodeData;
using orvBasePkg::TOvTreeObject;
using Vcl::TTreeNode;

namespace {

// Works on UTF-16 units and keeps only ASCII, which is enough for log lines: "Ü" becomes one '?',
// and a character made of a surrogate pair becomes two.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// Counts itself in the model, so that a test sees every node data freed.
class ArchiveNodeData : public OvTreeViewNodeData
{
public:
    // The id must be a valid index into the entries, as it is not checked here. The base gets the
    // entry's type and an object holding the id, so both can be read back from a node.
    ArchiveNodeData(TArchiveTree* tree, int id)
        : OvTreeViewNodeData(tree, tree->Model().entries[std::size_t(id)].type, TArchiveTree::ObjectOf(id)),
          m_model(tree->Model()), m_id(id)
    {
        ++m_model.liveData;
    }
    // Writes to the model, so the model has to be alive when the last node data goes. A liveData
    // of 0 then means that each data created was also freed.
    ~ArchiveNodeData() override { --m_model.liveData; }
    int Id() const { return m_id; }

private:
    ArchiveModel& m_model;
    int m_id;
};

} // namespace

// Returns the new entry's id, which is the number of entries before the call. A negative parent
// makes a root; any other must be the id of an entry already added.
int ArchiveModel::Add(int parent, std::int32_t type, std::u16string caption)
{
    const int id = int(entries.size());
    // The entry goes in before the parent's children are looked up: push_back may move the
    // vector's elements, and a reference taken earlier would dangle.
    entries.push_back({std::move(caption), type, parent, {}});
    (parent < 0 ? roots : entries[std::size_t(parent)].children).push_back(id);
    return id;
}

// The ids follow the order of the calls: Fonds A 0, Series 1 1, its files 2 and 3, Series 2 4,
// Series 3 5, File 3.1 6, Fonds B 7. The roots are thus 0 and 7.
ArchiveModel ArchiveModel::Sample()
{
    ArchiveModel m;
    const int a = m.Add(-1, kFonds, u"Fonds A");
    const int s1 = m.Add(a, kSeries, u"Series 1");
    m.Add(s1, kFile, u"File 1.1");
    m.Add(s1, kFile, u"File 1.2");
    m.Add(a, kSeries, u"Series 2");
    const int s3 = m.Add(a, kSeries, u"Series 3");
    m.Add(s3, kFile, u"File 3.1");
    m.Add(-1, kFonds, u"Fonds B");
    return m;
}

// Each root is followed directly by its files: Flat(2, 3) gives the roots the ids 0 and 4. The
// files hang under a fonds with no series between.
ArchiveModel ArchiveModel::Flat(int roots, int children)
{
    ArchiveModel m;
    for (int r = 1; r <= roots; ++r) {
        const std::u16string name =
            u"Root " + std::u16string(Vcl::AnsiToWindowText(std::to_string(r).c_str()));
        const int root = m.Add(-1, kFonds, name);
        for (int c = 1; c <= children; ++c)
            m.Add(root, kFile, name + u"." + Vcl::AnsiToWindowText(std::to_string(c).c_str()));
    }
    return m;
}

// Searches in id order, so of several equal captions the lowest id wins; -1 if there is none.
int ArchiveModel::Find(const std::u16string& caption) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].caption == caption)
            return int(i);
    return -1;
}

// The space belongs to the comparison: "add" finds "add Fonds A" but not "added Fonds A".
std::vector<std::string> ArchiveModel::Calls(const std::string& verb) const
{
    std::vector<std::string> calls;
    for (const std::string& line : log)
        if (line.compare(0, verb.size() + 1, verb + " ") == 0)
            calls.push_back(line);
    return calls;
}

// ---- the tree ------------------------------------------------------------------------------

Vcl::TClass TArchiveTree::ClassInfo()
{
    namespace P = orvBasePkg::OvTreeViewBaseProps;
    // Both tables are static because the returned pointer must stay valid after the call.
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::AllowDrag, P::ReadOnly, P::ShowClipboardCommands, P::ShowNavigationCommands,
        P::ShowLines, P::SortType, P::ShowToolBar,           P::BeforeExpandAll,
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TArchiveTree", &orvBasePkg::TOvTreeViewBase::ClassInfo, nullptr, nullptr, {}, kProperties};
    return &kClass;
}

Vcl::TClass TArchiveTree::ClassType() const
{
    return ClassInfo();
}

TArchiveTree::TArchiveTree(Vcl::TComponent* Owner, ArchiveModel& model)
    : TOvTreeViewBase(Owner), m_model(model)
{}

// Data of another class, or none, gives -1. The callers take that as "no entry" and answer with
// "-", 0, an empty caption or no children.
int TArchiveTree::IdOf(const TTreeNode* node)
{
    const auto* data = dynamic_cast<const ArchiveNodeData*>(GetNodeData(node));
    return data ? data->Id() : -1;
}

TOvTreeObject TArchiveTree::ObjectOf(int id)
{
    return TOvTreeObject(std::int32_t(id));
}

std::string TArchiveTree::Name_(const TTreeNode* node) const
{
    const int id = IdOf(node);
    return id < 0 ? std::string("-") : Utf8(m_model.entries[std::size_t(id)].caption);
}

// The caption is looked up only while logging is on, which spares that work when many nodes are
// handled.
void TArchiveTree::Log_(const std::string& verb, const TTreeNode* node)
{
    if (m_model.logging)
        m_model.log.push_back(verb + " " + Name_(node));
}

std::unique_ptr<OvTreeViewNodeData> TArchiveTree::NewNodeData(int id)
{
    return std::make_unique<ArchiveNodeData>(this, id);
}

// The flags ask for the last place among the siblings and for the caption to be set, so nodes
// appear in the model's order.
TTreeNode* TArchiveTree::AddEntry_(TTreeNode* parent, int id)
{
    return AddNode(parent, NewNodeData(id), true, true);
}

void TArchiveTree::AddRoots()
{
    for (const int id : m_model.roots)
        AddEntry_(nullptr, id);
}

// The test id >= 0 is needed because an unknown caption and a node without an entry both give -1,
// and would otherwise match.
TTreeNode* TArchiveTree::NodeOf(const std::u16string& caption) const
{
    const int id = m_model.Find(caption);
    for (int i = 0; i < TreeView()->Items()->Count(); ++i)
        if (TTreeNode* node = TreeView()->Items()->Item(i); IdOf(node) == id && id >= 0)
            return node;
    return nullptr;
}

bool TArchiveTree::CanAddNode(TTreeNode*, const OvTreeViewNodeData*, bool)
{
    return !m_model.refuseAdd;
}

// The call is logged even for a node without an entry, as "add -".
void TArchiveTree::AddChildNodes(TTreeNode* pNode)
{
    Log_("add", pNode);
    const int id = IdOf(pNode);
    if (id < 0)
        return;
    // The loop runs over a vector inside the model, so nothing called from AddEntry_ may add
    // entries to the model meanwhile.
    for (const int child : m_model.entries[std::size_t(id)].children)
        AddEntry_(pNode, child);
}

void TArchiveTree::DoBeforeNodeCollapsed(TTreeNode* pNode)
{
    // The hook is optional, and calling an empty std::function would throw.
    if (m_model.beforeCollapsed)
        m_model.beforeCollapsed(pNode);
    TOvTreeViewBase::DoBeforeNodeCollapsed(pNode);
}

void TArchiveTree::DoNodeAdded(TTreeNode* pNode)
{
    Log_("added", pNode);
}

void TArchiveTree::DoBeforeNodeExpanded(TTreeNode* pNode)
{
    if (m_model.beforeExpanded)
        m_model.beforeExpanded(pNode);
    TOvTreeViewBase::DoBeforeNodeExpanded(pNode);
}

// Counts the model's children and not the tree's nodes, so Fonds A of the sample reports 3 even
// before it is filled.
std::int32_t TArchiveTree::GetChildNodeCount_(TTreeNode* pNode)
{
    Log_("count", pNode);
    const int id = IdOf(pNode);
    return id < 0 ? 0 : std::int32_t(m_model.entries[std::size_t(id)].children.size());
}

TArchiveTree::WideString TArchiveTree::GetNodeCaption(TTreeNode* pNode)
{
    Log_("caption", pNode);
    const int id = IdOf(pNode);
    return id < 0 ? WideString() : WideString(m_model.entries[std::size_t(id)].caption.c_str());
}

// The image of the next type's colour while expanded.
int TArchiveTree::GetNodeExpandedImageIndex(TTreeNode* pNode)
{
    const std::int32_t type = GetNodeDataType(pNode);
    // Types 1, 2 and 3 give the images 1, 2 and 0, each one further than the collapsed image, with
    // the file wrapping round to the first.
    return type < 0 ? -1 : type % 3;
}

int TArchiveTree::GetNodeImageIndex(TTreeNode* pNode)
{
    const std::int32_t type = GetNodeDataType(pNode);
    return type < 0 ? -1 : type - 1;
}

std::int32_t TArchiveTree::GetRootNodeCount_()
{
    return std::int32_t(m_model.roots.size());
}

void TArchiveTree::GetTreeViewIcon(int index, Vcl::TBitmap* pBitmap, Vcl::TColor& transparent)
{
    pBitmap->SetSize(16, 16);
    Vcl::TCanvas* canvas = pBitmap->Canvas();
    // The whole square is painted in the caller's transparent colour first; the 12 x 12 square on
    // top leaves a two-pixel border that shows through.
    canvas->Brush()->SetColor(transparent);
    canvas->FillRect(Vcl::TRect{0, 0, 16, 16});
    // The modulo keeps the index within the three colours when a model sets iconCount higher.
    canvas->Brush()->SetColor(kIconColours[index % 3]);
    canvas->FillRect(Vcl::TRect{2, 2, 14, 14});
}

int TArchiveTree::GetTreeViewIconCount()
{
    return m_model.iconCount;
}

void TArchiveTree::GetTreeViewIconSize(Vcl::TSize& size)
{
    size = {16, 16};
}

void TArchiveTree::GetTreeViewStateIcon(int, Vcl::TBitmap*, Vcl::TColor&) {}

int TArchiveTree::GetTreeViewStateIconCount()
{
    return 0;
}

void TArchiveTree::GetTreeViewStateIconSize(Vcl::TSize& size)
{
    size = {16, 16};
}

TArchiveTree::WideString TArchiveTree::GetTypeName(std::int32_t nType)
{
    switch (nType) {
    case kFonds:
        return u"Fonds";
    case kSeries:
        return u"Series";
    case kFile:
        return u"File";
    default:
        return TOvTreeViewBase::GetTypeName(nType);
    }
}

// Walks the path from the root down, expanding (and so filling) each ancestor.
bool TArchiveTree::ShowObject(const TOvTreeObject& object, TTreeNode*& pNode, bool)
{
    // Set first, so that every return of false leaves the caller with null.
    pNode = nullptr;
    std::int32_t id = -1;
    ZEPT::Convert(id, ZEPT::IValuePtrC(object.GetValue()));
    if (id < 0 || std::size_t(id) >= m_model.entries.size())
        return false;
    // Climbs by parent and inserts at the front, which turns the order round: for File 3.1 it
    // visits 6, 5, 0 and yields 0, 5, 6.
    std::vector<int> path;
    for (int at = id; at >= 0; at = m_model.entries[std::size_t(at)].parent)
        path.insert(path.begin(), at);
    TTreeNode* node = GetRootNode(0);
    for (std::size_t step = 0; step < path.size(); ++step) {
        while (node && IdOf(node) != path[step])
            node = node->GetNextSibling();
        if (!node)
            return false;
        // Expanding has to come before GetFirstChild, since that is what fills the ancestor. The
        // target itself is not expanded. If a later step finds no node, the ancestors opened so
        // far stay open.
        if (step + 1 < path.size()) {
            node->Expand(false);
            node = node->GetFirstChild();
        }
    }
    pNode = node;
    return true;
}

// The name comes from the node's data, so the line shows the caption only while that data is still
// attached.
void TArchiveTree::UnlinkNodeData(TTreeNode* pNode)
{
    Log_("unlink", pNode);
}

} // namespace OvVclxTest
