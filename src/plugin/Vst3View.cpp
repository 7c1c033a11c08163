#include "plugin/Vst3View.h"

#include "plugin/KeptMachinery.h"

#include "platform/System.h"
#include "platform/Threads.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace
{
// Under the views' awaiting turn; the process's exit leaves it as it is, as the message thread may still take it.
miniwl::Lasting<std::unique_ptr<KeptMachinery>> left;
std::unique_ptr<KeptMachinery>& leftToTheLast = left.value;

/** The threads that end the machinery that the module's exit left to the views, which the process's exit waits for
    before the module's statics, the machinery's among them, go. */
class Enders
{
public:
    /** Ends the machinery on a thread of its own; without one, or once the process's exit has joined them, the
        machinery stays: a thread made then would still run as the module's statics go. */
    static void end (std::unique_ptr<KeptMachinery> machinery)
    {
        const std::scoped_lock lock (turn);
        static const bool joinedAtExit = std::atexit (joinAll) == 0;
        if (!joinedAtExit || exiting)
            return (void) machinery.release();
        joinEnded();
        auto held = std::make_shared<std::unique_ptr<KeptMachinery>> (std::move (machinery));
        auto ended = std::make_shared<std::atomic<bool>> (false);
        try
        {
            threads.push_back ({ std::thread (
                                     [held, ended]
                                     {
                                         held->reset();
                                         *ended = true;
                                     }),
                                 ended });
        }
        catch (const std::system_error&)
        {
            (void) held->release();
        }
    }

private:
    struct Ender
    {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> ended;
    };

    /** Under the turn: a thread that has ended keeps its stack until it is joined, so a host that leaves the module
        again and again would otherwise gather them. One that is still ending may wait for the thread that calls. */
    static void joinEnded()
    {
        std::erase_if (threads,
                       [] (Ender& ender)
                       {
                           if (!*ender.ended)
                               return false;
                           ender.thread.join();
                           return true;
                       });
    }

    static void joinAll()
    {
        const std::scoped_lock lock (turn);
        exiting = true;
        for (auto& ender : threads)
            ender.thread.join();
        threads.clear();
    }

    static inline std::mutex turn;
    static inline std::vector<Ender> threads;
    static inline bool exiting = false;
};
} // namespace

Vst3View::Vst3View (IPlugView* juceView, std::shared_ptr<Vst3ControllerEnd> controllerEnd)
    : outliving (std::move (controllerEnd)), view (juceView), scale (juceView)
{
    keepAnswers();
}

Vst3View::~Vst3View()
{
    // A finish posted meanwhile, on the message thread, finds the view or nothing.
    const std::scoped_lock lock (finisher->lock);
    finisher->view = nullptr;
    settle();
}

template <typename Call>
tresult Vst3View::whereContentIs (Call&& call)
{
    // Without its window's content, JUCE's view takes no lock, and the message thread leaves it alone. Once a host
    // with a run loop has removed the view, nothing may answer the message thread's messages. The answers about
    // sizes change only with the content, and are kept where it is.
    tresult result = kResultFalse;
    const bool whereContentIsNow = hasContent;
    const auto made = [&]
    {
        inTurn (
            [&]
            {
                result = call();
                if (whereContentIsNow && hasContent)
                    keepAnswers();
            });
    };
    if (!whereContentIsNow)
        made();
    else
        KeptMachinery::onMessageThread (made);
    return result;
}

template <typename Call>
void Vst3View::inTurn (Call&& call)
{
    // A call that comes after a removal has waited for JUCE's own resize finds the content removed.
    if (inProgress == 0 && removalWaits)
        removeContent();

    ++inProgress;
    call();
    if (--inProgress == 0)
    {
        // Held past the view's end, which the view's own share of it may not outlast.
        {
            const auto held = finisher;
            const std::scoped_lock lock (held->lock);
            finishWaiting();
        }
        endLeftOver();
    }
}

void Vst3View::finishWaiting()
{
    // Under the finisher's lock: where a removed view ends on a host's thread, a finish posted before may still run.
    // A view that the host lets go of without removing it is removed first: JUCE's view leaves a run loop only as it
    // is removed, and would go on using this view's loop, which ends with it, for every other editor's.
    if (removalWaits || (endWaits && hasContent))
        removeContent();
    if (endWaits.exchange (false))
        delete this;
    else
        settle();
}

void Vst3View::await()
{
    const std::scoped_lock lock (awaitingTurn);
    if (std::ranges::find (awaiting, finisher) == awaiting.end())
        awaiting.push_back (finisher);
}

void Vst3View::settle()
{
    const std::scoped_lock lock (awaitingTurn);
    std::erase (awaiting, finisher);
    // What stays as the process ends keeps nothing once none waits, as the module's file may then be unloaded.
    if (awaiting.empty())
        std::vector<std::shared_ptr<Finisher>>().swap (awaiting);
}

tresult Vst3View::removeContent()
{
    // JUCE's view asks its frame for the run loop as it removes its content, and leaves the loop: the host may let go
    // of the view in the loop's answer, or in a call that the message thread runs while it waits for the frame. The
    // removal counts as a call in progress, so that such an end is left to the call or the finish that removes.
    // From its start, the removal has been made for the host, which is answered as by a view without content.
    {
        const std::scoped_lock lock (answersTurn);
        answers = {};
    }
    removalWaits = false;
    ++inProgress;
    const auto result = view->removed();
    hasContent = false;
    outliving.set (false);
    --inProgress;
    return result;
}

void Vst3View::Outliving::set (bool outlives)
{
    if (outliving.exchange (outlives) == outlives)
        return;
    if (outlives)
        controllerEnd->contentOutlives();
    else
        controllerEnd->contentEnded();
}

tresult PLUGIN_API Vst3View::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    QUERY_INTERFACE (iid, object, FUnknown::iid, IPlugView)
    QUERY_INTERFACE (iid, object, IPlugView::iid, IPlugView)
    if (scale)
        QUERY_INTERFACE (iid, object, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3View::release()
{
    // JUCE's view takes the message manager's lock as its window's content goes. The host may free its frame once
    // this returns, and JUCE's view asks its frame nothing as it ends.
    const auto left = --users;
    if (left == 0)
    {
        const platform::WithoutPipeSignal quiet;
        frame.setOpen (false);
        whereContentIs (
            [this]
            {
                endWaits = true;
                if (inProgress > 1)
                    await();
                if (inProgress > 1 && hasContent)
                    outliving.set (true);
                return kResultOk;
            });
    }
    return left;
}

tresult PLUGIN_API Vst3View::attached (void* parent, FIDString type)
{
    const platform::WithoutPipeSignal quiet;
    // With the host's run loop, JUCE makes the calling thread its message thread before it takes the lock. An
    // attachment in the middle of a call, after a removal that waits for it, shows the content that it would remove.
    frame.setOpen (true);
    tresult result = kResultFalse;
    const auto attach = [&]
    {
        inTurn (
            [&]
            {
                removalWaits = false;
                outliving.set (false);
                result = view->attached (parent, type);
                keepAnswers();
            });
    };
    if (frame.offersRunLoop())
        attach();
    else
        KeptMachinery::onMessageThread (attach);

    if (result == kResultTrue)
        hasContent = true;
    return result;
}

tresult PLUGIN_API Vst3View::removed()
{
    const platform::WithoutPipeSignal quiet;
    // JUCE's view asks its frame for the run loop as it removes its content, while the host's call lasts.
    const auto result = whereContentIs (
        [this]
        {
            if (inProgress == 1)
                return removeContent();
            removalWaits = true;
            await();
            outliving.set (true);
            return tresult { kResultOk };
        });
    frame.setOpen (false);
    return result;
}

namespace
{
/** JUCE's view's conversions between its content's units and the host's, by the desktop's scale. */
ViewRect toHostsUnits (ViewRect rect, float scale)
{
    if (juce::approximatelyEqual (scale, 1.0f))
        return rect;
    const auto to = [scale] (int32 corner) { return juce::roundToInt (static_cast<float> (corner) * scale); };
    return { to (rect.left), to (rect.top), to (rect.right), to (rect.bottom) };
}

ViewRect fromHostsUnits (ViewRect rect, float scale)
{
    if (juce::approximatelyEqual (scale, 1.0f))
        return rect;
    const auto from = [scale] (int32 corner) { return juce::roundToInt (static_cast<float> (corner) / scale); };
    return { from (rect.left), from (rect.top), from (rect.right), from (rect.bottom) };
}

/** The length in the content's units that JUCE's view gave in the host's as `length`. The desktop's scale is never
    below 1 (see UiScale), so at most one whole length rounds to it. */
int32 inContentsUnits (int32 length, float scale)
{
    if (juce::approximatelyEqual (scale, 1.0f))
        return length;
    const auto nearest = juce::roundToInt (static_cast<float> (length) / scale);
    for (const auto candidate : { nearest, nearest - 1, nearest + 1 })
        if (toHostsUnits ({ 0, 0, candidate, 0 }, scale).right == length)
            return candidate;
    return nearest;
}
} // namespace

void Vst3View::keepAnswers()
{
    // Without its content, JUCE's view answers no on any thread, and the desktop is not to be asked there.
    Answers now;
    Steinberg::ViewRect size;
    now.sized = view->getSize (&size);
    now.resizes = view->canResize();
    if (now.sized == kResultTrue)
    {
        now.size = size;
        now.desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();
        // Before the answers, which then never come with an earlier scale than the desktop's.
        desktopsScale = now.desktopScale;
    }
    const std::scoped_lock lock (answersTurn);
    answers = now;
}

Vst3View::Answers Vst3View::answersNow()
{
    // As a call that comes after a removal has waited for JUCE's own resize finds the content removed.
    if (inProgress == 0 && removalWaits)
        return {};
    auto kept = [this]
    {
        const std::scoped_lock lock (answersTurn);
        return answers;
    }();

    // Another editor that opened since at another scale has changed the host's units, not the content's size.
    const float scaleNow = desktopsScale;
    if (kept.sized != kResultTrue || juce::approximatelyEqual (kept.desktopScale, scaleNow))
        return kept;
    kept.size = toHostsUnits ({ 0, 0, inContentsUnits (kept.size.right - kept.size.left, kept.desktopScale),
                                inContentsUnits (kept.size.bottom - kept.size.top, kept.desktopScale) },
                              scaleNow);
    kept.desktopScale = scaleNow;
    return kept;
}

tresult PLUGIN_API Vst3View::getSize (ViewRect* size)
{
    const auto kept = answersNow();
    if (size == nullptr || kept.sized != kResultTrue)
        return kResultFalse;
    *size = kept.size;
    return kResultTrue;
}

tresult PLUGIN_API Vst3View::onSize (ViewRect* newSize)
{
    const platform::WithoutPipeSignal quiet;
    return whereContentIs ([&] { return view->onSize (newSize); });
}

tresult PLUGIN_API Vst3View::setFrame (IPlugFrame* hostFrame)
{
    const platform::WithoutPipeSignal quiet;
    frame.setHost (hostFrame);
    return whereContentIs ([&] { return view->setFrame (hostFrame == nullptr ? nullptr : &frame); });
}

tresult PLUGIN_API Vst3View::canResize()
{
    return answersNow().resizes;
}

tresult PLUGIN_API Vst3View::checkSizeConstraint (ViewRect* rect)
{
    // A resizable editor's constraints are its own, which only JUCE's view reads; this product's editor has none.
    const auto kept = answersNow();
    if (rect == nullptr || kept.sized != kResultTrue)
        return kResultFalse;
    if (kept.resizes == kResultTrue)
    {
        const platform::WithoutPipeSignal quiet;
        return whereContentIs ([&] { return view->checkSizeConstraint (rect); });
    }

    // JUCE's view keeps a fixed editor's size where the asked rectangle begins, in the content's units.
    auto fixed = fromHostsUnits (*rect, kept.desktopScale);
    fixed.right = fixed.left + inContentsUnits (kept.size.right - kept.size.left, kept.desktopScale);
    fixed.bottom = fixed.top + inContentsUnits (kept.size.bottom - kept.size.top, kept.desktopScale);
    *rect = toHostsUnits (fixed, kept.desktopScale);
    return kResultTrue;
}

// As every host's call that reaches JUCE's view, these hold SIGPIPE back: with a lent run loop they are made on the
// host's thread, and JUCE's view may write to the X server in them.
tresult PLUGIN_API Vst3View::onWheel (float distance)
{
    const platform::WithoutPipeSignal quiet;
    return view->onWheel (distance);
}

tresult PLUGIN_API Vst3View::onKeyDown (char16 key, int16 keyCode, int16 modifiers)
{
    const platform::WithoutPipeSignal quiet;
    return view->onKeyDown (key, keyCode, modifiers);
}

tresult PLUGIN_API Vst3View::onKeyUp (char16 key, int16 keyCode, int16 modifiers)
{
    const platform::WithoutPipeSignal quiet;
    return view->onKeyUp (key, keyCode, modifiers);
}

tresult PLUGIN_API Vst3View::onFocus (TBool state)
{
    const platform::WithoutPipeSignal quiet;
    return view->onFocus (state);
}

tresult PLUGIN_API Vst3View::setContentScaleFactor (ScaleFactor factor)
{
    const platform::WithoutPipeSignal quiet;
    return whereContentIs ([&] { return scale->setContentScaleFactor (factor); });
}

tresult PLUGIN_API Vst3View::Frame::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    QUERY_INTERFACE (iid, object, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE (iid, object, IPlugFrame::iid, IPlugFrame)
    *object = nullptr;
    const bool forLoop = FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid);
    tresult result = kNoInterface;
    bool asked = false;
    onHostsThread (
        [&] (IPlugFrame& hostFrame)
        {
            asked = true;
            result = hostFrame.queryInterface (iid, object);
            if (forLoop && result == kResultOk && *object != nullptr)
            {
                auto* const hostsLoop = static_cast<Linux::IRunLoop*> (*object);
                view.lentLoop.lend (hostsLoop);
                hostsLoop->release();
            }
        });
    if (!forLoop || (asked && (result != kResultOk || *object == nullptr)))
        return result;

    // A removal that waited for JUCE's call leaves the loop that JUCE's view was given as it attached.
    if (!view.lentLoop.isLent())
        return asked ? result : kNoInterface;
    *object = nullptr;
    return view.lentLoop.queryInterface (iid, object);
}

tresult PLUGIN_API Vst3View::Frame::resizeView (IPlugView*, ViewRect* newSize)
{
    // JUCE's view asks where its content is, once the content has its new size.
    view.keepAnswers();
    tresult result = kResultFalse;
    if (newSize == nullptr)
    {
        onHostsThread ([&] (IPlugFrame& hostFrame) { result = hostFrame.resizeView (&view, newSize); });
        return result;
    }

    // JUCE's view asks on the message thread, the later request in the middle of the earlier one's answer; but the
    // two answers run on two threads, and the earlier may end last.
    ++view.inProgress;
    auto asked = [&]
    {
        const std::scoped_lock lock (turn);
        latest = *newSize;
        return std::pair { ++requests, latest };
    }();
    onHostsThread (
        [&] (IPlugFrame& hostFrame)
        {
            for (;;)
            {
                result = hostFrame.resizeView (&view, &asked.second);
                const std::scoped_lock lock (turn);
                if (answered <= asked.first)
                {
                    answered = asked.first;
                    return;
                }
                // A later size was answered before this one, which the host now has instead; unless the host has
                // taken its frame away or removed the view meanwhile.
                if (!open || host != &hostFrame)
                    return;
                asked = { requests, latest };
            }
        });

    // JUCE's own resize goes on with the content once this returns: what waits for it is done once the message
    // thread is done with it.
    if (--view.inProgress == 0 && (view.removalWaits || view.endWaits))
        juce::MessageManager::callAsync ([finisher = view.finisher] { finish (*finisher); });
    return result;
}

void Vst3View::finish (Finisher& finisher)
{
    {
        const std::scoped_lock lock (finisher.lock);
        if (finisher.view != nullptr && finisher.view->inProgress == 0)
            finisher.view->finishWaiting();
    }
    endLeftOver();
}

void Vst3View::endAtExit (std::unique_ptr<KeptMachinery> machinery)
{
    // Each finish settles its view, or ends it, which settles it.
    auto* const manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
    {
        const auto waitingNow = []
        {
            const std::scoped_lock lock (awaitingTurn);
            return awaiting;
        }();
        for (const auto& finisher : waitingNow)
            finish (*finisher);
    }

    // A finish that comes later runs the module's code, and may end the last of JUCE's instances, which leave the
    // machinery's end to the last user of it: the file is made to stay loaded before the host can unload it.
    {
        const std::scoped_lock lock (awaitingTurn);
        if (!awaiting.empty())
        {
            platform::keepModuleLoaded();
            leftToTheLast = std::move (machinery);
            return;
        }
    }
    machinery.reset();
}

void Vst3View::endLeftOver()
{
    // The view's finish runs on the message thread, whose end waits for it.
    std::unique_ptr<KeptMachinery> machinery;
    {
        const std::scoped_lock lock (awaitingTurn);
        if (!awaiting.empty() || leftToTheLast == nullptr)
            return;
        machinery = std::move (leftToTheLast);
    }
    Enders::end (std::move (machinery));
}

template <typename Call>
void Vst3View::Frame::onHostsThread (Call&& call)
{
    // JUCE's view asks in the middle of a host's call, which the message thread runs while the host's thread waits,
    // or of its own, while the host may be waiting for the message thread on one of its threads. A frame that may not
    // be asked has nothing to wait for, and the message thread then runs no other call in the middle of this one, as
    // JUCE's view asks for the run loop in the middle of a removal that waited.
    if (!isAskable())
        return;
    KeptMachinery::onCallersThread (
        [&]
        {
            if (const auto held = askable(); held.get() != nullptr)
                call (*held.get());
        });
}

bool Vst3View::Frame::isAskable()
{
    const std::scoped_lock lock (turn);
    return open && host != nullptr;
}

Vst3View::Frame::Held Vst3View::Frame::askable()
{
    // Taken in the turn in which the host's frame is found, which a host that takes it away waits for: the host's
    // count is the host's to keep, and waits for nothing of the plug-in's.
    const std::scoped_lock lock (turn);
    if (!open || host == nullptr)
        return Held (nullptr);
    host->addRef();
    return Held (host);
}

void Vst3View::Frame::setHost (IPlugFrame* hostFrame)
{
    const std::scoped_lock lock (turn);
    host = hostFrame;
}

void Vst3View::Frame::setOpen (bool isOpen)
{
    const std::scoped_lock lock (turn);
    open = isOpen;
}

bool Vst3View::Frame::offersRunLoop()
{
    const auto held = askable();
    Linux::IRunLoop* offered = nullptr;
    if (held.get() == nullptr
        || held.get()->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&offered)) != kResultOk
        || offered == nullptr)
        return false;

    offered->release();
    return true;
}
