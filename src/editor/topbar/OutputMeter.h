#pragma once

#include "app/settings/SettingsImpl.h"
#include "gui/meters/LevelMeter.h"

/** The top bar's level meter, in the colours and with the range of the user's theme. */
class OutputMeter : public agui::LevelMeter, private unst::SettingsBase::Listener
{
public:
    OutputMeter (::LevelMeter& meterSource, mvl::SettingsImpl& themeSettings)
        : agui::LevelMeter (meterSource), settings (themeSettings)
    {
        setOrientation (Orientation::leftToRight);
        setBackgroundColour (juce::Colour (0xff292a2c));

        for (int key = firstColourKey; key <= floorKey; ++key)
        {
            settings.addListenerForKey (this, key);
            OutputMeter::keyChanged (key);
        }
    }

private:
    /** The keys of the six stops lie between these. */
    static constexpr int firstColourKey = mvl::SettingsImpl::levelmeter5Colour;
    static constexpr int floorKey = mvl::SettingsImpl::levelmeterMinDb;

    void keyChanged (int key) override
    {
        if (key == floorKey)
            setRange (settings.getFloat (key), getRangeTop());
        else
            setStopColour (juce::Colour (settings.getColour (key)), key - firstColourKey);
    }

    mvl::SettingsImpl& settings;
};
