// TArchiveTree: the tree view base's derived tree of the tests and the benchmark,
// over a small archive held in memory. Its pure operations answer from the model and
// record each call in the model's log ("count Fonds A", "add Fonds A", "caption
// Series 1", "unlink File 1.1"); node data types are 1 fonds, 2 series, 3 file, and
// its icons are filled squares of three colours on clFuchsia.
#pragma once

#include "ovtreeviewbase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {

inline constexpr std::int32_t kFonds = 1;
inline constexpr std::int32_t kSeries = 2;
inline constexpr std::int32_t kFile = 3;
// The icons' colours, by data type - 1.
inline constexpr Vcl::TColor kIconColours[] = {Vcl::clRed, Vcl::clLime, Vcl::clBlue};

struct ArchiveEntry
{
    std::u16string caption;
    std::int32_t type = kFonds;
    int parent = -1;
    std::vector<int> children;
};

struct ArchiveModel
{
    std::vector<ArchiveEntry> entries; // by id
    std::vector<int> roots;
    std::vector<std::string> log;
    bool logging = true;
    int liveData = 0;
    int iconCount = 3;
    bool refuseAdd = false;
    // Called in DoBeforeNodeExpanded before the base step.
    std::function<void(Vcl::TTreeNode*)> beforeExpanded;
    // Called in DoBeforeNodeCollapsed before the base step.
    std::function<void(Vcl::TTreeNode*)> beforeCollapsed;

    int Add(int parent, std::int32_t type, std::u16string caption);
    // "Fonds A" with "Series 1" ("File 1.1", "File 1.2"), "Series 2" and "Series 3"
    // ("File 3.1"); "Fonds B".
    static ArchiveModel Sample();
    // `roots` roots "Root 1" … with `children` files each ("Root 1.1" …).
    static ArchiveModel Flat(int roots, int children);
    int Find(const std::u16string& caption) const;
    // The log's lines that begin with `verb` and a space.
    std::vector<std::string> Calls(const std::string& verb) const;
};

class TArchiveTree : public orvBasePkg::TOvTreeViewBase
{
public:
    TArchiveTree(Vcl::TComponent* Owner, ArchiveModel& model);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // Every root of the model, last each, captions updated.
    void AddRoots();
    // The node showing the caption, among the nodes the tree holds now; null if none.
    Vcl::TTreeNode* NodeOf(const std::u16string& caption) const;
    static int IdOf(const Vcl::TTreeNode* node);
    static orvBasePkg::TOvTreeObject ObjectOf(int id);
    // Node data of the model's entry, counted in liveData.
    std::unique_ptr<orvBasePkg::OvTreeViewNodeData> NewNodeData(int id);

    bool CanAddNode(Vcl::TTreeNode* pParent, const orvBasePkg::OvTreeViewNodeData* pNodeData,
                    bool bLast) override;
    void AddChildNodes(Vcl::TTreeNode* pNode) override;
    void DoBeforeNodeCollapsed(Vcl::TTreeNode* pNode) override;
    void DoNodeAdded(Vcl::TTreeNode* pNode) override;
    void DoBeforeNodeExpanded(Vcl::TTreeNode* pNode) override;
    std::int32_t GetChildNodeCount_(Vcl::TTreeNode* pNode) override;
    WideString GetNodeCaption(Vcl::TTreeNode* pNode) override;
    int GetNodeExpandedImageIndex(Vcl::TTreeNode* pNode) override;
    int GetNodeImageIndex(Vcl::TTreeNode* pNode) override;
    std::int32_t GetRootNodeCount_() override;
    void GetTreeViewIcon(int index, Vcl::TBitmap* pBitmap, Vcl::TColor& transparent) override;
    int GetTreeViewIconCount() override;
    void GetTreeViewIconSize(Vcl::TSize& size) override;
    void GetTreeViewStateIcon(int index, Vcl::TBitmap* pBitmap, Vcl::TColor& transparent) override;
    int GetTreeViewStateIconCount() override;
    void GetTreeViewStateIconSize(Vcl::TSize& size) override;
    WideString GetTypeName(std::int32_t nType) override;
    bool ShowObject(const orvBasePkg::TOvTreeObject& object, Vcl::TTreeNode*& pNode, bool bFlag) override;
    void UnlinkNodeData(Vcl::TTreeNode* pNode) override;

    ArchiveModel& Model() { return m_model; }

private:
    Vcl::TTreeNode* AddEntry_(Vcl::TTreeNode* parent, int id);
    std::string Name_(const Vcl::TTreeNode* node) const;
    void Log_(const std::string& verb, const Vcl::TTreeNode* node);

    ArchiveModel& m_model;
};

} // namespace OvVclxTest
