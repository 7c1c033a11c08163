// Lists suitesListed suites of testsPerSuite tests each, in the form a test program lists them in; runs none.
#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    constexpr int suitesListed = 40, testsPerSuite = 50;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            for (int suite = 0; suite < suitesListed; ++suite)
            {
                std::printf ("Suite%d.\n", suite);

                for (int test = 0; test < testsPerSuite; ++test)
                    std::printf ("  ATestWhoseNameIsLongEnoughToFillTheListInAFewLines%d\n", test);
            }

    return 0;
}
