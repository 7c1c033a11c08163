#pragma once

#include "plugin/Vst3Forwarding.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <mutex>

/** The end (terminate()) of JUCE's edit controller, put off while the window's content of one of its editors outlives
    the host's removal of its view (see Vst3View). JUCE's controller lets go of the processor as it ends, and the
    processor goes with the component's release, while that content reads the processor's parameters until it goes.
    A host that initialises the controller again meanwhile keeps it: the end that waited is not made. Shared by the
    controller and its views, as the content may outlive the controller. Any thread. */
class Vst3ControllerEnd
{
public:
    /** Takes a reference to JUCE's controller. */
    explicit Vst3ControllerEnd (Steinberg::FUnknown* juceController) : edits (juceController) {}

    /** Initialises JUCE's controller, which an end that waits then no longer ends. */
    Steinberg::tresult initialize (Steinberg::FUnknown* context);

    /** Ends JUCE's controller now, or once no content outlives its view's removal. */
    Steinberg::tresult terminate();

    /** A view's content outlives its removal, until contentEnded(). */
    void contentOutlives();

    /** The content that outlived its removal has gone: ends JUCE's controller if its end waits for no other. */
    void contentEnded();

private:
    vst3forwarding::Counted<Steinberg::Vst::IEditController> edits;
    // Under the turn: the views' content that outlives their removal, and whether the end waits for it. Held over
    // JUCE's initialisation and end too, so that an end that waited never comes after a later initialisation.
    // Recursive, as the host may be called back as JUCE's controller ends.
    std::recursive_mutex turn;
    int outliving = 0;
    bool endWaits = false;
};
