#pragma once

// JUCE includes this inside a namespace of its own. The interface comes from the free FST header; what follows fills
// that header's gaps.
#include <pluginterfaces/fst/aeffect.h>

// FST knows these names but not their numbers.
constexpr auto mvlEffSetBypass = t_fstPluginOpcode (44);
constexpr auto mvlEffGetTailSize = t_fstPluginOpcode (52);
constexpr auto mvlEffIdle = t_fstPluginOpcode (53);
constexpr auto mvlAudioMasterIOChanged = t_fstHostOpcode (13);
constexpr auto mvlAudioMasterUpdateDisplay = t_fstHostOpcode (42);
constexpr int mvlPinIsActive = 1;
constexpr int mvlPinIsStereo = 2;

#define effSetBypass mvlEffSetBypass
#define effGetTailSize mvlEffGetTailSize
#define effIdle mvlEffIdle
#define audioMasterIOChanged mvlAudioMasterIOChanged
#define audioMasterUpdateDisplay mvlAudioMasterUpdateDisplay
#define kVstPinIsActive mvlPinIsActive
#define kVstPinIsStereo mvlPinIsStereo

// JUCE writes a terminator after this many characters, so they must be one less than the host's fields are long.
constexpr int mvlMaxLabelLen = sizeof (VstPinProperties::label) - 1;
constexpr int mvlMaxShortLabelLen = sizeof (VstPinProperties::shortLabel) - 1;

#define kVstMaxLabelLen mvlMaxLabelLen
#define kVstMaxShortLabelLen mvlMaxShortLabelLen

// FST's arrangement ends in a flexible array. JUCE sizes its allocations as if eight speakers were part of it.
struct MvlSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

#define VstSpeakerArrangement MvlSpeakerArrangement
