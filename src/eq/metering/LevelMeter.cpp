/*
 * Follows envelope and peak per channel on the audio thread, and hands them to readers as single
 * floats that are stored and loaded atomically. process() therefore takes no lock; the lock guards
 * the last readings and the channel list between readers and prepare(). Each block sets
 * readCounter to zero and markRead() counts it up, which is how read() learns that audio has
 * stopped and lets the last readings decay.
 */
#include "eq/metering/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr double releaseMs = 300.0 / double (std::numbers::pi_v<float>), holdMs = 1500.0, fallbackRate = 44100.0;
constexpr int readsBeforeDecay = 5;
// Each use lowers a reading by about 3 dB.
constexpr float readDecay = 0.70534668f; // exp (-pi / 9): the release, at about 30 reads a second
constexpr float floorDb = -194.0f;

// Far below the floor; ending the release here keeps it out of the slow denormal range.
constexpr float negligibleLevel = 1.0e-15f;

// The words are plain floats, not std::atomic, so that Channel stays copyable and the vector can
// be resized. Relaxed order is enough because no other data depends on a word.
void publish (float& word, float value) noexcept
{
    std::atomic_ref (word).store (value, std::memory_order_relaxed);
}

float toDecibels (float level) noexcept
{
    // The lower bound avoids the logarithm of zero: silence becomes 1e-15, which is -300 dB, and
    // so falls below the floor to minus infinity.
    const auto db = 20.0f * std::log10 (std::max (level, negligibleLevel));
    return db < floorDb ? -std::numeric_limits<float>::infinity() : db;
}
} // namespace

void LevelMeter::prepare (double sampleRate, int numChannels)
{
    const std::scoped_lock guard (lock);
    const auto rate = sampleRate < 0.0 ? fallbackRate : sampleRate;

    // At 48 kHz the coefficient is about 0.99978, so a level falls to 1/e in some 4584 samples, or
    // 95.5 ms. The hold is 72000 samples.
    releaseCoefficient = float (std::exp (-1000.0 / (rate * releaseMs)));
    holdSamples = int (std::lround (rate * holdMs / 1000.0));
    channels.resize (size_t (std::max (numChannels, 0)));
    meanEnvelopeRead = 0.0f;
}

void LevelMeter::reset() noexcept
{
    // A reader that holds the lock is about to replace its last readings anyway.
    const std::unique_lock guard (lock, std::try_to_lock);

    for (auto& channel : channels)
    {
        channel.holdSamplesLeft = 0;

        for (auto* level : { &channel.envelope, &channel.peak })
        {
            level->value = 0.0f;
            publish (level->published, 0.0f);

            if (guard)
                level->lastRead = 0.0f;
        }
    }

    if (guard)
        meanEnvelopeRead = 0.0f;
}

void LevelMeter::process (dsp1d::AudioBufferView<const double> block) noexcept
{
    measure (block);
}

void LevelMeter::process (dsp1d::AudioBufferView<const float> block) noexcept
{
    measure (block);
}

template <typename Sample>
void LevelMeter::measure (dsp1d::AudioBufferView<const Sample> block) noexcept
{
    // This happens in inactive mode too, since the count tells whether blocks arrive, not whether
    // they are measured.
    readCounter = 0;
    const bool isActive = mode != inactive;

    for (int row = 0; row < std::min (block.rows, int (channels.size())); ++row)
    {
        auto& channel = channels[size_t (row)];

        if (isActive)
        {
            follow (channel, block.rowSpan (row));
            publish (channel.peak.published, channel.peak.value);
        }
        else
        {
            channel.envelope.value = channel.peak.value = 0.0f;
        }

        publish (channel.envelope.published, channel.envelope.value);
    }
}

template <typename Sample>
void LevelMeter::follow (Channel& channel, std::span<const Sample> samples) const noexcept
{
    auto envelope = channel.envelope.value, peak = channel.peak.value;
    auto hold = channel.holdSamplesLeft;

    for (const auto sample : samples)
    {
        // An infinite level would never be released.
        const auto magnitude = std::min (float (std::abs (sample)), std::numeric_limits<float>::max());
        // A NaN sample fails this comparison and the one for the peak, so it acts like a quieter
        // sample and does not stick in the levels.
        envelope = magnitude >= envelope ? magnitude : envelope * releaseCoefficient;

        if (magnitude >= peak)
        {
            peak = magnitude;
            hold = holdSamples;
        }
        else if (--hold <= 0)
        {
            // With a hold of 3, two quieter samples leave the peak alone and the third starts the
            // release. Setting hold back to 0 keeps it from counting down without end. A sample
            // equal to the peak renews the hold.
            peak *= releaseCoefficient;
            hold = 0;
        }
    }

    channel.envelope.value = envelope < negligibleLevel ? 0.0f : envelope;
    channel.peak.value = peak < negligibleLevel ? 0.0f : peak;
    channel.holdSamplesLeft = hold;
}

int LevelMeter::markRead() noexcept
{
    auto reads = readCounter.load();
    // Five refreshes after a block raise the count from 0 to 5, and the sixth finds 5 and starts
    // the decay. The count stops there until a block clears it, and the next refresh then ends the
    // decay.
    decaying = reads >= readsBeforeDecay;

    // If this fails, a block has just reset the count, and that stands.
    if (!decaying && readCounter.compare_exchange_strong (reads, reads + 1))
        ++reads;

    return reads;
}

int LevelMeter::getNumChannels() const noexcept
{
    const std::scoped_lock guard (lock);
    return int (channels.size());
}

float LevelMeter::read (Level Channel::*level, float& meanRead, int channel) noexcept
{
    const std::scoped_lock guard (lock);

    if (channels.empty())
        return toDecibels (0.0f);

    const auto published = [level] (Channel& source)
    { return std::atomic_ref ((source.*level).published).load (std::memory_order_relaxed); };
    // The clamp turns meanOfChannels into channel 0, which is harmless because the mean does not
    // use `chosen`.
    auto& chosen = channels[size_t (std::clamp (channel, 0, int (channels.size()) - 1))];
    auto& reading = channel == meanOfChannels ? meanRead : (chosen.*level).lastRead;

    // With no new blocks the published values stand still, so the fall has to start from the last
    // readings instead.
    if (decaying)
    {
        meanRead *= readDecay;

        for (auto& each : channels)
            (each.*level).lastRead *= readDecay;
    }
    else if (channel == meanOfChannels)
    {
        // The mean is taken before the conversion to decibels: 1.0 and 0.5 give 0.75, or about
        // -2.5 dB.
        reading = 0.0f;

        for (auto& each : channels)
            reading += published (each) / float (channels.size());
    }
    else
    {
        reading = published (chosen);
    }

    return toDecibels (reading);
}
