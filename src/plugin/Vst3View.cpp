#include "plugin/Vst3View.h"

#include "plugin/KeptMachinery.h"

#include <utility>

using namespace Steinberg;

Vst3View::Vst3View (IPlugView* juceView) : view (juceView), scale (juceView) {}

template <typename Call>
tresult Vst3View::whereContentIs (Call&& call, bool ends)
{
    // Without its window's content, JUCE's view takes no lock, and the message thread leaves it alone. Once a host
    // with a run loop has removed the view, nothing may answer the message thread's messages.
    if (!hasContent)
        return call();

    tresult result = kResultFalse;
    KeptMachinery::onMessageThread ([&] { result = call(); }, { this, ends });
    return result;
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
    // JUCE's view takes the message manager's lock as its window's content goes.
    const auto left = --users;
    if (left == 0)
        whereContentIs (
            [this]
            {
                delete this;
                return kResultOk;
            },
            true);
    return left;
}

tresult PLUGIN_API Vst3View::attached (void* parent, FIDString type)
{
    // With the host's run loop, JUCE makes the calling thread its message thread before it takes the lock.
    const auto attach = [&] { return view->attached (parent, type); };
    tresult result = kResultFalse;
    if (frame.offersRunLoop())
        result = attach();
    else
        KeptMachinery::onMessageThread ([&] { result = attach(); }, { this });

    if (result == kResultTrue)
        hasContent = true;
    return result;
}

tresult PLUGIN_API Vst3View::removed()
{
    const auto result = whereContentIs ([&] { return view->removed(); }, true);
    hasContent = false;
    return result;
}

tresult PLUGIN_API Vst3View::getSize (ViewRect* size)
{
    return whereContentIs ([&] { return view->getSize (size); });
}

tresult PLUGIN_API Vst3View::onSize (ViewRect* newSize)
{
    return whereContentIs ([&] { return view->onSize (newSize); });
}

tresult PLUGIN_API Vst3View::setFrame (IPlugFrame* hostFrame)
{
    return whereContentIs (
        [&]
        {
            frame.host = hostFrame;
            return view->setFrame (hostFrame == nullptr ? nullptr : &frame);
        });
}

tresult PLUGIN_API Vst3View::canResize()
{
    return whereContentIs ([&] { return view->canResize(); });
}

tresult PLUGIN_API Vst3View::checkSizeConstraint (ViewRect* rect)
{
    return whereContentIs ([&] { return view->checkSizeConstraint (rect); });
}

tresult PLUGIN_API Vst3View::setContentScaleFactor (ScaleFactor factor)
{
    return whereContentIs ([&] { return scale->setContentScaleFactor (factor); });
}

tresult PLUGIN_API Vst3View::Frame::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    QUERY_INTERFACE (iid, object, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE (iid, object, IPlugFrame::iid, IPlugFrame)
    *object = nullptr;
    tresult result = kNoInterface;
    onHostsThread ([&] (IPlugFrame& hostFrame) { result = hostFrame.queryInterface (iid, object); });
    return result;
}

tresult PLUGIN_API Vst3View::Frame::resizeView (IPlugView*, ViewRect* newSize)
{
    tresult result = kResultFalse;
    if (newSize == nullptr)
    {
        onHostsThread ([&] (IPlugFrame& hostFrame) { result = hostFrame.resizeView (&view, newSize); });
        return result;
    }

    // JUCE's view asks on the message thread, the later request in the middle of the earlier one's answer; but the
    // two answers run on two threads, and the earlier may end last.
    auto asked = [&]
    {
        const std::scoped_lock lock (sizes);
        latest = *newSize;
        return std::pair { ++requests, latest };
    }();
    onHostsThread (
        [&] (IPlugFrame& hostFrame)
        {
            for (;;)
            {
                result = hostFrame.resizeView (&view, &asked.second);
                const std::scoped_lock lock (sizes);
                if (answered <= asked.first)
                {
                    answered = asked.first;
                    return;
                }
                // A later size was answered before this one, which the host now has instead; unless the host has
                // taken its frame away meanwhile.
                if (host.load() != &hostFrame)
                    return;
                asked = { requests, latest };
            }
        });
    return result;
}

template <typename Call>
void Vst3View::Frame::onHostsThread (Call&& call)
{
    // JUCE's view asks in the middle of a host's call, which the message thread runs while the host's thread waits,
    // or of its own, while the host may be waiting for the message thread on one of its threads.
    KeptMachinery::onCallersThread (
        [&]
        {
            if (auto* const hostFrame = host.load())
                call (*hostFrame);
        },
        &view);
}

bool Vst3View::Frame::offersRunLoop() const
{
    auto* const hostFrame = host.load();
    Linux::IRunLoop* loop = nullptr;
    if (hostFrame == nullptr
        || hostFrame->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&loop)) != kResultOk
        || loop == nullptr)
        return false;

    loop->release();
    return true;
}
