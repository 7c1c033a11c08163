/*
 * Compares records of folded rows, matched by id, and returns the result as text. One table of
 * thresholds drives both reports: its index is the kind's place in the failure flags, the counts
 * and the columns. `compareRecords` judges a candidate against a baseline, and main against that
 * same baseline, to tell which failures are new. `movesBetween` has no notion of failure and
 * measures how far each figure went, in either direction. Both hold pointers into the records they
 * read, which therefore stay alive and unchanged until the text is done.
 */
#include "RecordCompare.h"

#include "RowRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace foldrecord
{
namespace
{
// `atLeast` is a fixed limit that ignores the baseline; the other two allow a margin above it.
// `movesBetween` also uses the rule to choose how a move is measured.
enum class Rule
{
    atLeast,    // fails where the candidate's figure reaches the amount
    overBy,     // fails where it exceeds the baseline's by more than the amount
    overByShare // fails where it exceeds the baseline's by more than that share of it
};

// `fineDbHeard` and `fineDelayHeard` read the same figures as `fineDb` and `fineDelay`, and differ
// only in the amount they allow.
enum class Kind
{
    heard,
    level,
    shape,
    wide,
    delay,
    aboveNyquist,
    firstPeak,
    fineDb,
    fineDelay,
    fineDbHeard,
    fineDelayHeard
};

struct Threshold
{
    Kind kind;
    const char* name;
    Rule rule;
    double amount;
    // This only adds a note to the printed table. How many readings are taken is decided by
    // `readingsOf`, so the two must agree for each kind.
    bool bothReadings; // read on the judge's bins and on the finer ones, failing on either
    // A fine kind gets its own column but leaves the row out of the failing total and the list of
    // failing rows. It does appear among the newly failing against main.
    bool fine;         // counted as a fine reading past the baseline, not as a failure
};

// What fails, kind by kind.
constexpr Threshold thresholds[] {
    { Kind::heard, "heard", Rule::atLeast, 1.0, true, false },   // dB from the reference, any heard band
    { Kind::level, "level", Rule::overBy, 1.0e-5, true, false }, // |dB|, 80 Hz-8 kHz mean
    { Kind::shape, "shape", Rule::overBy, 1.0e-5, true, false }, // dB, 80 Hz-8 kHz
    { Kind::wide, "wide", Rule::overBy, 1.0e-5, true, false },   // dB, 80 Hz-16 kHz
    { Kind::delay, "delay", Rule::overBy, 1.0e-5, true, false }, // samples, bands to 8 kHz
    { Kind::aboveNyquist, "aboveNyquist", Rule::overByShare, 1.0e-6, true, false }, // energy
    { Kind::firstPeak, "firstPeak", Rule::overByShare, 1.0e-6, false, false },
    { Kind::fineDb, "fineDb", Rule::overBy, 0.0, false, true },       // worst 1/24-octave band to 16 kHz, dB
    { Kind::fineDelay, "fineDelay", Rule::overBy, 0.0, false, true }, // worst phase delay there, samples
    // The same past what the fold tests call inaudible.
    { Kind::fineDbHeard, "fineDb+0.1", Rule::overBy, 0.1, false, true },
    { Kind::fineDelayHeard, "fineDelay+0.05", Rule::overBy, 0.05, false, true },
};

// Sizes every per-kind array, so a new line in the table gets its flag and its column by itself.
constexpr std::size_t kinds = std::size (thresholds);

double figureOf (Kind kind, const foldfigures::Figures& f)
{
    switch (kind)
    {
        case Kind::heard: return f.heardDb;
        // The level is signed, and its size is what is judged: -0.3 dB counts the same as 0.3 dB.
        case Kind::level: return std::abs (f.levelDb);
        case Kind::shape: return f.shapeDb;
        case Kind::wide: return f.wideShapeDb;
        case Kind::delay: return f.delay;
        case Kind::aboveNyquist: return f.aboveNyquist;
        // The kinds that land here are read directly by `readingsOf`. A new kind missing from both
        // switches would read 0 on both sides and never fail.
        default: return 0;
    }
}

/** The readings of one kind of figure: on the judge's bins, then on the finer ones where it has both. */
std::vector<double> readingsOf (const Threshold& t, const RowFigures& f)
{
    switch (t.kind)
    {
        case Kind::firstPeak: return { f.firstPeak };
        case Kind::fineDb:
        case Kind::fineDbHeard: return { f.fine.magnitudeDb };
        case Kind::fineDelay:
        case Kind::fineDelayHeard: return { f.fine.delay };
        // The number of readings depends on the kind alone, so two rows' lists for one threshold
        // have equal length and can be walked with one index.
        default: return { figureOf (t.kind, f.judged), figureOf (t.kind, f.finer) };
    }
}

bool fails (const Threshold& t, double candidate, double baseline)
{
    switch (t.rule)
    {
        case Rule::atLeast: return candidate >= t.amount;
        // The comparison is strict, so with an amount of 0 an unchanged figure passes. With an
        // amount of 0.1 and a baseline of 0.3, 0.35 passes and 0.45 fails.
        case Rule::overBy: return candidate > baseline + t.amount;
        case Rule::overByShare: return candidate > baseline * (1 + t.amount);
    }

    return false;
}

using Failures = std::array<bool, kinds>;

// Flags one row, kind by kind. Each reading is compared with the baseline's on the same bins, and
// one failing reading is enough.
Failures failuresOf (const RowFigures& candidate, const RowFigures& baseline)
{
    Failures failed {};

    for (std::size_t k = 0; k < kinds; ++k)
    {
        const auto c = readingsOf (thresholds[k], candidate), b = readingsOf (thresholds[k], baseline);

        for (std::size_t r = 0; r < c.size(); ++r)
            failed[k] = failed[k] || fails (thresholds[k], c[r], b[r]);
    }

    return failed;
}

// Seven significant digits, for display only; judging uses the full values. Two figures can print
// alike and still fail: 123.45678 and 123.45680 both give 123.4568.
std::string number (double x)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.7g", x);
    return text;
}

std::string readingsText (const Threshold& t, const RowFigures& f)
{
    std::string text;

    for (const double x : readingsOf (t, f))
        text += (text.empty() ? "" : " / ") + number (x);

    return text;
}

// The index points into `rows`, so the vector must outlive it and must not be resized; never pass
// a temporary. Where an id occurs twice, the last row wins.
std::map<std::string, const RecordedRow*> byId (const std::vector<RecordedRow>& rows)
{
    std::map<std::string, const RecordedRow*> index;

    for (const auto& row : rows)
        index[row.id] = &row;

    return index;
}

// Written from the table itself, so the report states the amounts that were applied.
std::string thresholdTable()
{
    std::string text = "Thresholds (a kind read on both bins fails on either):\n";

    for (const auto& t : thresholds)
    {
        const char* rule = t.rule == Rule::atLeast  ? "candidate >= "
                           : t.rule == Rule::overBy ? "candidate > baseline + "
                                                    : "candidate > baseline x (1 + ";
        text += std::string ("  ") + t.name + (t.fine ? " (fine reading)" : "") + ": " + rule + number (t.amount)
                + (t.rule == Rule::overByShare ? ")" : "") + (t.bothReadings ? ", judge's and finer bins" : "") + "\n";
    }

    return text;
}

// A candidate row paired with its baseline row. The flags are kept because the counts, the list of
// failing rows and the comparison with main all use them.
struct Judged
{
    const RecordedRow* row;
    const RecordedRow* base;
    Failures failed;
};
} // namespace

// Judges each candidate row once, then builds the sections of the report from those judgements:
// counts per set, worst heard bands, failing rows and, where a main record is given, what changed
// against it.
std::string compareRecords (const std::string& baselinePath, const std::string& candidatePath,
                            const std::optional<std::string>& mainPath)
{
    const auto baseline = readRecord (baselinePath), candidate = readRecord (candidatePath);
    const auto mainRows = mainPath ? readRecord (*mainPath) : std::vector<RecordedRow> {};
    const auto baseById = byId (baseline), mainById = byId (mainRows);

    std::string text = "Baseline " + baselinePath + " (" + std::to_string (baseline.size()) + " rows), candidate "
                       + candidatePath + " (" + std::to_string (candidate.size()) + " rows)"
                       + (mainPath ? ", main " + *mainPath + " (" + std::to_string (mainRows.size()) + " rows)" : "")
                       + "\n" + thresholdTable();

    std::vector<Judged> judged;
    int unmatched = 0;

    // The candidate's rows lead. A baseline row that the candidate lacks shows only in the row
    // totals above, so a partial candidate can be compared with a full baseline.
    for (const auto& row : candidate)
        if (const auto base = baseById.find (row.id); base != baseById.end())
            judged.push_back ({ &row, base->second, failuresOf (row.figures, base->second->figures) });
        else
            ++unmatched;

    text += "Rows judged " + std::to_string (judged.size()) + ", candidate rows not in the baseline "
            + std::to_string (unmatched) + "\n\n";

    // Counts per set and kind.
    std::map<std::string, std::array<int, kinds + 1>> perSet;
    // The extra last place counts rows, not failures: those failing at least one kind that is not
    // a fine reading.
    std::array<int, kinds + 1> total {};
    int movedFromBaseline = 0;

    for (const auto& j : judged)
    {
        // The first row of a set creates its counts, all zero.
        auto& counts = perSet[j.row->set];
        bool any = false;

        for (std::size_t k = 0; k < kinds; ++k)
            if (j.failed[k])
            {
                ++counts[k];
                ++total[k];
                any = any || !thresholds[k].fine;
            }

        // Adds 0 or 1, so a row that fails three kinds raises three kind columns but the failing
        // total only once.
        counts[kinds] += any;
        total[kinds] += any;
        movedFromBaseline += j.row->figures.hash != j.base->figures.hash;
    }

    text += "Failing per set (rows failing any kind but the fine readings; then per kind):\n  set             failing";

    for (const auto& t : thresholds)
        text += std::string (" ") + t.name;

    text += "\n";
    const auto countsLine = [] (const std::string& name, const std::array<int, kinds + 1>& counts)
    {
        char head[64];
        std::snprintf (head, sizeof head, "  %-15s %7d", name.c_str(), counts[kinds]);
        std::string line = head;

        for (std::size_t k = 0; k < kinds; ++k)
        {
            const auto count = std::to_string (counts[k]);
            // Pads each count to end under its kind's name in the heading. For "wide" and a count
            // of 12 that is 1 + 4 - 2 = 3 spaces and two digits, as wide as " wide"; a count
            // longer than the name widens its column.
            line += std::string (1 + std::max<std::size_t> (std::string (thresholds[k].name).size(), count.size())
                                     - count.size(),
                                 ' ')
                    + count;
        }

        return line + "\n";
    };

    for (const auto& [set, counts] : perSet)
        text += countsLine (set, counts);

    text += countsLine ("all", total);
    text += "Rows whose samples differ from the baseline's: " + std::to_string (movedFromBaseline) + "\n\n";

    // The worst heard band per family, on the judge's bins.
    std::map<std::string, std::pair<const RecordedRow*, const RecordedRow*>> worst;

    for (const auto& j : judged)
    {
        // Both pointers start null, and the family's first row sets both, so they can be followed
        // below. The two worsts are sought separately and may be different rows; on a tie the
        // earlier row stays.
        auto& [c, b] = worst[j.row->family];

        if (!c || j.row->figures.judged.heardDb > c->figures.judged.heardDb)
            c = j.row;

        if (!b || j.base->figures.judged.heardDb > b->figures.judged.heardDb)
            b = j.base;
    }

    text += "Worst heard band per family (judge's bins), candidate | baseline:\n";

    for (const auto& [family, rows] : worst)
        text += "  " + family + ": " + number (rows.first->figures.judged.heardDb) + " dB at "
                + number (rows.first->figures.judged.heardAtHz) + " Hz (" + rows.first->id + ") | "
                + number (rows.second->figures.judged.heardDb) + " dB (" + rows.second->id + ")\n";

    text += "\nFailing rows (kind: candidate | baseline):\n";

    for (const auto& j : judged)
        for (std::size_t k = 0; k < kinds; ++k)
            if (j.failed[k] && !thresholds[k].fine)
                text += "  " + j.row->id + "  " + thresholds[k].name + ": "
                        + readingsText (thresholds[k], j.row->figures) + " | "
                        + readingsText (thresholds[k], j.base->figures) + "\n";

    if (mainPath)
    {
        std::string moved, newly;
        int movedCount = 0, newlyCount = 0, missing = 0;

        for (const auto& j : judged)
        {
            const auto main = mainById.find (j.row->id);

            if (main == mainById.end())
            {
                ++missing;
                continue;
            }

            // Compares the candidate's samples with main's, unlike the earlier count, which is
            // against the baseline.
            if (main->second->figures.hash != j.row->figures.hash)
            {
                ++movedCount;
                moved += "  " + j.row->id + "\n";
            }

            // Main is held to the same baseline, so only a crossing is new. For "heard", with its
            // limit of 1, main at 0.9 and the candidate at 1.1 is newly failing; main at 1.05 is
            // not, though the candidate is worse.
            const auto mainFailed = failuresOf (main->second->figures, j.base->figures);

            for (std::size_t k = 0; k < kinds; ++k)
                if (j.failed[k] && !mainFailed[k])
                {
                    // Counts pairs of row and kind, so one row can add several.
                    ++newlyCount;
                    newly += "  " + j.row->id + "  " + thresholds[k].name + ": "
                             + readingsText (thresholds[k], j.row->figures) + " | main "
                             + readingsText (thresholds[k], main->second->figures) + " | baseline "
                             + readingsText (thresholds[k], j.base->figures) + "\n";
                }
        }

        text += "\nAgainst main: rows not in main " + std::to_string (missing) + ", rows whose samples moved "
                + std::to_string (movedCount) + ", newly failing (row and kind, fine readings included) "
                + std::to_string (newlyCount) + "\nNewly failing:\n" + newly + "Moved:\n" + moved;
    }

    return text;
}

// Takes the rows found in both records and keeps, for each kind, at most one move per row. Then it
// sums up each kind by its count, its median and its three largest moves.
std::string movesBetween (const std::string& beforePath, const std::string& afterPath)
{
    const auto before = readRecord (beforePath), after = readRecord (afterPath);
    const auto beforeById = byId (before);
    constexpr double leastMove = 1.0e-5, farTimes = 100;

    struct Move
    {
        // An absolute difference, or a share of the earlier figure for kinds judged by share; the
        // two are never mixed within a kind.
        double by;
        const RecordedRow* row;
        double from, to;
    };

    std::array<std::vector<Move>, kinds> moves;
    // Moves towards a larger figure, which counts as worse for every kind.
    std::array<int, kinds> worse {};
    int judged = 0, movedSamples = 0, movedPast = 0, movedFar = 0;

    for (const auto& row : after)
    {
        const auto was = beforeById.find (row.id);

        if (was == beforeById.end())
            continue;

        ++judged;
        movedSamples += row.figures.hash != was->second->figures.hash;
        bool any = false, far = false;

        for (std::size_t k = 0; k < kinds; ++k)
        {
            const auto& t = thresholds[k];
            const auto a = readingsOf (t, was->second->figures), b = readingsOf (t, row.figures);
            // The amount of `atLeast` is a limit on the figure, not on its change, and an amount
            // of 0 would let any rounding through. Both use `leastMove` instead.
            const double amount = t.rule == Rule::atLeast || t.amount == 0 ? leastMove : t.amount;
            std::optional<Move> largest;

            for (std::size_t r = 0; r < a.size(); ++r)
            {
                // By share, 2 to 2.5 is a move of 0.25. From an earlier figure of 0, any change
                // divides to infinity and counts as a move, while 0 to 0 gives NaN, which fails
                // the test below and counts as none.
                const double by =
                    t.rule == Rule::overByShare ? std::abs (b[r] - a[r]) / std::abs (a[r]) : std::abs (b[r] - a[r]);

                // Where a kind has two readings, only the one that moved further is kept.
                if (by > amount && (!largest || by > largest->by))
                    largest = Move { by, &row, a[r], b[r] };
            }

            if (largest)
            {
                worse[k] += largest->to > largest->from;
                moves[k].push_back (*largest);
                any = true;
                // With an amount of 1e-5, far means more than 0.001.
                far = far || largest->by > farTimes * amount;
            }
        }

        movedPast += any;
        movedFar += far;
    }

    std::string text = "Before " + beforePath + ", after " + afterPath + ": rows in both " + std::to_string (judged)
                       + ", samples moved " + std::to_string (movedSamples) + ", a figure moved past its amount "
                       + std::to_string (movedPast) + ", past a hundred times it " + std::to_string (movedFar) + "\n";

    for (std::size_t k = 0; k < kinds; ++k)
    {
        auto& m = moves[k];

        // The median below reads an element, so a kind without moves has to be skipped here.
        if (m.empty())
            continue;

        // Largest first, which the list of the three largest relies on. With an even number of
        // moves the median is the smaller of the middle two: of 4, 3, 2 and 1 it is 2.
        std::ranges::sort (m, std::greater<>(), &Move::by);
        const bool share = thresholds[k].rule == Rule::overByShare;
        text += std::string ("  ") + thresholds[k].name + ": " + std::to_string (m.size()) + " rows (worse "
                + std::to_string (worse[k]) + ", better " + std::to_string (static_cast<int> (m.size()) - worse[k])
                + "), median move " + number (m[m.size() / 2].by) + (share ? " of itself" : "") + "; largest:";

        for (std::size_t i = 0; i < std::min<std::size_t> (3, m.size()); ++i)
            text += (i == 0 ? " " : "; ") + m[i].row->id + " " + number (m[i].from) + " -> " + number (m[i].to);

        text += "\n";
    }

    return text;
}
} // namespace foldrecord
