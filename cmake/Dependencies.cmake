# Everything we link from the system. Imported targets bring their headers in as system headers.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(JUCE CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Eigen3 CONFIG REQUIRED)

# FFTW is linked statically: its planner is not thread-safe, and a shared copy would be the host's planner too.
find_library(FFTW_DOUBLE libfftw3.a REQUIRED)
find_library(FFTW_FLOAT libfftw3f.a REQUIRED)
add_library(fftw INTERFACE)
target_link_libraries(fftw INTERFACE ${FFTW_DOUBLE} ${FFTW_FLOAT} m)

set(MVL_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra juce_opengl
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils juce_dsp)
get_target_property(MVL_JUCE_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# JUCE's headers and configuration, without its sources.
add_library(juce_headers INTERFACE)
target_include_directories(juce_headers SYSTEM INTERFACE ${MVL_JUCE_DIR})
target_compile_definitions(juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_JACK=1
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    LINUX=1)
foreach(module IN LISTS MVL_JUCE_MODULES)
    target_compile_definitions(juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# JUCE's own module targets compile their sources into every user. We compile them once.
list(TRANSFORM MVL_JUCE_MODULES REPLACE "(.+)" "${MVL_JUCE_DIR}/\\1/\\1.cpp" OUTPUT_VARIABLE juceSources)
add_library(juce STATIC ${juceSources} ${MVL_JUCE_DIR}/juce_cryptography/juce_cryptography.cpp)
target_compile_options(juce PRIVATE -w -fno-sanitize=undefined)
target_link_libraries(juce
    PUBLIC juce_headers
    PRIVATE Freetype::Freetype ZLIB::ZLIB PNG::PNG JPEG::JPEG Threads::Threads asound GL dl rt)
target_link_options(juce INTERFACE -Wl,--as-needed)
