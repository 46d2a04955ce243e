// The menu helper: every action below an item updated once, depth first.
#include "helpers/ovvclx_menuhelpers.h"

#include <platform/vcl/actnlist.h>
#include <platform/vcl/menus.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;

// Logs the name of every action whose OnUpdate runs.
class TUpdateLog : public TComponent
{
public:
    explicit TUpdateLog(TComponent* owner) : TComponent(owner) {}
    void Updated(TObject* sender) { names.push_back(static_cast<TComponent*>(sender)->Name().c_str()); }
    std::vector<std::string> names;
};

TEST(MenuHelpers, EveryActionBelowAnItemIsUpdatedOnceDepthFirst)
{
    TOwnedPtr<TUpdateLog> log = CreateOwned<TUpdateLog>(nullptr);
    TPopupMenu* popup = Create<TPopupMenu>(log.get());
    const auto item = [&](TMenuItem* parent, const char* name, bool withAction) {
        TMenuItem* menuItem = Create<TMenuItem>(log.get());
        menuItem->SetCaption(name);
        if (withAction) {
            TAction* action = Create<TAction>(log.get());
            action->SetName(name);
            action->OnUpdate = TNotifyEvent(log.get(), &TUpdateLog::Updated);
            menuItem->SetAction(action);
        }
        parent->Add(menuItem);
        return menuItem;
    };
    TMenuItem* one = item(popup->Items(), "Item1", true);
    item(one, "Item1a", true);
    item(one, "Item1b", true);
    item(popup->Items(), "Item2", true);
    // An item without an action: its sub-items are still updated.
    TMenuItem* bare = item(popup->Items(), "Bare", false);
    item(bare, "Item3a", true);
    log->names.clear();
    orvBasePkg::UpdateMenuItemActions(popup->Items());
    EXPECT_EQ(log->names, (std::vector<std::string>{"Item1", "Item1a", "Item1b", "Item2", "Item3a"}));
    // Below an item only its own sub-items.
    log->names.clear();
    orvBasePkg::UpdateMenuItemActions(one);
    EXPECT_EQ(log->names, (std::vector<std::string>{"Item1a", "Item1b"}));
    orvBasePkg::UpdateMenuItemActions(nullptr);
}

} // namespace
