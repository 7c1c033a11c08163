# mvl_add_precompiled_header(NAME HEADER...): a target whose precompiled header others reuse.
function(mvl_add_precompiled_header name)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "")
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE juce_headers)
    target_precompile_headers(${name} PRIVATE ${ARGN})

    # GCC never writes the same precompiled header twice, so ccache is told what went into it instead.
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.gch.sum
         CONTENT "${ARGN} ${CMAKE_CXX_COMPILER_VERSION} ${JUCE_VERSION} ${GTest_VERSION}")
endfunction()

# Put in front of every source file that uses JUCE. Files still include what they use.
set(MVL_PRECOMPILED
    <algorithm> <array> <atomic> <chrono> <cmath> <complex> <functional> <map> <memory> <mutex> <numbers> <optional>
    <random> <span> <string> <thread> <variant> <vector> <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h> <juce_opengl/juce_opengl.h>)
mvl_add_precompiled_header(mvl_precompiled ${MVL_PRECOMPILED})

# mvl_glob(VARIABLE): every source file below the current folder.
macro(mvl_glob variable)
    file(GLOB_RECURSE ${variable} CONFIGURE_DEPENDS *.cpp)
endmacro()

# mvl_add_library(LAYER [NO_JUCE] [USES layer...] [LINKS library...])
#
# Makes the current folder the static library mvl_LAYER. USES names the layers it may include, LINKS what only its
# source files need. A file with flags of its own needs the property SKIP_PRECOMPILE_HEADERS.
function(mvl_add_library layer)
    cmake_parse_arguments(arg "NO_JUCE" "" "USES;LINKS" ${ARGN})
    list(TRANSFORM arg_USES PREPEND mvl_)
    mvl_glob(sources)

    add_library(mvl_${layer} STATIC ${sources})
    target_include_directories(mvl_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(mvl_${layer} PRIVATE ${MVL_WARNINGS})
    target_link_libraries(mvl_${layer} PUBLIC ${arg_USES} PRIVATE ${arg_LINKS})
    if(NOT arg_NO_JUCE)
        target_link_libraries(mvl_${layer} PUBLIC juce)
        target_precompile_headers(mvl_${layer} REUSE_FROM mvl_precompiled)
    endif()
endfunction()
