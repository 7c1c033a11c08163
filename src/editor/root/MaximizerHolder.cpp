#include "editor/root/MaximizerHolder.h"

#include "editor/root/UpdateReminder.h"

namespace
{
constexpr int updateCheckDelayMs = 1000;

/** Runs on the checker's thread. The texts cross over as JUCE strings, since ours are not counted atomically. */
void postUpdateReminder (ProductUtils::Version current, ProductUtils::Version offered, const basekit::String& url,
                         const basekit::String& description)
{
    juce::MessageManager::callAsync ([current, offered, address = url.toJuceString(), text = description.toJuceString()]
                                     { showUpdateReminder (current, offered, address, text); });
}
} // namespace

MaximizerHolder::MaximizerHolder (MvlProcessor& processor) : agui::MainPanel ({}), mainPanel (processor)
{
    // A top-level window inside another one paints nothing itself, and must not surround itself with shadows.
    setOpaque (false);
    setDropShadowEnabled (false);

    ProductUtils::NewUpdateChecker::schedule (updateChecker, ProductUtils::productIndex, ProductUtils::productVersion,
                                              ProductUtils::serviceLocale, updateCheckDelayMs, postUpdateReminder);
    addAndMakeVisible (mainPanel);
}
