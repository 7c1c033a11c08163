#pragma once

#include "core/memory/Lasting.h"
#include "plugin/Vst3ControllerEnd.h"
#include "plugin/Vst3Forwarding.h"
#include "plugin/Vst3LentRunLoop.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class KeptMachinery;

/** The editor view that a VST3 host gets: JUCE's, except that its calls that take JUCE's message manager's lock, or
    that change or read the window's content, are made on the plug-in's message thread (see
    KeptMachinery::onMessageThread()): attaching, and while JUCE's view has that content, its removal, a frame, a
    size or a scale from the host, the questions about sizes, and its end. JUCE's view takes that lock as it attaches
    again, as its window's content goes at its removal or its end, and as a new scale reaches that content; the rest of
    the content it changes or reads without the lock, on whatever thread the host calls from, while the message thread
    paints it. Without the content, the calls are made where the host makes them, as JUCE's take no lock then.

    A host that offers a run loop through its frame has its view attached on its own thread: JUCE makes that thread its
    message thread as the view attaches, before it takes the lock, and the host's calls from that thread run there from
    then on. JUCE's view then reads from the X server, paints and flushes on the host's thread, in the loop's calls and
    in the host's calls to the view, where a write that finds the server gone would raise SIGPIPE and end a host that
    does not ignore it: so the loop that JUCE's view is given is one of this view's own, which makes the loop's calls
    with SIGPIPE held back (see Vst3LentRunLoop), and each of the host's calls that reaches JUCE's view holds it back
    too (see platform::WithoutPipeSignal).

    JUCE's view is handed a frame of this view's own, which asks the host's frame to resize this view, the one that the
    host knows, and hands on the host's frame's other interfaces, but for its run loop, in whose place it gives its
    own, which registers JUCE's handlers with the host's loop. What JUCE's view asks of
    it in the middle of a host's call is asked on the thread that made that call, as the host would have it, while the
    message thread waits; what it asks of its own on the plug-in's message thread, as its content changes size, is
    asked on a thread made for it, while the message thread answers the host's calls meanwhile (see
    KeptMachinery::onCallersThread()). Where the host answers an earlier size after a later one that JUCE's view asked
    for in the middle of it, the frame is asked again for the latest.

    The host's questions about sizes (getSize, canResize and a fixed-size editor's checkSizeConstraint) are answered
    from what JUCE's view answered last where its calls are made, after each of the calls that may change it and as
    the editor's content asks its frame for a size of its own: taken under the view's own lock, they wait for no
    message thread, which may be a host's run-loop thread that waits for a lock of the host's that the asking thread
    holds. Another editor that sets the desktop's scale as it opens changes them at once to the new host's units.

    A removal or a last release that the host makes in the middle of one of JUCE's view's calls, from another thread
    or in its answer to the view's frame, returns at once: the host may hold what that call waits for, such as a lock
    that its frame takes. JUCE's call goes on with its content, and the removal or the end is made once it has
    returned. Once a removal or a last release has returned, the host's frame is asked nothing more until the view is
    attached again, and once the host has taken its frame away, nothing more of it: only a call that has found the
    frame before goes on, as it waits for the host. Such a call holds a reference to the host's frame from the moment
    it finds it, so a host that lets go of its frame meanwhile has it end once the call has returned. A frame that
    keeps no count, freed as the host's call returns, could still be asked by a call that found it just before: the
    call cannot be waited for, as the host's answer may wait for what the host holds as it takes its frame away. The
    removal that waited is answered with the view's own run loop, which leaves the host's loop that the frame lent as
    JUCE's view attached, if any; it lets go of that loop as the view ends. A view that the host lets go of without a
    removal is removed as it ends, as JUCE's view leaves a run loop only at its removal. The controller's end waits for
    the content that outlives its removal (see Vst3ControllerEnd). Any thread. */
class Vst3View final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport
{
public:
    /** Takes a reference to JUCE's view, the editor of the controller that `controllerEnd` ends. On the message
        thread, where JUCE's view was made. */
    Vst3View (Steinberg::IPlugView* juceView, std::shared_ptr<Vst3ControllerEnd> controllerEnd);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++users; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override
    {
        return view->isPlatformTypeSupported (type);
    }
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel (float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode,
                                             Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16 key, Steinberg::int16 keyCode,
                                           Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

    Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

    /** Any thread, at the module's exit, with the machinery that the module kept: ends it, after the removals and
        the ends that wait for a call of JUCE's view where the exit runs on the message thread outside any. Where any
        still wait, it keeps the module's file loaded for good and leaves the machinery to the last of them, which ends
        it on a thread of its own: neither JUCE's call nor the message thread then runs in an unloaded module, and no
        message thread ends on itself. Waits for nothing, as the host may leave the module in its answer to JUCE's
        call, under a lock that the answer takes, or while the thread that runs the plug-in's messages waits for it. */
    static void endAtExit (std::unique_ptr<KeptMachinery> machinery);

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
        bool offersRunLoop();

        /** Any thread: the host's frame from now on, or none. */
        void setHost (Steinberg::IPlugFrame* hostFrame);

        /** Any thread: whether the host's frame may be asked, from now on; it may not between a removal and the next
            attachment. */
        void setOpen (bool open);

    private:
        /** A reference to the host's frame, taken as it is found askable, that keeps the frame for the call that
            asks it: a host that takes its frame away or removes the view meanwhile, from another thread, and lets go
            of the frame, has it end once that call has returned. Empty where the frame may not be asked. */
        class Held
        {
        public:
            explicit Held (Steinberg::IPlugFrame* referenced) : frame (referenced) {}
            ~Held()
            {
                if (frame != nullptr)
                    frame->release();
            }
            Held (const Held&) = delete;
            Held& operator= (const Held&) = delete;

            Steinberg::IPlugFrame* get() const { return frame; }

        private:
            Steinberg::IPlugFrame* const frame;
        };

        /** Calls the host's frame, if it may be asked, on the thread that made the host's call, if any. */
        template <typename Call>
        void onHostsThread (Call&& call);

        /** Whether the host's frame may be asked now. */
        bool isAskable();

        /** The host's frame, if it may be asked now, held for the caller. */
        Held askable();

        Vst3View& view;
        // Under the turn: the host's frame, which the host keeps for as long as the view has it, and whether it may
        // be asked. The sizes that JUCE's view asks the host for, counted in the order asked, and the latest one asked
        // for that the host has answered.
        std::mutex turn;
        Steinberg::IPlugFrame* host = nullptr;
        bool open = true;
        Steinberg::ViewRect latest;
        std::uint64_t requests = 0, answered = 0;
    };

    /** What a message posted to finish what waits finds: the view, for as long as it lives. */
    struct Finisher
    {
        // Made by make_shared, which clang 14 cannot give an aggregate.
        explicit Finisher (Vst3View* of) : view (of) {}

        Vst3View* view;
        // Recursive, as the view may end in the finish that holds it.
        std::recursive_mutex lock;
    };

    /** Tells the controller's end whether the window's content outlives the view's removal, and that it has gone once
        the view, and JUCE's view with it, has ended. */
    class Outliving
    {
    public:
        explicit Outliving (std::shared_ptr<Vst3ControllerEnd> end) : controllerEnd (std::move (end)) {}
        ~Outliving() { set (false); }
        Outliving (const Outliving&) = delete;
        Outliving& operator= (const Outliving&) = delete;

        void set (bool outlives);

    private:
        const std::shared_ptr<Vst3ControllerEnd> controllerEnd;
        std::atomic<bool> outliving = false;
    };

    /** What JUCE's view answers about sizes where it has its window's content: the content's size in the host's
        units, whether it can resize, and the desktop's scale, by which JUCE's view converts to the host's units. */
    struct Answers
    {
        Steinberg::tresult sized = Steinberg::kResultFalse;
        Steinberg::ViewRect size;
        Steinberg::tresult resizes = Steinberg::kResultFalse;
        float desktopScale = 1.0f;
    };

    ~Vst3View();

    /** Where JUCE's view makes its calls, once one has returned or as its content asks for a size: keeps what it now
        answers about sizes. */
    void keepAnswers();

    /** What JUCE's view would answer about sizes now: nothing where a removal that waited has no call left to wait
        for, as JUCE's view then has its content removed before it answers. Any thread. */
    Answers answersNow();

    /** Makes the call on the message thread while JUCE's view has its window's content; where it is made otherwise.
        The call counts among the calls of JUCE's view in progress. */
    template <typename Call>
    Steinberg::tresult whereContentIs (Call&& call);

    /** Counts a call of JUCE's view in progress, and then makes it; where it is the outermost, what waits for it is
        done first, and then, once it has returned. It may end the view. */
    template <typename Call>
    void inTurn (Call&& call);

    /** Where JUCE's view is in no call, the removal that waits for it, and the view's end, if they do. */
    void finishWaiting();

    /** The message thread: finishes what waits for the view that `finisher` finds, if it still lives. */
    static void finish (Finisher& finisher);

    /** Ends the machinery that the module's exit left to the views that waited, once none waits. */
    static void endLeftOver();

    /** Counts the view among those whose removal or end waits, until it settles. */
    void await();
    void settle();

    /** Lets JUCE's view remove its window's content, which counts among its calls in progress meanwhile. */
    Steinberg::tresult removeContent();

    // The views whose removal or end waits for a call of JUCE's view to end; under the same turn, the machinery that
    // the module's exit left to them, if any (in the source). The process's exit leaves them as they are: the message
    // thread may still settle a view then.
    static inline std::mutex awaitingTurn;
    static inline miniwl::Lasting<std::vector<std::shared_ptr<Finisher>>> lastingAwaiting;
    static inline std::vector<std::shared_ptr<Finisher>>& awaiting = lastingAwaiting.value;

    // The desktop's scale as the last of the views' answers found it. Every editor sets it as it opens, which is
    // where its view then keeps its answers, on the message thread.
    static inline std::atomic<float> desktopsScale = 1.0f;

    std::atomic<Steinberg::uint32> users { 1 };
    // Under their own turn, which is held for nothing else.
    std::mutex answersTurn;
    Answers answers;
    // JUCE's view makes its window's content as it is made and as it attaches, and lets it go at its removal. The
    // host's calls on a view take turns.
    std::atomic<bool> hasContent = true;
    // The calls of JUCE's view in progress, the removal and the end that wait for them, if any.
    std::atomic<int> inProgress = 0;
    std::atomic<bool> removalWaits = false, endWaits = false;
    const std::shared_ptr<Finisher> finisher = std::make_shared<Finisher> (this);
    // End after JUCE's view, which may leave the run loop as it ends.
    Outliving outliving;
    Vst3LentRunLoop lentLoop;
    vst3forwarding::Counted<Steinberg::IPlugView> view;
    vst3forwarding::Counted<Steinberg::IPlugViewContentScaleSupport> scale;
    Frame frame { *this };
};
