/*
 * Counts the contents that outlive their views and ends JUCE's controller at once or at the last
 * contentEnded().
 */
#include "plugin/Vst3ControllerEnd.h"

using namespace Steinberg;

tresult Vst3ControllerEnd::initialize (FUnknown* context)
{
    const std::scoped_lock lock (turn);
    endWaits = false;
    return edits->initialize (context);
}

tresult Vst3ControllerEnd::terminate()
{
    const std::scoped_lock lock (turn);
    endWaits = outliving > 0;
    return endWaits ? kResultOk : edits->terminate();
}

void Vst3ControllerEnd::contentOutlives()
{
    const std::scoped_lock lock (turn);
    ++outliving;
}

void Vst3ControllerEnd::contentEnded()
{
    const std::scoped_lock lock (turn);
    // With two outliving, the first call leaves 1 and returns; the second ends the controller if
    // endWaits is set.
    if (--outliving > 0 || !endWaits)
        return;
    endWaits = false;
    edits->terminate();
}
