# Flags for every target, ours and JUCE's alike.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(MVL_SANITIZER)
    set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1 -DNDEBUG -D_GLIBCXX_ASSERTIONS")
else()
    set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
    file(CREATE_LINK ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR}/compile_commands.json SYMBOLIC)
endif()

# No contraction into fused multiply-adds, so that every CPU level computes the same samples.
# No unique symbols, which would keep a host from ever unloading the plug-in.
add_compile_options(-fPIC -fvisibility=hidden -fvisibility-inlines-hidden -ffp-contract=off -fno-math-errno
                    -ffunction-sections -fdata-sections $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

# gold, not mold: mold 1.10 can misplace the read-only-after-relocation segment, and on some source folders (how long
# their path is decides it) spins for ever linking a test program.
add_link_options(-fuse-ld=gold -Wl,--gc-sections)

set(sanitizerFlags_address -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
set(sanitizerFlags_thread -fsanitize=thread)
set(sanitizerFlags_fuzzer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
# The sanitizer builds keep their line tables compressed: a build takes gigabytes, most of it debug sections.
if(MVL_SANITIZER)
    add_compile_options(${sanitizerFlags_${MVL_SANITIZER}} -fno-omit-frame-pointer -gz)
    add_link_options(${sanitizerFlags_${MVL_SANITIZER}} -gz)
endif()

set(MVL_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 raises these falsely inside the standard library once it is inlined into our code.
    list(APPEND MVL_WARNINGS -Wno-restrict)
    if(MVL_SANITIZER)
        list(APPEND MVL_WARNINGS -Wno-maybe-uninitialized -Wno-tsan)
    endif()
endif()

# These settings let checkouts in different folders share one cache, precompiled headers included.
find_program(MVL_CCACHE ccache)
if(MVL_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${MVL_CCACHE})
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
endif()

# The system's own interpreter, which sees the modules that packages.txt installs.
find_program(MVL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
