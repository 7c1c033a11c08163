/*
 * Changes band parameters in two ways, both under the plugin's edit lock. A continuous gesture
 * opens an Edit, which remembers start values and applies offsets to them until finishEdit commits
 * or rolls back. Adding, removing, enabling and retyping bands go through changeBands, which
 * commits at once. Pasting fills free slots one by one and commits once at the end. A commit adds
 * one history entry, however many bands were touched.
 */
#include "eqmodel/eq/EditController.h"

#include "eq/design/EQShape.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace equi
{
using namespace dsp1d;
using Edit = EditController::Edit;

namespace
{
constexpr auto bandsKey = "bands", heldFrequencyKey = "copyNormFreq";

// The detectors' channels, which come last, stay as they are.
constexpr std::size_t numPastedParams = 30;

float clampToUnit (float normalised)
{
    return std::clamp (normalised, 0.0f, 1.0f);
}

bool isSlope (BandParamKey key)
{
    return key.param == BandListIndex::slope;
}

std::optional<BandListIndex> wheelParamOf (EQFilterType type, const ModifierState& modifiers)
{
    // `invertWheel` swaps the two choices. A bell with `wheelBellParam` 0 gets Q, and slope while
    // the wheel is inverted; with any other value it is the reverse.
    const auto choose = [&] (bool slope)
    { return slope != modifiers.invertWheel ? BandListIndex::slope : BandListIndex::q; };

    if (type == EQFilterType::bell)
        return choose (modifiers.wheelBellParam != 0);
    if (type == EQFilterType::lowShelf || type == EQFilterType::highShelf)
        return choose (modifiers.wheelShelfParam != 0);
    if (type == EQFilterType::lowPass || type == EQFilterType::highPass)
        return choose (true);
    // A type with a Q starts from Q, even if its slope is a percentage too. Without a Q it starts
    // from the slope.
    if (EQShape::hasQ (type) || EQShape::slopeIsPercent (type))
        return choose (!EQShape::hasQ (type));

    // The wheel has no parameter for such a type, and wheelKeys leaves the band out.
    return std::nullopt;
}

/** A JSON number, or a string that holds one. NaN for anything else. */
double numberIn (const APropertySet& set, const juce::String& key)
{
    if (const auto text = set.getString (key))
        return text->getDoubleValue();

    const auto* value = set.get (key);
    return value != nullptr && value->IsNumber() ? value->GetDouble() : std::numeric_limits<double>::quiet_NaN();
}
} // namespace

//==============================================================================
// One edit

Edit::Edit (EqViewModel& model, Source openedBy, const KeyList& keys) : id (openedBy), viewModel (model)
{
    // Keys without a parameter are not stored. The other methods can therefore use the parameter
    // of a stored key without a null check.
    for (const UnstableParamKey key : keys)
    {
        if (const auto param = key.paramIn (viewModel.kernel()))
        {
            startValues[key] = {};
            param->beginGesture();
        }
    }

    refreshStartValues();
}

Edit::~Edit()
{
    // Ends the gestures that the constructor began. finishEdit holds the edit until it returns, so
    // this happens after the commit or the rollback.
    for (const auto& [key, start] : startValues)
        key.paramIn (viewModel.kernel())->endGesture();
}

bool Edit::coversKeys (const KeyList& keys) const
{
    // True for an empty list. A key whose parameter didn't exist at the start is not covered.
    return std::ranges::all_of (keys, [this] (BandParamKey key) { return startValues.contains (key); });
}

void Edit::refreshStartValues()
{
    // Makes the present values the new origin, so offsets that follow count from here. Slopes are
    // stored normalised and the rest as real values, which is the form that moveEach hands to
    // `move` and expects back.
    for (auto& [key, start] : startValues)
    {
        const auto param = key.paramIn (viewModel.kernel());
        start = float (isSlope (key.split()) ? param->getNormalised() : param->getValue());
    }
}

/** `move` turns a key, its description and its start value into the new value, in the form of the start value. */
template <typename Move>
void Edit::moveEach (Source source, const KeyList& keys, Move move)
{
    const std::scoped_lock edit (viewModel.plugin().getEditLock());

    for (const auto key : keys)
    {
        // Moves start from the stored value, not the current one, so offsets are totals and don't
        // add up. With a start of 0.4, calls with 0.1 and then 0.2 end at 0.6. Keys outside the
        // edit are skipped.
        const auto start = startValues.find (key);
        if (start == startValues.end())
            continue;

        const auto param = start->first.paramIn (viewModel.kernel());
        const double value = move (key, *param->getInfo(), start->second);

        // NaN is how a `move` says that the parameter should stay as it is.
        if (std::isnan (value))
            continue;

        if (isSlope (key))
            param->setNormalised (value);
        else
            param->setValue (value);
    }

    lastMode = source;
}

void Edit::shiftBy (Source source, const KeyList& keys, float delta, bool inDisplayUnits)
{
    moveEach (source, keys,
              [&] (BandParamKey key, const ParamInfo& info, float start) -> double
              {
                  if (isSlope (key))
                      return clampToUnit (start + delta);

                  // Here `delta` is a distance on the display, so the value is converted to a
                  // position, moved and converted back, clamped to the plot.
                  if (inDisplayUnits)
                      return viewModel.displayToValue (key, viewModel.valueToDisplay (key, start, false) + delta, true);

                  // Otherwise `delta` is a normalised distance. From 0.9 an offset of 0.3 stops at
                  // 1.0.
                  const double normalised = std::clamp (info.realToNormalised (start) + delta, 0.0, 1.0);
                  return std::isnan (normalised) ? normalised : info.normalisedToReal (normalised);
              });
}

// `delta` is both input and output: each key cuts it down to the distance that it could really
// move, so later keys get the shortened value and the caller sees what is left. The order of the
// keys matters for that reason.
void Edit::dragBy (Source source, const KeyList& keys, float& delta)
{
    if (std::isnan (delta))
        return;

    moveEach (source, keys,
              [&] (BandParamKey key, const ParamInfo& info, float start) -> double
              {
                  if (isSlope (key))
                  {
                      // Slopes run against the drag. From 0.9 a `delta` of -0.3 would give 1.2,
                      // which becomes 1.0, and `delta` shrinks to -0.1.
                      const float slope = clampToUnit (start - delta);
                      delta = start - slope;
                      return slope;
                  }

                  const double from = info.realToNormalised (start), to = std::clamp (from + delta, 0.0, 1.0);
                  delta = float (to - from);
                  return info.normalisedToReal (to);
              });
}

void Edit::scaleBy (Source source, const KeyList& keys, BandParamKey anchor, float delta)
{
    const auto anchorStart = startValues.find (anchor);
    if (anchorStart == startValues.end())
        return;

    const float zero = viewModel.levelToPosition (0.0f, true, false);
    const float distance = viewModel.valueToDisplay (anchor, anchorStart->second, false) - zero;

    // An anchor on the zero line gives no ratio, and dividing by its distance would fail. The keys
    // all shift by the same amount instead.
    if (distance == 0.0f)
        return shiftBy (source, keys, delta, true);

    moveEach (source, keys,
              [&] (BandParamKey key, const ParamInfo&, float start)
              { return scaled (key, start, (delta + distance) / distance, zero); });
}

float Edit::scaled (BandParamKey key, float start, float factor, float zero) const
{
    // A slope has no place on the level axis, so its normalised value is scaled from 0 rather than
    // from the zero line.
    if (isSlope (key))
        return clampToUnit (factor * start);

    // A handle that follows its value must stay on the plot.
    const bool clamp = !bandTypeWithoutGain (viewModel.bandParams (key.band).type());
    return viewModel.displayToValue (key, factor * (viewModel.valueToDisplay (key, start, false) - zero) + zero, clamp);
}

//==============================================================================
// Opening and closing

Edit& EditController::beginEdit (Source id, const KeyList& keys)
{
    const std::scoped_lock edit (viewModel.plugin().getEditLock());
    // The previous edit must be closed before the new one is built. Otherwise the new start values
    // would be read before a rollback, and gestures on shared parameters would overlap. The
    // returned reference is valid until this edit is finished.
    finishEdit();
    openEdit = std::make_unique<Edit> (viewModel, id, keys);
    return *openEdit;
}

Edit& EditController::beginShapeEdit (Source id, const BandList& bands)
{
    using enum BandListIndex;
    return beginEdit (id, keysOf (bands, { frequency, gain, q, slope }));
}

void EditController::finishEdit()
{
    // Taking the edit out first leaves `openEdit` null, so a nested call during the commit or the
    // rollback returns at once.
    const auto closing = std::move (openEdit);

    if (closing == nullptr)
        return;

    if (closing->cancelled)
        viewModel.plugin().restoreCurrentSnapshot();
    else
        commit();
}

void EditController::commit()
{
    viewModel.setEditFlag (false, true);
    viewModel.plugin().pushHistory();
}

KeyList EditController::wheelEditKeys (const BandList& bands)
{
    // Takes both parameters whatever the band's type. An edit opened with these keys still covers
    // the result of wheelKeys when a modifier changes during the gesture.
    return keysOf (bands, { BandListIndex::q, BandListIndex::slope });
}

KeyList EditController::wheelKeys (const ModifierState& modifiers, const ZEQKernel& kernel, const BandList& bands)
{
    KeyList keys;

    for (const int band : bands)
        if (const auto param = wheelParamOf (kernel.getBand (band).getParams().type(), modifiers))
            keys.push_back ({ band, *param });

    return keys;
}

//==============================================================================
// Bands

template <typename Change>
void EditController::changeBands (const BandList& bands, Change change)
{
    // One lock spans the whole list and the commit, so other code that takes it never sees half of
    // the bands changed.
    const std::scoped_lock edit (viewModel.plugin().getEditLock());

    for (const int band : bands)
        change (viewModel.kernel().getBand (band));

    commit();
}

int EditController::firstFreeBand() const
{
    for (int band = 0; band < viewModel.kernel().getNumBands(); ++band)
        if (!viewModel.bandParams (band).isOn (BandParamId::used))
            return band;

    return noBand;
}

EditController::Placement EditController::placementForNewBand() const
{
    const bool prefersMidSide = viewModel.settings().getInt (Settings::defaultStereoMode) != 0;
    // An explicit `newBandMode` takes precedence over the setting.
    return newBandMode.value_or (prefersMidSide ? ChannelMode::midSide : ChannelMode::stereo);
}

int EditController::addBand (float hz, float gainDb, EQFilterType type, Placement placement)
{
    // Held from the search to the change, so that the free slot can't be taken in between.
    // changeBands locks again on the same thread, so the lock has to be recursive.
    const std::scoped_lock edit (viewModel.plugin().getEditLock());
    const int band = firstFreeBand();

    if (band != noBand)
        changeBands ({ band },
                     [&] (ZEQBandSlot& slot)
                     {
                         slot.resetBand (true, type, hz, 1.0f, gainDb);
                         slot.getParam (BandParamId::stereoPlacement)->setIndex (placement);
                     });

    return band;
}

void EditController::removeBands (const BandList& bands)
{
    // Clearing `used` is what makes a slot available to firstFreeBand again.
    changeBands (bands, [] (ZEQBandSlot& slot) { slot.getParam (BandParamId::used)->setBool (false); });
}

void EditController::setBandsEnabled (const BandList& bands, bool enabled)
{
    changeBands (bands, [enabled] (ZEQBandSlot& slot) { slot.getParam (BandParamId::enabled)->setBool (enabled); });
}

void EditController::setBandsType (const BandList& bands, EQFilterType type)
{
    changeBands (bands,
                 [type] (ZEQBandSlot& slot)
                 {
                     // Read before the index is set, since onTypeChanged needs both the old and
                     // the new type.
                     const auto oldType = slot.getParams().type();
                     slot.getParam (BandParamId::type)->setIndex (int (type));
                     slot.onTypeChanged (type, oldType);
                 });
}

void EditController::makeDynamic (int band)
{
    viewModel.bandParams (band)[BandParamId::dynamicOn]->setBool (true);
}

//==============================================================================
// Copies

APropertySet EditController::copyBands (const BandList& bands, int heldBand) const
{
    APropertySet copies, root;

    for (const int band : bands)
    {
        APropertySet values;

        // Stored normalised and by name; pasteBand looks the values up with the names of the same
        // source band.
        for (const auto& param : viewModel.bandParams (band).getList())
            values.setDouble (param->getName(), param->getNormalised());

        copies.setPropertySet (juce::String (band), std::move (values));
    }

    root.setPropertySet (bandsKey, std::move (copies));
    // The held band's frequency is the reference point from which pasteBands works out how far to
    // shift the copies.
    root.setDouble (heldFrequencyKey, viewModel.bandParams (heldBand)[BandParamId::frequency]->getNormalised());
    return root;
}

BandList EditController::pasteBands (const APropertySet& copy, bool inverted, std::optional<float> target)
{
    const std::scoped_lock edit (viewModel.plugin().getEditLock());
    const auto copies = copy.getPropertySet (bandsKey).value_or (APropertySet());
    const auto names = copies.getKeys();
    const int numBands = viewModel.kernel().getNumBands();

    const auto isObject = [&] (const juce::String& name) { return copies.getPropertySet (name).has_value(); };

    // All or nothing: three copies with two free slots paste none, and neither does a copy with an
    // entry that isn't an object. Nothing has been changed at this point.
    if (names.size() > numBands - std::ssize (viewModel.usedBands()) || !std::ranges::all_of (names, isObject))
        return {};

    const double heldFrequency = numberIn (copy, heldFrequencyKey);
    // One shift for all the copies keeps their spacing. A held frequency of 0.5 and a target of
    // 0.6 move each by 0.1. Without a target or a usable held frequency they stay where they were.
    const double shift = target && std::isfinite (heldFrequency) ? *target - heldFrequency : 0.0;
    BandList pasted;

    // Comparing the number's text with the name rejects names such as "07" or "3x", which would
    // otherwise parse as a band.
    for (const auto& name : names)
        if (const int source = name.getIntValue(); name == juce::String (source) && source >= 0 && source < numBands)
            pasted.push_back (pasteBand (source, *copies.getPropertySet (name), inverted, shift));

    if (!pasted.empty())
        commit();

    return pasted;
}

int EditController::pasteBand (int sourceBand, const APropertySet& values, bool inverted, double frequencyShift)
{
    // Relies on pasteBands having counted the free slots, as `noBand` is not handled here.
    const int band = firstFreeBand();
    const auto& params = viewModel.bandParams (band);
    // The names come from the source band, the targets from the new one; the same index means the
    // same parameter in both lists.
    const auto& sourceParams = viewModel.bandParams (sourceBand).getList();

    // A missing value is NaN, which stands for the default.
    for (std::size_t i = 0; i < numPastedParams; ++i)
        params.getList()[i]->setNormalised (numberIn (values, sourceParams[i]->getName()));

    // Must follow the loop, because it negates the gain that was just pasted.
    if (inverted)
        params[BandParamId::gain]->setValue (-params.value (BandParamId::gain));

    auto& frequency = *params[BandParamId::frequency];
    // Each band is clamped on its own, so copies pushed past an end of the range gather there:
    // 0.95 shifted by 0.1 becomes 1.0.
    frequency.setNormalised (std::clamp (frequency.getNormalised() + frequencyShift, 0.0, 1.0));
    return band;
}
} // namespace equi
