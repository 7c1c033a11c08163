/*
 * Keeps the selection, axes, grid and colours of the EQ plot, and works out its handles and curves
 * from the kernel's parameters. Changed settings arrive in keyChanged() and changed parameters in
 * parameterChanged(); from there, state is refreshed, revision counters go up or listeners are
 * called. Writers replace the shared state under the write lock and readers copy it out under the
 * read lock, so curves are computed on copies. Listeners are called after the lock is released,
 * since their callbacks may read the same state.
 */
#include "eqmodel/eq/ViewModel.h"

#include "eq/design/EQShape.h"
#include "eqmodel/eq/DefaultTypes.h"
#include "eqmodel/eq/EqRange.h"

#include <algorithm>
#include <cmath>

namespace equi
{
using namespace dsp1d;

namespace
{
// centreLine is a position halfway up the plot, where 0 dB lies because the gain axis reaches
// equally far to either side.
constexpr float selectionFadeMs = 80.0f, centreLine = 0.5f;
constexpr float defaultSpectrumRangeDb = 140.0f;
constexpr double silenceDb = -300.0;

bool contains (const BandList& bands, int band)
{
    return std::ranges::find (bands, band) != bands.end();
}

/** The ratio of a band-pass's upper edge to its centre. */
float edgeRatio (float q)
{
    // The ratio r solves r - 1/r = 1/q, so the edges lie hz/q apart. With q = 1, a is 0.5 and r
    // about 1.618: a centre of 1000 Hz has its edges near 618 and 1618 Hz.
    const float a = 0.5f / q;
    return std::sqrt (a * a + 1.0f) + a;
}

// Takes no lock itself, so a caller that passes the shared axis must hold it.
std::vector<float> frequenciesAt (const FreqAxis& axis, std::span<const float> positions, bool clamp)
{
    std::vector<float> hz;

    for (const float position : positions)
        hz.push_back (float (axis.positionToFreq (position, clamp)));

    return hz;
}
} // namespace

// Reads the settings once and then follows them through keyChanged(). The band states get their
// final number here, because their atomic counters can be neither copied nor moved. Parameters are
// not followed until listenToBandUsedParams() is called.
EqViewModel::ViewModel (Plugin& pluginToFollow, ZEQKernel& eqKernel, Settings& eqSettings, juce::ReadWriteLock& rwLock)
    : APluginChangeListener (pluginToFollow),
      owner (pluginToFollow),
      eq (eqKernel),
      section (eqSettings),
      lock (rwLock),
      bands (std::size_t (eqKernel.getNumBands()))
{
    applySpectrumSettings();
    section.addListenerForKeys (this, { Settings::spectrumResolution, Settings::spectrumSpeed, Settings::spectrumRange,
                                        Settings::spectrumTilt, Settings::eqRange });
    rebuildDbGrid();

    // The colour keys are consecutive: band0Colour + 5 fills colours[5].
    for (int index = 0; index < numColours; ++index)
    {
        section.addListenerForKey (this, Settings::band0Colour + index);
        readBandColour (index);
    }
}

EqViewModel::~ViewModel()
{
    stopListeningAll();

    // A listener may outlive this object. With `followed` cleared, its destructor does not reach
    // for a list that is gone.
    for (auto* listener : listeners)
        listener->followed = nullptr;
}

void EqViewModel::prepareSpectra (double sampleRate, int numChannels)
{
    input.setSampleRateAndChannels (float (sampleRate), numChannels);
    output.setSampleRateAndChannels (float (sampleRate), numChannels);
}

void EqViewModel::resetSpectra()
{
    input.reset();
    output.reset();
}

//==============================================================================
// Listening and being listened to

EqViewModel::Listener::~Listener()
{
    if (followed != nullptr)
        std::erase (followed->listeners, this);
}

bool EqViewModel::addListener (Listener* listener)
{
    // A listener has one back pointer, so it can be taken off only one list when it is destroyed.
    if (listener->followed != nullptr)
        return false;

    listeners.push_back (listener);
    listener->followed = this;
    return true;
}

void EqViewModel::notify (void (Listener::*callback)())
{
    // Goes by index because a callback may add a listener, and the growing vector would invalidate
    // iterators. One added this way is called in the same round.
    for (std::size_t i = 0; i < listeners.size(); ++i)
        (listeners[i]->*callback)();
}

void EqViewModel::setEditFlag (bool value, bool shouldNotify)
{
    // The value is stored even when nobody is to be told.
    if (std::exchange (unedited, value) != value && shouldNotify)
        notify (&Listener::editFlagChanged);
}

// The bands were listening first, so their curves are up to date by the time a revision says so.
void EqViewModel::listenToBandUsedParams()
{
    // The gain scale belongs to no band, so parameterChanged() counts a change of it as one to all
    // curves.
    listenTo (eq.getParam (ZEQKernel::gainScaleId));

    for (int band = 0; band < eq.getNumBands(); ++band)
        listenToAll (bandParams (band).getList());
}

void EqViewModel::parameterChanged (AParam* param)
{
    for (int band = 0; band < eq.getNumBands(); ++band)
    {
        if (std::ranges::none_of (bandParams (band).getList(),
                                  [param] (const auto& own) { return own.get() == param; }))
            continue;

        // Counted at once on the calling thread, ahead of the work that may have to wait for the
        // message thread.
        markCurvesChanged (bands[std::size_t (band)].revision);

        if (param != bandParams (band)[BandParamId::used].get())
            return;

        // bandUseChanged() alters the selection and calls listeners, which belongs to the message
        // thread. When posted, it reads the parameter as it is when it runs.
        if (juce::MessageManager::existsAndIsCurrentThread())
            bandUseChanged (band);
        else
            messageThread.post ([this, band] { bandUseChanged (band); });

        return;
    }

    markCurvesChanged (sharedRevision);
}

// Raises the overall counter along with the given one, so that curveRevision() without a band
// notices both band changes and shared ones.
void EqViewModel::markCurvesChanged (std::atomic<unsigned>& revision) noexcept
{
    ++revision;
    ++anyRevision;
}

void EqViewModel::bandUseChanged (int band)
{
    deselectBand (band);
    const bool isUsed = bandParams (band).isOn (BandParamId::used);

    // Compares with the state last announced. If a band goes off and on again before the posted
    // calls run, both find it on and nobody is notified.
    if (std::exchange (bands[std::size_t (band)].knownAsUsed, isUsed) != isUsed)
        notify (&Listener::usedBandsChanged);
}

// Expects only the keys registered in the constructor: what is neither the range nor a colour is
// taken for a spectrum setting.
void EqViewModel::keyChanged (int key)
{
    if (key == Settings::eqRange)
        rebuildDbGrid();
    else if (key >= Settings::band0Colour)
        readBandColour (key - Settings::band0Colour);
    else
        applySpectrumSettings();
}

float EqViewModel::spectrumRange() const
{
    // No range at all would leave the curve no floor to rest on, and the plot no height.
    const float db = section.getFloat (Settings::spectrumRange);
    // A stored 0, -20 or infinity gives 140.
    return std::isfinite (db) && db > 0.0f ? db : defaultSpectrumRangeDb;
}

// Each analyser keeps the band of frequencies that its panel gave it.
void EqViewModel::applySpectrumSettings()
{
    for (auto* spectrum : { &input, &output })
    {
        const auto current = spectrum->getSettings();
        auto analysis = current;
        analysis.resolution = section.getInt (Settings::spectrumResolution);
        analysis.speed = section.getInt (Settings::spectrumSpeed);
        analysis.range = spectrumRange();
        analysis.tilt = section.getFloat (Settings::spectrumTilt);

        if (analysis != current)
            spectrum->setSettings (analysis);
    }
}

void EqViewModel::readBandColour (int index)
{
    constexpr juce::uint8 halfOpaque = 128;
    const juce::ScopedWriteLock writing (lock);
    colours[std::size_t (index)] =
        juce::Colour (section.getColour (Settings::band0Colour + index)).withAlpha (halfOpaque);
}

juce::Colour EqViewModel::bandColour (int band) const
{
    const juce::ScopedReadLock reading (lock);
    // Wraps around after 32 colours: band 33 gets colour 1, and noBand, converted to the largest
    // unsigned number, gets colour 31.
    return colours[std::size_t (band) % colours.size()];
}

BandList EqViewModel::usedBands() const
{
    BandList used;

    for (int band = 0; band < eq.getNumBands(); ++band)
        if (bandParams (band).isOn (BandParamId::used))
            used.push_back (band);

    return used;
}

//==============================================================================
// Selection

BandList EqViewModel::selectedBands() const
{
    // The copy lets clearSelection() and deselectUnusedBands() walk the list while the selection
    // itself shrinks.
    const juce::ScopedReadLock reading (lock);
    return selection;
}

bool EqViewModel::isSelected (int band) const
{
    const juce::ScopedReadLock reading (lock);
    return contains (selection, band);
}

int EqViewModel::lastSelected() const
{
    const juce::ScopedReadLock reading (lock);
    return selection.empty() ? noBand : selection.back();
}

// Does not notify. The callers do so once this has returned and the lock is free.
bool EqViewModel::changeSelection (const BandList& listed, bool selected)
{
    const juce::ScopedWriteLock writing (lock);
    bool changed = false;

    for (const int band : listed)
    {
        // Skips bands that are in the wanted state already, which also takes care of duplicates in
        // the list and keeps a fade from starting again.
        if (contains (selection, band) == selected)
            continue;

        if (selected)
            selection.push_back (band);
        else
            std::erase (selection, band);

        const auto& fade = selected ? stateOf (band).fadeIn : stateOf (band).fadeOut;
        AnimationTicker::instance().start (*fade, selectionFadeMs, 1, 0.0f);
        changed = true;
    }

    return changed;
}

bool EqViewModel::setBandsSelected (const BandList& listed, bool selected)
{
    if (!changeSelection (listed, selected))
        return false;

    notify (&Listener::selectionChanged);
    return true;
}

bool EqViewModel::toggleBandSelected (int band)
{
    const bool selected = !isSelected (band);
    setBandSelected (band, selected);
    return selected;
}

void EqViewModel::clearSelection()
{
    changeSelection (selectedBands(), false);
    notify (&Listener::selectionChanged);
}

void EqViewModel::deselectUnusedBands()
{
    // Undo and redo may have switched "Used" off for a selected band. Each band dropped here
    // notifies on its own.
    for (const int band : selectedBands())
        if (!bandParams (band).isOn (BandParamId::used))
            deselectBand (band);
}

float EqViewModel::bandHighlight (int band) const
{
    const juce::ScopedReadLock reading (lock);
    const float in = stateOf (band).fadeIn->progress, out = stateOf (band).fadeOut->progress;

    if (contains (selection, band))
        return in;

    // With both fades at 0 there is nothing to fade back from, so the result is 0 and not the 1
    // that the formula would give. With `out` at 0.25 it is 0.75.
    return in == 0.0f && out == 0.0f ? 0.0f : 1.0f - out;
}

KeyList EqViewModel::dragKeysY (const ModifierState& modifiers) const
{
    KeyList keys;

    // The modifier puts the whole selection on Q. Without it each band's type decides, so one list
    // can mix gain and Q.
    for (const int band : selectedBands())
        keys.push_back ({ band, modifiers.yNotGain ? BandListIndex::q : verticalKey (band) });

    return keys;
}

BandListIndex EqViewModel::verticalKey (int band) const
{
    return EQShape::hasGain (bandParams (band).type()) ? BandListIndex::gain : BandListIndex::q;
}

void RubberBandSelection::update (juce::Rectangle<float> area)
{
    for (const int band : viewModel.usedBands())
    {
        const auto handle = viewModel.bandHandle (band);
        // Compares with the selection as it was at the start, not as it is now. Repeated calls
        // therefore do not toggle a band back and forth, and one that the rectangle leaves returns
        // to its first state. If not additive, `initial` is empty, and bands outside are
        // deselected.
        viewModel.setBandSelected (band, area.contains (handle.x, handle.y) != contains (initial, band));
    }
}

//==============================================================================
// Axes

FreqAxis EqViewModel::freqAxis() const
{
    const juce::ScopedReadLock reading (lock);
    return frequencies;
}

DbAxis EqViewModel::dbAxis() const
{
    const juce::ScopedReadLock reading (lock);
    return levels;
}

// The grid of setXGrid() keeps the frequencies found with the axis before, and no revision goes up
// here. Call setXGrid() afterwards to bring both up to date.
void EqViewModel::setFreqAxis (const FreqAxis& axis)
{
    const juce::ScopedWriteLock writing (lock);
    frequencies = axis;
}

// Not rounded to a range: a stored 10 gives 10 here, while rebuildDbGrid() shows 12. Fractions are
// cut off.
int EqViewModel::eqRange() const
{
    constexpr float limit = 1000.0f; // A settings file can hold a number that no int can.
    return int (std::clamp (section.getFloat (Settings::eqRange), -limit, limit));
}

// Changes only the setting; the axis and the grid follow through keyChanged().
void EqViewModel::setEqRangeIndex (int id)
{
    section.setEqRange (eqRangeFromIndex (id), true);
}

void EqViewModel::rebuildDbGrid()
{
    // Rounding first yields a range that gridLevelsFor() knows, as it throws for others.
    const int range = eqRangeFromValue (section.getFloat (Settings::eqRange));
    const juce::ScopedWriteLock writing (lock);

    // Must come before the loop, which works out the positions on the new axis.
    levels.setRange (range);
    dbGrid.clear();

    for (const float db : gridLevelsFor (range))
        dbGrid.push_back ({ db, float (levels.dbToPosition (db, false)) });

    // Curves are positions on this axis, so a new range outdates those of all bands.
    markCurvesChanged (sharedRevision);
}

std::vector<EqViewModel::GridLine> EqViewModel::dbGridLines() const
{
    const juce::ScopedReadLock reading (lock);
    return dbGrid;
}

float EqViewModel::levelToPosition (float level, bool inDb, bool clamp) const
{
    return float (inDb ? dbAxis().dbToPosition (level, clamp) : dbAxis().gainToPosition (level, clamp));
}

float EqViewModel::positionToLevel (float position, bool inDb, bool clamp) const
{
    return float (inDb ? dbAxis().positionToDb (position, clamp) : dbAxis().positionToGain (position, clamp));
}

float EqViewModel::valueToDisplay (BandParamKey key, float value, bool clamp) const
{
    if (key.param == BandListIndex::frequency)
        return freqToPosition (value, clamp);

    // Q is read as a gain factor: a Q of 2 lies where about +6 dB does, and a Q of 1 on the 0 dB
    // line.
    if (key.param == BandListIndex::gain || key.param == BandListIndex::q)
        return levelToPosition (value, key.param == BandListIndex::gain, clamp);

    const auto normalised = float (eq.getBand (key.band).getParam (key.param)->getInfo()->realToNormalised (value));
    return clamp ? std::clamp (normalised, 0.0f, 1.0f) : normalised;
}

float EqViewModel::displayToValue (BandParamKey key, float position, bool clamp) const
{
    if (key.param == BandListIndex::frequency)
        return positionToFreq (position, clamp);

    if (key.param == BandListIndex::gain || key.param == BandListIndex::q)
        return positionToLevel (position, key.param == BandListIndex::gain, clamp);

    const auto& info = eq.getBand (key.band).getParam (key.param)->getInfo();
    // Limited before the conversion, so that a clamped position of 1.2 gives the value at 1.
    return float (info->normalisedToReal (clamp ? std::clamp (position, 0.0f, 1.0f) : position));
}

float EqViewModel::verticalValueForDisplay (int band, float value) const
{
    // Asks the axis which factor lies on the centre line, so that levelToPosition() leads back to
    // exactly that line.
    return bandTypeWithoutGain (bandParams (band).type()) ? positionToLevel (centreLine, false, false) : value;
}

float EqViewModel::verticalValueOrNaN (int band, float value) const
{
    return bandTypeWithoutGain (bandParams (band).type()) ? BandHandle::unset : value;
}

float EqViewModel::lowerBandEdgePosition (float hz, float q) const
{
    // Divides where the upper edge multiplies, which makes the centre the geometric mean of the
    // two. Without clamping, an edge can lie outside the plot.
    return freqToPosition (hz / edgeRatio (q), false);
}

float EqViewModel::upperBandEdgePosition (float hz, float q) const
{
    return freqToPosition (hz * edgeRatio (q), false);
}

//==============================================================================
// Handles

BandHandle EqViewModel::bandHandle (int band) const
{
    const auto& params = bandParams (band);
    BandHandle handle;

    handle.hasGain = EQShape::hasGain (params.type());
    handle.frequency = float (params.value (BandParamId::frequency));
    // A shape with gain is placed by its gain in dB, others by Q as a factor, except for those
    // types that verticalValueForDisplay() puts on the centre line.
    handle.level = handle.hasGain ? float (params.value (BandParamId::gain))
                                  : verticalValueForDisplay (band, float (params.value (BandParamId::q)));
    handle.x = freqToPosition (handle.frequency, false);
    // The flag that chose the level also tells its unit, so the two must stay in step.
    handle.y = levelToPosition (handle.level, handle.hasGain, false);
    return handle;
}

BandHit EqViewModel::hitTestBand (juce::Point<float> point, int plotWidth, int plotHeight, float radius) const
{
    BandHit best;
    float bestDistance = std::numeric_limits<float>::max();

    for (const int band : usedBands())
    {
        const auto handle = bandHandle (band);
        // Positions run upwards and pixels downwards: 0.75 on a plot 400 pixels high lies 100 from
        // the top.
        const juce::Point centre (float (plotWidth) * handle.x, float (plotHeight) * (1.0f - handle.y));

        const auto compete = [&] (juce::Point<float> target)
        {
            // Squared distances are enough for ranking. On a tie the lower band number stays,
            // because usedBands() is in ascending order.
            if (const float distance = point.getDistanceSquaredFrom (target); distance < bestDistance)
            {
                best = { band, handle };
                bestDistance = distance;
            }
        };

        // NaN needs its own test, as any comparison with it is false and would turn every handle
        // down.
        if (std::isnan (radius) || point.getDistanceSquaredFrom (centre) < radius * radius)
            compete (centre);

        // A tab counts even beyond the radius. Its distance is taken from the letter, so where
        // tabs overlap the nearest letter wins.
        if (const HandleTab tab (centre, bandParams (band).placement()); tab.area.contains (point))
            compete ({ tab.letterX, std::floor (centre.y) });
    }

    return best;
}

EQFilterType EqViewModel::defaultTypeForFreq (float hz) const
{
    return DefaultTypes (section, DefaultTypes::Gesture::click).at (hz);
}

EQFilterType EqViewModel::defaultDragTypeForFreq (float hz) const
{
    return DefaultTypes (section, DefaultTypes::Gesture::curveDrag).at (hz);
}

//==============================================================================
// Curves

void EqViewModel::setXGrid (Positions positions, bool clamp)
{
    const juce::ScopedWriteLock writing (lock);
    // Converted once here, so that curves asked for without positions can reuse the frequencies.
    xGrid = frequenciesAt (frequencies, positions, clamp);
    markCurvesChanged (sharedRevision);
}

// It works on copies, so that the message thread need not wait for a curve.
template <typename Multiply>
EqViewModel::Curve EqViewModel::response (bool clamp, Positions positions, Multiply multiply) const
{
    // The lock is held only inside this lambda and is free again before the kernel computes
    // anything.
    const auto hz = [&]
    {
        const juce::ScopedReadLock reading (lock);
        return positions.empty() ? xGrid : frequenciesAt (frequencies, positions, clamp);
    }();

    // Starts at a factor of 1, so points that `multiply` leaves untouched come out at 0 dB.
    Curve curve (hz.size(), 1.0f);

    // Only totalResponse() can end here, since the callable in bandCurve() returns true in any
    // case.
    if (!multiply (curve.data(), hz.data(), int (hz.size())))
        return {};

    const auto axis = dbAxis();

    // A factor of 0 becomes -300 dB, where the logarithm alone would give minus infinity.
    for (float& value : curve)
        value = float (axis.dbToPosition (juce::Decibels::gainToDecibels (double (value), silenceDb), clamp));

    return curve;
}

// Takes a member function of the band slot, so the three band curves differ only in the one they
// pass.
template <typename Method>
EqViewModel::Curve EqViewModel::bandCurve (int band, bool clamp, Positions positions, Method multiply) const
{
    // Where the band has no such response, its curve is flat.
    return response (clamp, positions,
                     [&] (auto... args)
                     {
                         (eq.getBand (band).*multiply) (args...);
                         return true;
                     });
}

EqViewModel::Curve EqViewModel::bandResponse (int band, bool clamp, Positions positions) const
{
    return bandCurve (band, clamp, positions, &ZEQBandSlot::multiplyStaticResponse);
}

EqViewModel::Curve EqViewModel::bandDynamicAboveResponse (int band, bool clamp, Positions positions) const
{
    return bandCurve (band, clamp, positions, &ZEQBandSlot::multiplyDynamicAboveResponse);
}

EqViewModel::Curve EqViewModel::bandDynamicBelowResponse (int band, bool clamp, Positions positions) const
{
    return bandCurve (band, clamp, positions, &ZEQBandSlot::multiplyDynamicBelowResponse);
}

EqViewModel::Curve EqViewModel::totalResponse (bool clamp, ChannelPick channel, Positions positions) const
{
    // Read once, so the whole curve is computed in one mode. The kernel's own result is passed on
    // below, and false turns into an empty curve.
    const bool staticOnly = owner.getProcessedFlag().audioIdle;
    return response (clamp, positions,
                     [&] (auto... args) { return eq.getCombinedResponse (args..., staticOnly, channel); });
}
} // namespace equi
