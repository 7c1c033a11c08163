include(GoogleTest)

# mvl_discover_tests(TARGET [OPTION...])
#
# gtest_discover_tests() with the OPTIONs, listing the tests of TARGET as a test run starts, under a lock of its own.
# Two runs that start at once, each on a program built since its tests were last listed, would both write the list,
# the one into the other's, and run some tests twice or leave some out.
function(mvl_discover_tests target)
    gtest_discover_tests(${target} ${ARGN} DISCOVERY_MODE PRE_TEST)

    get_property(included DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK included listing)
    set(locked ${CMAKE_CURRENT_BINARY_DIR}/${target}_locked_include.cmake)
    set(lock ${CMAKE_CURRENT_BINARY_DIR}/${target}_list.lock)
    # A lock held only while this file is read (GUARD FILE) crashes the test runner, which reads it without a file
    # scope of its own; the process's lock is let go as soon as the list is read instead.
    file(WRITE ${locked} "file(LOCK [==[${lock}]==])\n"
                         "include([==[${listing}]==])\n"
                         "file(LOCK [==[${lock}]==] RELEASE)\n")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${included} ${locked})
endfunction()
