// The sample application's definition shown as the popup would show it,
// with the item states its handler answers across processes.
#include "item_state.h"

#include <gtest/gtest.h>

#include "adf/adf.h"
#include "menu_text.h"
#include "popup_menu.h"
#include "sample_app_process.h"
#include "support/testing/testkit.h"

namespace {

using namespace vd::testing;

class SampleDefinitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterSampleApp()); }
    static void TearDownTestSuite() { UnregisterSampleApp(); }

    void SetUp() override {
        vd::adf::Definition definition;
        ASSERT_EQ(S_OK, vd::adf::LoadDefinition((SourceDir() + "\\outside\\sampleapp\\vdsample.adf").c_str(),
                                                &definition));
        model_.reset(vd::adf::MenuModel::Create());
        vd::adf::MergeDefinition(definition.root.get(), model_.get());
    }

    // The top level and the opened "Sample Tool" submenu.
    std::string Shown() {
        vd::tray::PopupMenu popup(
            [this](const vd::adf::MenuItem& item) { return vd::tray::QueryItemState(running_, item); });
        OwnedMenu menu;
        popup.Fill(menu.handle, model_->items());
        std::string text = DescribeMenu(menu.handle);
        HMENU tool = GetSubMenu(menu.handle, 0);
        if (tool && popup.FillSubmenu(tool)) text += " | " + DescribeMenu(tool);
        vd::tray::ReleaseHandlerObjects(model_.get());
        return text;
    }

    // The sample's "Show Status" item, shown only while the sample runs.
    const vd::adf::MenuItem& ShowStatus() const {
        for (const vd::adf::MenuItemPtr& item : model_->items()[0]->children)
            if (item->label == "Show Status") return *item;
        ADD_FAILURE() << "no Show Status item";
        return *model_->items()[0];
    }

    vd::ComApartment com_;
    vd::ComPtr<vd::adf::MenuModel> model_;
    vd::RunningKeyedFactories running_;  // kept across the queries, as the agent keeps them
};

TEST_F(SampleDefinitionTest, StatesComeFromTheRunningHandler) {
    vd::Handle sample = StartSampleApp();
    ASSERT_TRUE(sample);
    EXPECT_EQ("Sample Tool> | Scan Now;Quiet Mode!*;Show Status;-;Sample Home Page", Shown());
    StopSampleApp(&sample);
}

// The factory kept from the first run must not answer for a sample that
// ended, nor keep a second run from being seen.
TEST_F(SampleDefinitionTest, ShowWhenRunningFollowsTheApplicationAcrossItsRuns) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        vd::Handle sample = StartSampleApp();
        ASSERT_TRUE(sample);
        EXPECT_EQ(3, vd::tray::QueryItemState(running_, ShowStatus()));
        EXPECT_EQ(3, vd::tray::QueryItemState(running_, ShowStatus()));
        StopSampleApp(&sample);
        EXPECT_EQ(0, vd::tray::QueryItemState(running_, ShowStatus()));
    }
}

TEST_F(SampleDefinitionTest, HandlerThatCannotBeCreatedHidesItsItems) {
    UnregisterSampleApp();
    EXPECT_EQ("Sample Tool> | -;Sample Home Page", Shown());
    ASSERT_TRUE(RegisterSampleApp());
}

}  // namespace
