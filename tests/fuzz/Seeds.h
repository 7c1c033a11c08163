#pragma once

#include "core/memory/ByteArray.h"

#include <span>
#include <vector>

namespace fuzz
{
/** Writes valid inputs into the corpus, which is the first folder on the command line, if there is one.
    Left to itself, a fuzzer spends its time guessing at tags. Call it from LLVMFuzzerInitialize. */
inline void plantSeeds (std::span<char* const> arguments, const std::vector<miniwl::ByteArray>& seeds)
{
    for (const char* argument : arguments)
    {
        const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argument));

        if (!corpus.isDirectory())
            continue;

        for (int number = 0; const auto& seed : seeds)
            seed.saveToFile (corpus.getChildFile ("seed-" + juce::String (++number)));

        return;
    }
}
} // namespace fuzz
