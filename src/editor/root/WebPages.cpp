#include "editor/root/WebPages.h"

#include "platform/Desktop.h"
#include "platform/Http.h"
#include "skin/dialogs/MessageDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
void tellWhereItPoints (const std::string& address)
{
    showMessageDialog ("Link Not Opened", "No program could open this link. It points to:\n" + juce::String (address),
                       nullptr);
}

/** Watches the programs that open links until they end, so that each is reaped, and tells the user of those that
    found nothing to open the link with. An opener that is still running after a while has found a program, which it
    waits for; it is watched on, less often. Lasts until JUCE shuts down. Message thread only. */
class LinkOpeners : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~LinkOpeners() override { clearSingletonInstance(); }

    void watch (platform::StartedProgram opener, std::string address)
    {
        openers.push_back ({ std::move (opener), std::move (address), juce::Time::getMillisecondCounter() });
        startTimer (pollMs);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (LinkOpeners)

private:
    static constexpr int pollMs = 50, patientPollMs = 1000;
    static constexpr juce::uint32 answerMs = 10000;

    struct Opener
    {
        platform::StartedProgram program;
        std::string address;
        juce::uint32 startedAt;
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        std::vector<std::string> unopened;

        std::erase_if (openers,
                       [&] (Opener& opener)
                       {
                           const auto state = opener.program.poll();
                           if (state == platform::StartedProgram::State::failed && now - opener.startedAt < answerMs)
                               unopened.push_back (opener.address);
                           return state != platform::StartedProgram::State::running;
                       });

        const bool anyNew =
            std::ranges::any_of (openers, [now] (const Opener& opener) { return now - opener.startedAt < answerMs; });

        if (openers.empty())
            stopTimer();
        else
            startTimer (anyNew ? pollMs : patientPollMs);

        for (const auto& address : unopened)
            tellWhereItPoints (address);
    }

    std::vector<Opener> openers;
};

JUCE_IMPLEMENT_SINGLETON (LinkOpeners)
} // namespace

void openWebPage (const std::string& address)
{
    if (!platform::isWebAddress (address))
        return;

    if (auto opener = platform::startOpening (address))
        LinkOpeners::getInstance()->watch (std::move (*opener), address);
    else
        tellWhereItPoints (address);
}

void openMakerPage()
{
    openWebPage (MVL_MAKER_ADDRESS);
}

void openOnlineManual()
{
    openWebPage (MVL_MANUAL_ADDRESS);
}
