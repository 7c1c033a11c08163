#include "cabinet/slots/GuitarIRLoader.h"

#include "cabinet/shaping/IRConvDryWetEffect.h"
#include "core/Exception.h"
#include "core/Succeeds.h"
#include "core/threads/TakeTurns.h"
#include "framework/ir/IRNormalizer.h"
#include "framework/ir/IRSmoother.h"

#include <utility>
#include <vector>

namespace er3
{
using namespace dsp1d;
using miniwl::makeRef;

namespace
{
constexpr auto irKey = "mIRs";
constexpr int maxWavChannels = 2, displayAnalysisSize = 4096, displayPoints = 512;
constexpr bool withFile = true, withParams = false;

/** The response as shaped, for the convolver. No response that loads, at +80 dBFS at most, comes near the float range
    as shaped; but one with a sample that is not finite would be no filter that the slot can play, and it fails as a
    response that cannot be shaped does. */
AudioBufferView<const float> playable (AudioBufferView<const float> shaped)
{
    miniwl::requireWellFormed (ImpulseResponse::allFinite (shaped));
    return shaped;
}
} // namespace

GuitarIRLoader::HandedOver GuitarIRLoader::handedOverOf (AudioBufferView<const float> ir, bool stereo) noexcept
{
    return { ir.data, ir.stride, ir.rows, ir.length, ir.offset, stereo };
}

GuitarIRLoader::GuitarIRLoader (GuitarCabinetPosAndDis::SharedIRs& grid, GuitarCabinetMutation::SharedIRs& mutations,
                                juce::String moduleName, EditLock lock, SlotGroupInput* groupInput, int slot)
    : SignalChainModule (std::move (moduleName), 1, 1),
      editLock (std::move (lock)),
      displayer (makeRef<IRDisplayer> (displayAnalysisSize, displayPoints, makeRef<MelSpecScale2<float>>())),
      group (groupInput),
      convolver (slot)
{
    response.setMaxProcessedLength (maxIrSamples, maxIrSeconds);
    response.setMaxProcessedChannels (maxWavChannels);
    response.addOfflineProcessor (makeRef<IRNormalizer>());
    response.addOfflineProcessor (makeRef<GuitarCabinetMutation> (mutations));
    response.addOfflineProcessor (makeRef<details::IRConvDryWetEffect> ("Mirt", "/GuitarCabinets/MIRT.wav"));
    response.addOfflineProcessor (makeRef<GuitarCabinetPosAndDis> (grid));
    response.addOfflineProcessor (makeRef<IRSmoother>());
    response.addOfflineProcessor (displayer);

    for (const auto& param : response.getOfflineParams())
    {
        param->setEditLock (editLock);
        addParam (param);
        listenTo (param);
    }
}

GuitarIRLoader::~GuitarIRLoader()
{
    stopListeningAll();
}

const AParam::Ptr& GuitarIRLoader::getParam (Param param) const noexcept
{
    return response.getOfflineParams()[static_cast<std::size_t> (param)];
}

void GuitarIRLoader::loadWavFile (const juce::File& file, int maxLength)
{
    load ([&] { response.loadFromWavFile (file, maxWavChannels, maxLength); });
}

void GuitarIRLoader::loadCwavFile (const juce::File& file)
{
    load ([&] { response.loadFromDumpFile (file); });
}

void GuitarIRLoader::loadWavFile (const juce::File& file, const miniwl::ByteArray& contents, int maxLength)
{
    load ([&] { response.loadFromWavContents (file, contents, maxWavChannels, maxLength); });
}

void GuitarIRLoader::loadCwavFile (const juce::File& file, const miniwl::ByteArray& contents)
{
    load ([&] { response.loadFromDumpContents (file, contents); });
}

void GuitarIRLoader::load (const std::function<void()>& loading)
{
    // A file whose response the chain cannot shape is refused as a damaged one is, the slot's response as it was.
    const std::scoped_lock lock (editLock);
    auto before = response.getLoaded();

    try
    {
        editTogether (loading);
    }
    catch (...)
    {
        response.putBack (std::move (before));

        // What the chain kept of the response refused gives way to that of the response that stays.
        if (response.isStale (getProcessSpec().sampleRate))
            miniwl::succeeds ([this] { rebuildProcessedIR(); });

        throw;
    }
}

void GuitarIRLoader::restoreIR (const DumpObj& state)
{
    editTogether ([&] { response.fromDumpObj (state, withFile, withParams); });
}

DumpObj GuitarIRLoader::saveIR() const
{
    const std::scoped_lock lock (editLock);
    return response.toDumpObj (withFile, withParams);
}

void GuitarIRLoader::checkIR (const DumpObj& state)
{
    ImpulseResponse().checkDumpObj (state, withFile, withParams);
}

void GuitarIRLoader::checkAdditionalState (const DumpObj& state) const
{
    checkIR (state.getObject (irKey));
}

void GuitarIRLoader::clearIR()
{
    editTogether ([this] { response.clear(); });
}

void GuitarIRLoader::setStereo (bool on)
{
    editTogether ([&] { stereo = on; });
}

void GuitarIRLoader::editTogether (const std::function<void()>& changes)
{
    const std::scoped_lock lock (editLock);

    try
    {
        const juce::ScopedValueSetter hold (rebuildsHeld, true);
        response.holdRuns (true);
        changes();
    }
    catch (...)
    {
        response.holdRuns (rebuildsHeld);
        rebuildProcessedIR();
        throw;
    }

    response.holdRuns (rebuildsHeld);
    rebuildProcessedIR();
}

void GuitarIRLoader::shapeSideBySide (std::span<GuitarIRLoader* const> loaders, double sampleRate,
                                      bool handOver) noexcept
{
    // The rebuild asks for the same rate, and finds the chain run.
    const auto rateOf = [sampleRate] (const GuitarIRLoader* loader)
    { return sampleRate == preparedRate ? loader->getProcessSpec().sampleRate : sampleRate; };
    const auto shape = [&rateOf, handOver] (GuitarIRLoader* loader)
    {
        miniwl::succeeds (
            [&]
            {
                const auto processed = playable (loader->response.getProcessed (rateOf (loader)));

                // Building an engine costs as much again as the shaping, and each convolver builds its own.
                if (handOver)
                {
                    loader->convolver.setIR (processed, loader->stereo);
                    loader->handedOver = handedOverOf (processed, loader->stereo);
                }
            });
    };

    try
    {
        std::vector<GuitarIRLoader*> stale;

        for (auto* loader : loaders)
        {
            loader->handedOver.reset();

            // A convolver prepared anew has forgotten even a response that the rate leaves as it was.
            const bool forgotten = handOver && loader->preparedUnbuilt && !loader->response.isEmpty();

            if (forgotten || loader->response.isStale (rateOf (loader)))
                stale.push_back (loader);
        }

        // Each thread takes the next response that nobody has taken, this one too.
        miniwl::takeTurns (static_cast<int> (stale.size()),
                           [&] (int taken) { shape (stale[static_cast<std::size_t> (taken)]); });
    }
    catch (...)
    {
        // Short of memory: what is left, the rebuilds shape one after the other.
    }
}

void GuitarIRLoader::prepareSideBySide (std::span<GuitarIRLoader* const> loaders, const std::function<void()>& prepare)
{
    const auto release = [&]
    {
        for (auto* loader : loaders)
            loader->preparesHeld = false;
    };
    const auto finish = [&]
    {
        for (auto* loader : loaders)
            if (loader->preparedUnbuilt)
                loader->finishPrepare();
    };

    for (auto* loader : loaders)
        loader->preparesHeld = true;

    try
    {
        prepare();
    }
    catch (...)
    {
        release();
        finish();
        throw;
    }

    release();
    shapeSideBySide (loaders, preparedRate, true);
    finish();
}

void GuitarIRLoader::rebuildProcessedIR()
{
    const std::scoped_lock lock (editLock);

    if (!rebuildsHeld)
    {
        const auto rate = getProcessSpec().sampleRate;
        const auto ahead = std::exchange (handedOver, std::nullopt);
        const bool unchanged = ahead.has_value() && !response.isStale (rate);
        const auto processed = playable (response.getProcessed (rate));

        if (!unchanged || *ahead != handedOverOf (processed, stereo))
            convolver.setIR (processed, stereo);

        failingToShape = false;
    }
}

bool GuitarIRLoader::rebuildOrKeep()
{
    // Automation and prepares arrive from the host's message loop or a host call, where nobody could handle this.
    // Automation moves a parameter many times a second: the user hears of the failure once.
    const std::scoped_lock lock (editLock);

    try
    {
        rebuildProcessedIR();
        return true;
    }
    catch (...)
    {
        if (!std::exchange (failingToShape, true) && shapingFailed)
            shapingFailed();

        return false;
    }
}

void GuitarIRLoader::parameterChanged (AParam*)
{
    rebuildOrKeep();
}

void GuitarIRLoader::onPrepare (const ProcessSpec& spec)
{
    convolver.prepare (spec, group);

    // Its owner has the response handed over afterwards, side by side with the others'.
    if (preparesHeld)
    {
        preparedUnbuilt = true;
        return;
    }

    finishPrepare();
}

void GuitarIRLoader::finishPrepare()
{
    preparedUnbuilt = false;

    // The prepare forgot the response it played; the slot plays it on, rather than its dry input.
    if (!rebuildOrKeep())
        convolver.playLatestAgain();
}

void GuitarIRLoader::process (const SignalChainContext& context)
{
    const auto input = context.getInputPlanar (0);
    convolver.process (context.getOutputPlanar (0), input, group);
}

DumpObj GuitarIRLoader::getAdditionalState()
{
    DumpObj state;
    state.setDumpObj (irKey, saveIR());
    return state;
}

DumpObj GuitarIRLoader::defaultAdditionalState() const
{
    // A cleared response is saved without a rate, unlike one that never held any.
    ImpulseResponse cleared;
    cleared.clear();
    DumpObj state;
    state.setDumpObj (irKey, cleared.toDumpObj (withFile, withParams));
    return state;
}

void GuitarIRLoader::setAdditionalState (const DumpObj& state)
{
    restoreIR (state.getObject (irKey));
}
} // namespace er3
