#include "app/settings/MvlSettings.h"

#include "app/DataFile.h"
#include "app/Json.h"
#include "app/UnreadableFile.h"
#include "core/files/SafeReplace.h"
#include "core/memory/ByteArray.h"

namespace
{
constexpr const char* fileName = "CommonSettings.json";
constexpr const char* eqMember = "eq_settings";
constexpr const char* eqMatchMember = "eqmatch_settings";

rapidjson::Document readRoot (const juce::File& file)
{
    // A file that cannot be read, or is no regular file, reads as no settings.
    return unst::json::parse (miniwl::ByteArray::readRegularText (file).value_or ("").toRawUTF8());
}

void addSection (rapidjson::Document& root, const char* name, const unst::SettingsBase& section, bool themeOnly)
{
    rapidjson::Value object (rapidjson::kObjectType);
    section.writeToJson (object, root.GetAllocator(), themeOnly);
    root.AddMember (rapidjson::StringRef (name), object, root.GetAllocator());
}
} // namespace

/** Keeps the knob keys consistent. */
class MvlSettings::Guts : private Listener
{
public:
    explicit Guts (MvlSettings& settings) : owner (settings)
    {
        owner.addListenerForKeys (this, { fineTuningControlType, knobDoubleClickAction, knobClickToDefaultModkey });
    }

private:
    // Clearing a key comes back here, which copies it in turn.
    void keyChanged (int key) override
    {
        const int value = owner.getInt (key);

        if (key == fineTuningControlType)
        {
            owner.eqMatch.setFineTuningControlType (value, true);
            if (owner.getInt (knobClickToDefaultModkey) == value)
                owner.setKnobClickToDefaultModkey (unst::noModifierKey, true);
        }
        else if (key == knobClickToDefaultModkey)
        {
            owner.eqMatch.setKnobClickToDefaultModkey (value, true);
            if (owner.getInt (fineTuningControlType) == value)
                owner.setFineTuningControlType (unst::noModifierKey, true);
        }
        else
        {
            owner.eqMatch.setKnobDoubleClickAction (value, true);
        }
    }

    MvlSettings& owner;
};

MvlSettings::MvlSettings() : guts (std::make_unique<Guts> (*this))
{
    ownerCallback = eq.ownerCallback = eqMatch.ownerCallback = [this] { saveCommonSettings(); };
    const auto root = readRoot (unst::dataFile (fileName));
    read (root, false);
    fileMayNeedMovingAside = !readsWhole (root);
}

MvlSettings::~MvlSettings() = default;

bool MvlSettings::loadFromFile (const juce::File& file, bool notify)
{
    const auto root = readRoot (file);
    read (root, notify);
    return root.IsObject();
}

void MvlSettings::read (const rapidjson::Value& root, bool notify)
{
    readFromJson (root, notify);
    eq.readFromJson (unst::json::member (root, eqMember), notify);
    eqMatch.readFromJson (unst::json::member (root, eqMatchMember), notify);
}

bool MvlSettings::readsWhole (const rapidjson::Value& root) const
{
    const auto sectionReadsWhole = [&] (const char* name, const unst::TableSettings& section)
    { return !unst::json::hasMember (root, name) || section.readsWhole (root[name]); };

    return TableSettings::readsWhole (root, { eqMember, eqMatchMember }) && sectionReadsWhole (eqMember, eq)
           && sectionReadsWhole (eqMatchMember, eqMatch);
}

bool MvlSettings::saveToFile (const juce::File& file, bool themeOnly) const
{
    rapidjson::Document root (rapidjson::kObjectType);
    writeToJson (root, root.GetAllocator(), themeOnly);
    addSection (root, eqMember, eq, themeOnly);
    addSection (root, eqMatchMember, eqMatch, themeOnly);

    // A drag saves at every step, so it can't wait for the disk.
    const auto text = unst::json::toCompactText (root);
    if (miniwl::createFolder (file.getParentDirectory())
        && miniwl::replaceFileSafely (file, text.data(), text.size(), miniwl::Flush::leaveToSystem).wasOk())
        return true;

    warnOfFailedSave (file);
    return false;
}

void MvlSettings::saveCommonSettings() const
{
    const auto file = unst::dataFile (fileName);

    // What this version can't read may be another's settings, or a repair's, and must not give way to defaults.
    if (fileMayNeedMovingAside)
    {
        if (!unst::moveAsideIfUnreadable (file,
                                          [this] (const juce::File& source) { return readsWhole (readRoot (source)); }))
            return warnOfFailedSave (file);

        fileMayNeedMovingAside = false;
    }

    saveToFile (file, false);
}

void MvlSettings::warnOfFailedSave (const juce::File& file) const
{
    warn ("Error",
          "Failed to write on file " + file.getFullPathName() + ". Please eusure you are able to write this file.");
}

void MvlSettings::resetAll (bool notify)
{
    SettingsImpl::resetAll (notify);
    eq.resetAll (notify);
    eqMatch.resetAll (notify);
}
