#include "core/singletons/SharedSingleton.h"

#include <juce_core/juce_core.h>

namespace miniwl::details
{
void logSingletonCreated (const std::type_info& type)
{
    juce::Logger::writeToLog (juce::String ("CountedSingleton create:") + type.name());
}

void logSingletonDeleted (const std::type_info& type)
{
    juce::Logger::writeToLog (juce::String ("CountedSingleton delete:") + type.name());
}
} // namespace miniwl::details
