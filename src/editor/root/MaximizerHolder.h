#pragma once

#include "app/service/NewUpdateChecker.h"
#include "editor/root/MvlMainPanel.h"
#include "gui/components/MainPanel.h"

/** The editor's one child, which holds the main panel. The first of a process starts the check for a newer version. */
class MaximizerHolder : public agui::MainPanel
{
public:
    explicit MaximizerHolder (MvlProcessor& processor);

    void resized() override { mainPanel.setSize (getWidth(), getHeight()); }

private:
    MvlMainPanel mainPanel;
    ProductUtils::UpdateChecker updateChecker;
};
