#include "plugin/Vst3ControllerEnd.h"

using namespace Steinberg;

tresult Vst3ControllerEnd::terminate()
{
    {
        const std::scoped_lock lock (turn);
        endWaits = outliving > 0;
        if (endWaits)
            return kResultOk;
    }
    return edits->terminate();
}

void Vst3ControllerEnd::contentOutlives()
{
    const std::scoped_lock lock (turn);
    ++outliving;
}

void Vst3ControllerEnd::contentEnded()
{
    {
        const std::scoped_lock lock (turn);
        if (--outliving > 0 || !endWaits)
            return;
        endWaits = false;
    }
    edits->terminate();
}
