/*
 * Follows the lives of two kinds of singleton: one that exists while it has users, and one that
 * stays until the process exits. The test types make a life visible from outside, by counting live
 * objects, by failing on request or by printing when destroyed. A singleton lasts across tests in
 * one process, so tests use ids of their own, and the order of destruction at exit is watched in a
 * child process.
 */
#include "core/singletons/ScopedSingleton.h"
#include "core/singletons/SharedSingleton.h"
#include "core/system/CPUID.h"

#include <gmock/gmock.h>

#include <iostream>
#include <thread>

using namespace miniwl;
using namespace testing;

namespace
{
// Collects what is logged during its life. JUCE keeps only a pointer to the current logger, so the
// destructor has to take it back.
struct RecordedLog : juce::Logger
{
    RecordedLog() { setCurrentLogger (this); }
    ~RecordedLog() override { setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.push_back (message.toStdString()); }
    std::vector<std::string> lines;
};

/** Every id is a type of its own, and so a singleton of its own. */
template <int id>
struct Service
{
    Service()
    {
        // Clears the flag before throwing, so one setting fails one construction. A failed object
        // is not counted, as its destructor will not run either.
        if (std::exchange (failNext, false))
            throw std::runtime_error ("no");
        // Gives racing threads time to arrive while the object is still being made.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ++alive;
    }

    ~Service() { --alive; }

    static inline std::atomic<int> alive = 0;
    static inline bool failNext = false;
};

template <char name>
struct Announcing
{
    ~Announcing() { std::cerr << name; }
};

[[noreturn]] void endScopesOneByOne()
{
    ScopedSingleton<Announcing<'c'>, 1>::get();
    ScopedSingleton<Announcing<'b'>>::get();
    ScopedSingleton<Announcing<'a'>>::get();
    // Ending a scope that was never opened, or ending one twice, must do no harm. None of these
    // calls may destroy an object: a letter printed before "exit:" would fail the test.
    ScopedSingleton<Announcing<'x'>>::endScope();
    ScopedSingleton<Announcing<'a'>>::endScope();
    ScopedSingleton<Announcing<'a'>>::endScope();
    ScopedSingleton<Announcing<'b'>>::endScope();
    ScopedSingleton<CPUID::Gut>::endScope();
    std::cerr << "exit:";
    std::exit (0);
}
} // namespace

TEST (SharedSingleton, LivesFromTheFirstUserToTheLastAndLogsLaterLives)
{
    using Singleton = SharedSingleton<Service<0>>;
    const std::string name = typeid (Service<0>).name();
    // Declared before the users, so it outlives them and is still the logger when the last one
    // goes.
    const RecordedLog log;
    {
        auto first = std::make_unique<Singleton::User>();
        const Singleton::User second;
        EXPECT_EQ (&first->get(), &second.get());
        first.reset();
        EXPECT_EQ (Service<0>::alive, 1);
    }
    EXPECT_EQ (Service<0>::alive, 0);
    // Asking for the object without being a user gives null and creates nothing.
    EXPECT_EQ (Singleton::get(), nullptr);

    const Singleton::User third;
    for (int life = 0; life < 2; ++life)
        basekit::MiniWheelSharedSingleton<Service<0>>::User silent;
    // The first creation is not logged, but the first deletion and the second creation are. The
    // two lives of the other singleton type leave no line.
    EXPECT_THAT (log.lines, ElementsAre ("CountedSingleton delete:" + name, "CountedSingleton create:" + name));
}

TEST (Singletons, AFailedCreationIsTriedAgain)
{
    Service<1>::failNext = true;
    // The failed user must not stay counted: otherwise the next user would find no object, or the
    // last would not delete it.
    EXPECT_THROW (SharedSingleton<Service<1>>::User(), std::runtime_error);
    {
        const SharedSingleton<Service<1>>::User user;
        EXPECT_EQ (Service<1>::alive, 1);
    }
    EXPECT_EQ (Service<1>::alive, 0);

    Service<1>::failNext = true;
    EXPECT_THROW (ScopedSingleton<Service<1>>::get(), std::runtime_error);
    ScopedSingleton<Service<1>>::get();
    EXPECT_EQ (Service<1>::alive, 1);
}

TEST (ScopedSingleton, AllGoTogetherAtExitByPriorityAndThenNewestFirst)
{
    // This style starts the test program afresh for the child, so singletons made by earlier tests
    // are not there to interfere. The pattern covers all of the output: 'a' is newer than 'b', and
    // 'c' with priority 1 goes last.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (endScopesOneByOne(), ExitedWithCode (0), "^exit:abc$");
}

TEST (SingletonThreads, RacingCallersShareOneObject)
{
    {
        // The threads are joined at the end of this block, so the counts after it are final.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back (
                []
                {
                    ScopedSingleton<Service<2>>::get();
                    for (int round = 0; round < 10; ++round)
                    {
                        const basekit::MiniWheelSharedSingleton<Service<3>>::User user;
                        EXPECT_EQ (Service<3>::alive, 1);
                    }
                });
    }
    EXPECT_EQ (Service<2>::alive, 1);
    EXPECT_EQ (Service<3>::alive, 0);
}
