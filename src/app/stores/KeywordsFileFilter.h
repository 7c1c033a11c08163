#pragma once

#include <juce_core/juce_core.h>

/** Lets through folders and IR files, whatever the case of their extension. Where a keyword is given, the name must
    also contain it, in exactly that case. */
class KeywordsFileFilter : public juce::WildcardFileFilter
{
public:
    explicit KeywordsFileFilter (juce::String keywordForFiles = {}, juce::String keywordForFolders = {})
        : WildcardFileFilter ("*.wav;*.cwav", "*", "File Filter"),
          fileKeyword (std::move (keywordForFiles)),
          folderKeyword (std::move (keywordForFolders))
    {}

    bool isFileSuitable (const juce::File& file) const override
    {
        return file.getFileName().contains (fileKeyword) && WildcardFileFilter::isFileSuitable (file);
    }

    bool isDirectorySuitable (const juce::File& folder) const override
    {
        return folder.getFileName().contains (folderKeyword) && WildcardFileFilter::isDirectorySuitable (folder);
    }

private:
    juce::String fileKeyword, folderKeyword;
};
