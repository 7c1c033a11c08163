#pragma once

#include "plugin/Vst3Forwarding.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <atomic>
#include <cstdint>
#include <mutex>

/** The editor view that a VST3 host gets: JUCE's, except that its calls that take JUCE's message manager's lock, or
    that change or read the window's content, are made on the plug-in's message thread (see
    KeptMachinery::onMessageThread()): attaching, and while JUCE's view has that content, its removal, a frame, a
    size or a scale from the host, the questions about sizes, and its end. JUCE's view takes that lock as it attaches
    again, as its window's content goes at its removal or its end, and as a new scale reaches that content; the rest of
    the content it changes or reads without the lock, on whatever thread the host calls from, while the message thread
    paints it. Without the content, the calls are made where the host makes them, as JUCE's take no lock then.

    A host that offers a run loop through its frame has its view attached on its own thread: JUCE makes that thread its
    message thread as the view attaches, before it takes the lock, and the host's calls from that thread run there from
    then on.

    JUCE's view is handed a frame of this view's own, which asks the host's frame to resize this view, the one that the
    host knows, and hands on the host's frame's other interfaces, its run loop among them. What JUCE's view asks of
    it in the middle of a host's call is asked on the thread that made that call, as the host would have it, while the
    message thread waits; what it asks of its own on the plug-in's message thread, as its content changes size, is
    asked on a thread made for it, while the message thread answers the host's calls meanwhile (see
    KeptMachinery::onCallersThread()). Where the host answers an earlier size after a later one that JUCE's view asked
    for in the middle of it, the frame is asked again for the latest. A removal or a last release that a host's thread
    makes meanwhile, or in the middle of another thread's call of this view, waits for JUCE's view to finish that call,
    which goes on with its content. Any thread. */
class Vst3View final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport
{
public:
    /** Takes a reference to JUCE's view. */
    explicit Vst3View (Steinberg::IPlugView* juceView);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++users; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override
    {
        return view->isPlatformTypeSupported (type);
    }
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel (float distance) override { return view->onWheel (distance); }
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode,
                                             Steinberg::int16 modifiers) override
    {
        return view->onKeyDown (key, keyCode, modifiers);
    }
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16 key, Steinberg::int16 keyCode,
                                           Steinberg::int16 modifiers) override
    {
        return view->onKeyUp (key, keyCode, modifiers);
    }
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool state) override { return view->onFocus (state); }
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

    Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

private:
    /** The frame that JUCE's view is given. It lives as long as this view, whose count it shares. */
    class Frame final : public Steinberg::IPlugFrame
    {
    public:
        explicit Frame (Vst3View& owner) : view (owner) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return view.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return view.release(); }
        Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect* newSize) override;

        /** Whether the host's frame offers a run loop. */
        bool offersRunLoop() const;

        // The host's, set on the message thread as JUCE's view is given this frame; the host keeps it for as long as
        // the view has it.
        std::atomic<Steinberg::IPlugFrame*> host = nullptr;

    private:
        /** Calls the host's frame, if any, on the thread that made the host's call, if any. */
        template <typename Call>
        void onHostsThread (Call&& call);

        Vst3View& view;
        // The sizes that JUCE's view asks the host for, counted in the order asked, and the latest one asked for that
        // the host has answered.
        std::mutex sizes;
        Steinberg::ViewRect latest;
        std::uint64_t requests = 0, answered = 0;
    };

    /** Makes the call on the message thread while JUCE's view has its window's content; where it is made otherwise.
        A call that `ends` that content, or the view, never runs in the middle of another call of this view's on the
        message thread, or of a call that JUCE's view makes of its own into the host. */
    template <typename Call>
    Steinberg::tresult whereContentIs (Call&& call, bool ends = false);

    std::atomic<Steinberg::uint32> users { 1 };
    // JUCE's view makes its window's content as it is made and as it attaches, and lets it go at its removal. The
    // host's calls on a view take turns.
    std::atomic<bool> hasContent = true;
    vst3forwarding::Counted<Steinberg::IPlugView> view;
    vst3forwarding::Counted<Steinberg::IPlugViewContentScaleSupport> scale;
    Frame frame { *this };
};
