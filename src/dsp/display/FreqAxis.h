#pragma once

namespace dsp1d
{
/** The axes of a spectrum display: frequencies across and levels up, each mapped to the positions 0..1.

    Frequencies follow a scale, and then a warp that brings a chosen frequency to the middle.
*/
class FreqAxis
{
public:
    enum class Mode : int
    {
        mel = 0,
        bark = 1,
        logarithmic = 2,
        logarithmicTwoThirds = 3, ///< The logarithmic position to the power of 2/3.
        linear = 4
    };

    /** Logarithmic from 10 Hz to 30 kHz, and -90 to 0 dB. */
    FreqAxis() noexcept { updateWarp(); }

    void setMode (Mode newMode) noexcept;

    /** The centre must lie between the ends. */
    void setRange (double lowest, double centre, double highest) noexcept;

    /** With `clamp`, frequencies up to the lowest give 0. The top is never limited. */
    double freqToPosition (double hz, bool clamp) const noexcept;

    /** With `clamp`, the position is limited to 0..1; without, the axis extrapolates. */
    double positionToFreq (double position, bool clamp) const noexcept;

    void setDbRange (double floor, double ceiling) noexcept;

    /** The offset is added to every level before it is mapped. */
    void setDbOffset (double db) noexcept { dbOffset = db; }
    double dbToPosition (double db) const noexcept { return (db + dbOffset - dbFloor) / (dbCeiling - dbFloor); }

    double getMinHz() const noexcept { return minHz; }
    double getCentreHz() const noexcept { return centreHz; }
    double getMaxHz() const noexcept { return maxHz; }
    double getDbFloor() const noexcept { return dbFloor; }
    double getDbCeiling() const noexcept { return dbCeiling; }

    bool operator== (const FreqAxis&) const = default;

private:
    double toScale (double hz) const noexcept;
    double fromScale (double s) const noexcept;
    void updateWarp() noexcept;

    double minHz = 10.0, centreHz = 547.7226, maxHz = 30000.0;
    double warp = 0.0, warpSpan = 0.0; // k and e^k - 1.
    double dbCeiling = 0.0, dbFloor = -90.0, dbOffset = 0.0;
    Mode mode = Mode::logarithmic;
};
} // namespace dsp1d
