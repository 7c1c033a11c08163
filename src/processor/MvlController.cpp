#include "processor/MvlController.h"

#include "core/Succeeds.h"
#include "core/files/AppData.h"
#include "framework/ir/ImpulseResponse.h"
#include "framework/wav/WavFile.h"
#include "framework/wav/WavHeader.h"
#include "processor/CabinetWarnings.h"
#include "processor/DetachableReads.h"
#include "processor/MvlProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

using dsp1d::AParam;
using miniwl::succeeds;

namespace
{
constexpr float quietestUsualPeakDb = -90.0f;
constexpr int maxIrChannels = 2, dumpBitsPerSample = 32, maxIrSamples = er3::GuitarIRLoader::maxIrSamples;

enum class Presence
{
    file,
    missing,     ///< nothing there, or a folder
    unreachable, ///< a folder on the way may not be searched, or the system cannot tell for another reason
};

/** Only what the system says is not there is called missing: a file behind a folder that the user may not read
    exists as far as anyone can tell, and it cannot be opened. */
Presence presenceOf (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);

    if (!error)
        return std::filesystem::is_directory (status) ? Presence::missing : Presence::file;

    const bool absent = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    return absent ? Presence::missing : Presence::unreachable;
}

using Response = dsp1d::ImpulseResponse;

/** A file as the controller reads it: all of its bytes at once, so that nothing reads it twice. */
struct IrFile
{
    juce::File file;
    bool isCwav = file.hasFileExtension ("cwav");
    miniwl::ByteArray contents {};
    dsp1d::WavHeaderInfo header {};
};

/** What the system cannot say is there, and then the file's bytes, with the reader given. */
std::error_code fetch (const juce::File& file, miniwl::ByteArray& contents, const MvlController::FileReader& reader)
{
    const auto presence = presenceOf (file);

    if (presence == Presence::missing)
        return std::make_error_code (std::errc::no_such_file_or_directory);

    if (presence == Presence::unreachable)
        return std::make_error_code (std::errc::permission_denied);

    return reader (file, contents);
}

bool hasUsableRate (double rate)
{
    return rate >= Response::minRawRate && rate <= Response::maxRawRate;
}

/** The reason, as far as the bytes tell it, that a file whose header was fine did not load. */
CabinetWarning whyNotLoaded (const IrFile& ir)
{
    dsp1d::ABuffer<float> samples;
    double rate = 0.0;
    const bool decoded = succeeds (
        [&]
        {
            if (ir.isCwav)
            {
                dsp1d::DumpObj container;
                container.loadFromBinary (ir.contents);
                samples = container.get<dsp1d::ABuffer<float>> ("ir");
                rate = container.get<double> ("fs");
            }
            else
            {
                float wavRate = 0.0f;
                samples = dsp1d::readWavMemory (ir.contents.data(), static_cast<std::size_t> (ir.contents.size()),
                                                &wavRate, { maxIrChannels, maxIrSamples });
                rate = wavRate;
            }
        });

    if (decoded && !samples.isEmpty() && !hasUsableRate (rate))
        return CabinetWarning::unsupportedRate (ir.file, rate, Response::minRawRate, Response::maxRawRate);

    if (decoded && !Response::allFinite (samples))
        return CabinetWarning::notFinite (ir.file);

    // A slot takes no response that its state could not hold.
    if (decoded && samples.view().peak() > Response::maxStoredPeak)
        return CabinetWarning::tooLoud (ir.file, Response::maxStoredPeak);

    return CabinetWarning::loadFailed (ir.file);
}

bool isTooQuiet (const dsp1d::ImpulseResponse& response)
{
    const float peak = response.isEmpty() ? 0.0f : response.getRawView().rowView (0).peak();
    return peak < juce::Decibels::decibelsToGain (quietestUsualPeakDb);
}

/** The user has agreed to replace the chosen file only, so one of another name must not be lost. */
juce::File asWavFile (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("wav"))
        return chosen;

    const auto stem = chosen.hasFileExtension ("cwav") ? chosen.getFileNameWithoutExtension() : chosen.getFileName();
    return chosen.getSiblingFile (stem + ".wav").getNonexistentSibling();
}
} // namespace

struct MvlController::Guts final : MvlProcessor::APluginChangeListener
{
    explicit Guts (MvlController& owner) : APluginChangeListener (owner.processor), controller (owner) {}

    // The IRs are no parameters, so this is how the editor follows them through undo, redo and A/B.
    void historyChanged() override { controller.notifyCabinetChanged (allSlots); }
    void abChanged() override { controller.notifyCabinetChanged (allSlots); }

    void show (const CabinetWarning& warning) const { controller.warn (warning.title, warning.text); }

    /** Tells the user what is wrong with the file, and says whether it is worth decoding. Its bytes are read here,
        once, and its header is kept for afterwards.
    */
    bool examine (IrFile& ir, std::error_code fetched) const
    {
        if (fetched == std::errc::no_such_file_or_directory)
        {
            show (CabinetWarning::missing (ir.file));
            return false;
        }

        if (fetched)
        {
            show (fetched == std::errc::not_supported ? CabinetWarning::notRegular (ir.file)
                                                      : CabinetWarning::unreadable (ir.file));
            return false;
        }

        if (ir.isCwav)
            return true;

        juce::MemoryInputStream stream (ir.contents.data(), static_cast<std::size_t> (ir.contents.size()), false);

        if (!ir.file.hasFileExtension ("wav") || !succeeds ([&] { ir.header = dsp1d::parseWavHeader (stream); })
            || !ir.header.hasAudio())
        {
            show (CabinetWarning::invalid (ir.file));
            return false;
        }

        // A rate that no response may have: the load would fail, and yet switch the slot on.
        if (!hasUsableRate (ir.header.sampleRate))
        {
            show (CabinetWarning::unsupportedRate (ir.file, ir.header.sampleRate, Response::minRawRate,
                                                   Response::maxRawRate));
            return false;
        }

        if (ir.header.numChannels > maxIrChannels)
            show (CabinetWarning::tooManyChannels (ir.header.numChannels));

        return true;
    }

    bool read (er3::GuitarIRLoader& loader, const IrFile& ir) const
    {
        const auto load = [&]
        {
            if (ir.isCwav)
                loader.loadCwavFile (ir.file, ir.contents);
            else
                loader.loadWavFile (ir.file, ir.contents, maxIrSamples);
        };

        if (!succeeds (load))
        {
            show (whyNotLoaded (ir));
            return false;
        }

        basekit::writeAppDataTextFile (basekit::marnivaultProductNumber, lastIrPathFileName,
                                       ir.file.getParentDirectory().getFullPathName());

        const auto& response = loader.irProcessorChain();
        const auto length = ir.isCwav ? response.getRawView().length : ir.header.numFrames;
        const double rate = ir.isCwav ? response.getRawSampleRate() : ir.header.sampleRate;

        // The slot plays what fits into its length at the present rate.
        if (const auto kept = response.getKeptRawLength(); length > kept)
            show (CabinetWarning::trimmed (static_cast<double> (length) / rate, kept, kept / rate));

        if (isTooQuiet (response))
            show (CabinetWarning::tooQuiet());

        return true;
    }

    bool load (int slot, IrFile& ir, std::error_code fetched, SlotPower power)
    {
        auto& processor = controller.processor;
        const std::scoped_lock edit (processor.getEditLock());
        auto* loader = processor.getIrGroup().getLoader (slot);

        if (loader == nullptr || !examine (ir, fetched))
            return false;

        const bool loaded = read (*loader, ir);

        if (power == SlotPower::switchOn)
            processor.getIrSlotParam (slot, er3::SlotParam::enabled)->setBool (true);

        controller.touchIrDataFlag();
        processor.pushHistory();
        controller.notifyCabinetChanged (slot);
        return loaded;
    }

    MvlController& controller;
    EditScope::Ptr openScope;
    std::vector<Listener*> listeners;

    // What a read on its own thread asks before the load goes on: whether the controller is still there, and whether
    // it is still the latest load asked of its slot.
    const std::shared_ptr<int> alive = std::make_shared<int>();
    std::array<unsigned, numCabSlots> latestLoads {};
    int loadsUnderway = 0;

    // Last, so that nothing is handed on from a read once the rest is going.
    DetachableReads reads;
};

MvlController::MvlController (MvlProcessor& owner) : processor (owner), guts (std::make_unique<Guts> (*this)) {}

MvlController::~MvlController()
{
    // A snapshot would read parts of the processor that are gone already.
    if (guts->openScope != nullptr)
        guts->openScope->makesUndoStep = false;

    for (auto* listener : guts->listeners)
        listener->attachedTo = nullptr;
}

//==============================================================================
// Clicks

void MvlController::setParamBool (int index, bool on)
{
    setOnce (index, [on] (AParam& param) { param.setBool (on); });
}

void MvlController::setParamInt (int index, int choice)
{
    setOnce (index, [choice] (AParam& param) { param.setIndex (choice); });
}

void MvlController::setParamFloat (int index, double realValue)
{
    setOnce (index, [realValue] (AParam& param) { param.setValue (realValue); });
}

void MvlController::toggleParam (int index)
{
    setOnce (index, [] (AParam& param) { param.setBool (!param.isOn()); });
}

void MvlController::setOnce (int index, const std::function<void (AParam&)>& set)
{
    const std::scoped_lock edit (processor.getEditLock());

    if (const auto param = processor.getParam (index))
    {
        setInGesture (*param, set);
        processor.pushHistory();
    }
}

void MvlController::setInGesture (AParam& param, const std::function<void (AParam&)>& set)
{
    // Gestures do not nest, and a drag's must stay open.
    if (guts->openScope != nullptr && guts->openScope->contains (param.getHostIndex()))
        return set (param);

    param.beginGesture();
    set (param);
    param.endGesture();
}

//==============================================================================
// Drags

MvlController::EditScope* MvlController::beginEdit (const std::vector<int>& indices)
{
    endEdit();
    guts->openScope = new EditScope (processor, indices);
    return currentEditScope();
}

void MvlController::endEdit()
{
    guts->openScope.reset();
}

MvlController::EditScope* MvlController::currentEditScope() const noexcept
{
    return guts->openScope.get();
}

MvlController::EditScope::EditScope (MvlProcessor& owner, const std::vector<int>& indices) : processor (owner)
{
    for (const int index : indices)
        if (const auto param = processor.getParam (index))
            params.push_back (param);

    for (const auto& param : params)
        param->beginGesture();

    startValues = readValues();
}

MvlController::EditScope::~EditScope()
{
    // A mere click on a knob must not cost the user the steps that could be redone.
    const auto recordChange = [this]
    {
        if (readValues() != startValues)
            processor.pushHistory();
    };

    if (makesUndoStep)
        succeeds (recordChange);

    for (const auto& param : params)
        param->endGesture();
}

std::vector<double> MvlController::EditScope::readValues() const
{
    std::vector<double> values;

    for (const auto& param : params)
        values.push_back (param->getNormalised());

    return values;
}

AParam* MvlController::EditScope::find (int index) const noexcept
{
    const auto found = std::ranges::find (params, index, [] (const auto& param) { return param->getHostIndex(); });
    return found != params.end() ? found->get() : nullptr;
}

void MvlController::EditScope::setNormalised (int index, double normalised)
{
    if (auto* param = find (index))
        param->setNormalised (normalised);
}

void MvlController::EditScope::setValue (int index, double realValue)
{
    if (auto* param = find (index))
        param->setValue (realValue);
}

//==============================================================================
// Cabinets

bool MvlController::loadCabinetIr (int slot, const juce::File& file, SlotPower power)
{
    if (!juce::isPositiveAndBelow (slot, numCabSlots))
        return false;

    IrFile ir { file };
    const auto fetched = fetch (file, ir.contents, readFile);
    return guts->load (slot, ir, fetched, power);
}

void MvlController::loadCabinetIrInBackground (int slot, const juce::File& file, SlotPower power)
{
    if (!juce::isPositiveAndBelow (slot, numCabSlots))
        return;

    const auto ticket = ++guts->latestLoads[static_cast<std::size_t> (slot)];
    ++guts->loadsUnderway;

    auto ir = std::make_shared<IrFile> (IrFile { file });
    auto fetched = std::make_shared<std::error_code>();

    // A read from a folder that has stalled may never end, and nothing waits for it.
    guts->reads.start ([ir, fetched, reader = readFile] { *fetched = fetch (ir->file, ir->contents, reader); },
                       [this, slot, power, ticket, alive = std::weak_ptr (guts->alive), ir, fetched]
                       {
                           juce::MessageManager::callAsync (
                               [this, slot, power, ticket, alive, ir, fetched]
                               {
                                   if (alive.lock() == nullptr)
                                       return;

                                   --guts->loadsUnderway;

                                   if (guts->latestLoads[static_cast<std::size_t> (slot)] == ticket)
                                       guts->load (slot, *ir, *fetched, power);
                               });
                       });
}

int MvlController::backgroundLoadsUnderway() const
{
    return guts->loadsUnderway;
}

void MvlController::clearCabSlot (int slot)
{
    const std::scoped_lock edit (processor.getEditLock());
    auto* loader = processor.getIrGroup().getLoader (slot);

    if (loader == nullptr || loader->irProcessorChain().isEmpty())
        return;

    loader->clearIR();
    touchIrDataFlag();
    setParamBool (cabParamIndex (slot, er3::SlotParam::enabled), false);
    notifyCabinetChanged (slot);
}

void MvlController::dumpCabinetIr (int slot, const juce::File& chosenFile)
{
    const std::scoped_lock edit (processor.getEditLock());
    auto* loader = processor.getIrGroup().getLoader (slot);

    if (loader == nullptr)
        return;

    auto& response = loader->irProcessorChain();
    const auto file = asWavFile (chosenFile);

    const auto save = [&]
    {
        // The bytes written, rather than the file read back: a folder may take files that it does not give back.
        const auto written =
            dsp1d::writeWavFile (file, response.getRawView(), response.getRawSampleRate(), dumpBitsPerSample);
        response.setSourceFile (file, miniwl::ByteArray (written.getData(), static_cast<int> (written.getSize())));
    };

    if (response.isEmpty() || !succeeds (save))
        guts->show (CabinetWarning::dumpFailed (file));

    notifyCabinetChanged (slot);
}

void MvlController::alignCabinetIrs()
{
    const std::scoped_lock edit (processor.getEditLock());
    processor.getIrGroup().alignSlots();
    processor.pushHistory();
}

void MvlController::resetToFactoryDefault (bool pushUndo)
{
    const std::scoped_lock edit (processor.getEditLock());
    auto& cabinets = processor.getIrGroup();

    cabinets.editTogether (
        [&]
        {
            processor.resetAllParams();

            for (int slot = 0; slot < numCabSlots; ++slot)
                cabinets.getLoader (slot)->clearIR();
        });

    processor.getEqMatcher().clearSource();
    processor.getEqMatcher().clearTarget();

    if (pushUndo)
        processor.pushHistory();
}

void MvlController::touchIrDataFlag()
{
    setInGesture (*processor.getIrGroupParam (er3::GroupParam::irDataFlag), [] (AParam& flag) { flag.setBool (true); });
}

//==============================================================================
// Listeners

bool MvlController::addListener (Listener* listener)
{
    if (listener->attachedTo != nullptr)
        return false;

    guts->listeners.push_back (listener);
    listener->attachedTo = this;
    return true;
}

MvlController::Listener::~Listener()
{
    if (attachedTo != nullptr)
        std::erase (attachedTo->guts->listeners, this);
}

void MvlController::notifyCabinetChanged (int slot)
{
    const int first = slot == allSlots ? 0 : slot, last = slot == allSlots ? numCabSlots - 1 : slot;

    // A listener may create or destroy others, or itself.
    for (auto* listener : std::vector (guts->listeners))
        for (int changed = first; changed <= last && std::ranges::count (guts->listeners, listener) > 0; ++changed)
            listener->cabinetChanged (changed);
}
