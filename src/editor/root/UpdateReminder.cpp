/*
 * Decides from a small text file whether to offer an update, shows the offer without waiting for
 * the answer, and writes the file anew. Text that is missing or differs from the offered version
 * counts as due.
 */
#include "editor/root/UpdateReminder.h"

#include "core/files/AppData.h"
#include "editor/root/WebPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr auto recordFileName = "updateReminder.txt";
constexpr juce::int64 quietTimeMs = 7 * 24 * 60 * 60 * 1000;

juce::StringArray makeRecord (juce::int64 timeMs, ProductUtils::Version version)
{
    return { juce::String (timeMs), juce::String (version.major), juce::String (version.minor),
             juce::String (version.patch) };
}
} // namespace

bool isUpdateReminderDue (const juce::String& record, ProductUtils::Version offered, juce::int64 nowMs)
{
    const auto last = juce::StringArray::fromLines (record), present = makeRecord (nowMs, offered);

    for (int line = 1; line < present.size(); ++line)
        if (last[line] != present[line])
            return true;

    return last[0].getLargeIntValue() <= nowMs - quietTimeMs;
}

void showUpdateReminder (ProductUtils::Version, ProductUtils::Version offered, const basekit::String& url,
                         const basekit::String& description)
{
    const auto record = basekit::readAppDataTextFile (ProductUtils::productIndex, recordFileName);
    const auto nowMs = juce::Time::currentTimeMillis();

    if (!isUpdateReminderDue (record.toJuceString(), offered, nowMs))
        return;

    auto message = "A new version of Marnivault (" + offered.toString().toJuceString()
                   + ") is available now!\n\nClick OK button to go to download.";

    if (!description.isEmpty())
        message << "\n\n" << description.toJuceString();

    // Holds its own copy of the address, since the answer comes after this function has returned.
    const auto onAnswer = [address = url.toStdString()] (int result)
    {
        // Cancel gives 0.
        if (result != 0)
            openWebPage (address);
    };

    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Marnivault Update Reminder", message,
                                             nullptr, juce::ModalCallbackFunction::create (onAnswer));

    // Written without regard to the answer, so Cancel also brings a quiet week for this version.
    basekit::writeAppDataTextFile (ProductUtils::productIndex, recordFileName,
                                   makeRecord (nowMs, offered).joinIntoString ("\n") + "\n");
}
