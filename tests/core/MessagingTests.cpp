#include "core/messaging/MListener.h"
#include "core/messaging/MessageAsync.h"
#include "support/MessagePump.h"

#include <gmock/gmock.h>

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
