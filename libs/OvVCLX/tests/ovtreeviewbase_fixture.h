// The fixture of the tree view base's tests: a shown form holding one tree of the
// archive model, worked through the forms' test driver.
#pragma once

#include "ovtreeviewbase_archivetree.h"

#include <kelmar/testing/WindowPixels.h>

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {

using Lines = std::vector<std::string>;

inline constexpr const char* kTree = "frmTree.tree";

inline std::uint32_t Rgb(std::uint32_t bgr)
{
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

inline std::uint32_t RgbOf(Vcl::TColor colour)
{
    return Rgb(std::uint32_t(Vcl::ColorToRGB(colour)));
}

// A fixture's names of the class library without the prefix.
namespace FixtureNames {
using namespace Vcl;
using Vcl::Testing::FormDriver;
template <class Tree>
class OvTreeViewBaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        driver_ = std::make_unique<FormDriver>();
    }
    void TearDown() override
    {
        form_.reset();
        driver_.reset();
        Application->ProcessMessages();
    }
    // A shown 240 x 200 form holding the model's tree with its roots added; the log
    // starts empty afterwards.
    Tree& Show(ArchiveModel model, int height = 200)
    {
        form_.reset();
        model_ = std::move(model);
        form_ = CreateOwned<TForm>(nullptr);
        form_->SetName("frmTree");
        form_->SetBorderStyle(bsNone);
        form_->SetBounds(20, 20, 240, height);
        tree_ = Create<Tree>(form_.get(), model_);
        tree_->SetName("tree");
        tree_->SetParent(form_.get());
        tree_->SetAlign(alClient);
        form_->Show();
        tree_->AddRoots();
        driver_->RunUntilIdle();
        return *tree_;
    }
    TTreeNode* Node(const char16_t* caption) { return tree_->NodeOf(caption); }
    // The captions of the expanded nodes, in tree order.
    Lines Expanded()
    {
        Lines names;
        for (int i = 0; i < tree_->TreeView()->Items()->Count(); ++i) {
            TTreeNode* node = tree_->TreeView()->Items()->Item(i);
            if (node->Expanded() && node->Data())
                names.push_back(node->Text().c_str());
        }
        return names;
    }
    // The inner tree's client area (0x00RRGGBB, top row first): the control's own
    // client area lies below it.
    std::vector<std::uint32_t> Pixels()
    {
        driver_->RunUntilIdle();
        return KelmarTest::WindowPixels(tree_->TreeView()->Handle());
    }
    std::uint32_t PixelAt(TPoint p)
    {
        return Pixels()[std::size_t(p.y * tree_->TreeView()->ClientWidth() + p.x)];
    }
    std::string Selected()
    {
        TTreeNode* node = tree_->GetSelectedNode_();
        return node ? node->Text().c_str() : "(none)";
    }
    void Select(const char16_t* caption)
    {
        TTreeNode* node = Node(caption);
        ASSERT_NE(node, nullptr);
        tree_->SetSelectedNode_(node);
        ASSERT_EQ(tree_->GetSelectedNode_(), node);
    }
    // The point of the node's expand button: the middle of its indent column.
    TPoint Button(TTreeNode* node)
    {
        const TRect row = node->DisplayRect(false);
        const int indent = tree_->TreeView()->Indent();
        return {(node->Level() + 1) * indent - indent / 2, (row.top + row.bottom) / 2};
    }

    // The captions of a node's children (the roots for null), as the tree shows them.
    Lines Children(TTreeNode* parent)
    {
        Lines names;
        for (TTreeNode* node = parent ? parent->GetFirstChild() : tree_->GetRootNode(0); node;
             node = node->GetNextSibling())
            names.push_back(node->Text().c_str());
        return names;
    }
    // The same from the model (the roots for null).
    Lines ModelChildren(const char16_t* parent)
    {
        Lines names;
        const int id = parent ? model_.Find(parent) : -1;
        for (const int child : id < 0 ? model_.roots : model_.entries[std::size_t(id)].children) {
            std::string name;
            for (const char16_t c : model_.entries[std::size_t(child)].caption)
                name.push_back(char(c));
            names.push_back(name);
        }
        return names;
    }

    std::unique_ptr<FormDriver> driver_;
    ArchiveModel model_;
    TOwnedPtr<TForm> form_;
    Tree* tree_ = nullptr;
};
} // namespace FixtureNames
using FixtureNames::OvTreeViewBaseFixture;

} // namespace OvVclxTest
