#include "core/messaging/MListener.h"
#include "core/messaging/MessageAsync.h"
#include "support/MessagePump.h"
#include "support/ProcessOfItsOwn.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace miniwl;
using namespace testing;

namespace
{
struct Named : virtual MListener
{
    Named (char letter, MListenerManger& subject) : name (letter) { listenTo (subject); }

    void changed (std::string& calls)
    {
        calls += name;
        if (reaction)
            reaction();
    }

    char name;
    std::function<void()> reaction;
};

std::string notify (const MListenerManger& subject)
{
    std::string calls;
    subject.callListeners<Named> (&Named::changed, calls);
    return calls;
}
} // namespace

TEST (Listeners, TwiceRegisteredTheyAreCalledOnceAndMayDieInEitherOrder)
{
    for (const bool subjectFirst : { true, false })
    {
        auto subject = std::make_unique<MListenerManger>();
        auto listener = std::make_unique<Named> ('a', *subject);
        subject->addListener (listener.get());
        EXPECT_EQ (notify (*subject), "a");

        if (subjectFirst)
            subject.reset();
        listener.reset();
        EXPECT_TRUE (subjectFirst || subject->getNumListeners() == 0);
    }
}

TEST (Listeners, ChangesDuringANotificationNeitherSkipNorRepeatAnyone)
{
    MListenerManger subject;
    MListener otherInterface;
    Named a ('a', subject), b ('b', subject), c ('c', subject), d ('d', subject);
    otherInterface.listenTo (subject);
    EXPECT_EQ (notify (subject), "dcba");

    d.reaction = [&] { subject.removeListener (&d); };
    c.reaction = [&] { subject.removeListener (&a); };
    b.reaction = [&] { subject.addListener (&d); };
    EXPECT_EQ (notify (subject), "dcb");
}

TEST (Listeners, ACallbackMayDestroyTheSubject)
{
    auto subject = std::make_unique<MListenerManger>();
    Named a ('a', *subject), b ('b', *subject);
    b.reaction = [&] { subject.reset(); };

    std::string calls;
    EXPECT_FALSE (subject->callListeners<Named> (&Named::changed, calls));
    EXPECT_EQ (calls, "b");
}

TEST (MessageAsync, RunsInOrderOnlyForLivingOwnersAndContainsExceptions)
{
    std::string calls;
    MessageAsync owner;
    auto doomed = std::make_unique<MessageAsync>();

    const int first = owner.post ([&] { calls += 'a'; });
    MessageAsync().post ([&] { calls += 'x'; });
    owner.post ([] { throw 3; });
    doomed->post ([&] { doomed.reset(); });
    doomed->post ([&] { calls += 'y'; });
    EXPECT_NE (owner.post ([&] { calls += 'b'; }), first);
    EXPECT_EQ (calls, "");

    test::pumpMessages();
    EXPECT_EQ (calls, "ab");
}

TEST (MessageAsyncThreads, PostsFromOtherThreadsArriveOnTheMessageThread)
{
    MessageAsync owner;
    int arrived = 0;
    const auto postMany = [&]
    {
        for (int i = 0; i < 200; ++i)
            owner.post ([&] { ++arrived; });
    };
    const std::jthread first (postMany), second (postMany);
    EXPECT_TRUE (test::pumpUntil ([&] { return arrived == 400; }));
}

namespace
{
constexpr const char* ownerEndsVariable = "MVL_OWNER_ENDS_AS_THE_PROCESS_ENDS";

// Relaxed: the two threads' uses of the registry are ordered by nothing but the registry itself, as a module's message
// thread and the process's exit are.
std::atomic<bool> posted = false, exitBegun = false, ownerEnded = false;

/** The part of the process's exit that comes after the end of what was made after it was set: lets the owner's thread
    post and end the owner, and waits for it. */
void letTheOwnerEnd()
{
    exitBegun.store (true, std::memory_order_relaxed);
    while (!ownerEnded.load (std::memory_order_relaxed))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

// The part of the test below that runs in a process of its own; skipped in the test's own process.
TEST (MessageAsyncThreads, PartThatEndsItsProcessWhileAnOwnerPostsAndEnds)
{
    if (std::getenv (ownerEndsVariable) == nullptr)
        GTEST_SKIP() << "the part of a test that runs it in a process of its own";

    // Before any owner is made, so that it runs after the end of every static that the owner's first post makes.
    if (std::atexit (letTheOwnerEnd) != 0)
        std::_Exit (4);
    std::thread (
        []
        {
            auto owner = std::make_unique<MessageAsync>();
            owner->post ([] {});
            posted.store (true, std::memory_order_relaxed);
            while (!exitBegun.load (std::memory_order_relaxed))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            owner->post ([] {});
            owner.reset();
            ownerEnded.store (true, std::memory_order_relaxed);
        })
        .detach();
    while (!posted.load (std::memory_order_relaxed))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::exit (EXIT_SUCCESS);
}

// An owner that a thread of a module posts for and ends as the process's statics go, before or after the rest of
// them, finds its callbacks' registry as it was.
TEST (MessageAsyncThreads, AnOwnerPostsAndEndsOnAnotherThreadWhileTheProcessEnds)
{
    EXPECT_EQ (test::runInProcessOfItsOwn ("MessageAsyncThreads.PartThatEndsItsProcessWhileAnOwnerPostsAndEnds",
                                           ownerEndsVariable, "1", std::chrono::seconds (60)),
               EXIT_SUCCESS);
}
