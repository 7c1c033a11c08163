#pragma once

#include "editor/about/AboutUI.h"
#include "skin/SkinResources.h"
#include "skin/dialogs/DialogTitleWindow.h"

/** The body of the "About" dialog. It can be shown again and again. */
class AboutWindow : public DialogTitleWindow::Content
{
public:
    AboutWindow() : Content ("AboutWindow")
    {
        addAndMakeVisible (panel);
        setSize (panel.getWidth(), panel.getHeight());
    }

    void show (juce::Component* parent) { showTitledDialog ("About", this, parent, {}, false, true); }

private:
    productui::AboutUI panel { SkinResources::instance().productLogo, SkinResources::instance().aboutForeground };
};
