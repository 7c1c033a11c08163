/*
 * Builds the lists of rows that a record covers, names each row and makes the response it stands
 * for. A row's cabinet is an index into cabinets(), so the order of that list decides both the
 * listing and what a row means. recordRows() is the full product of families, variants, cabinets
 * and rate pairs; neighbourRows() adds rows around fixed centres and from scans, dropping from the
 * scans what is already listed. setOf() and idOf() turn a row into the text that keys it in a
 * record, so renaming a family, variant or cabinet changes the ids.
 */
#include "RecordRows.h"

#include "dsp/FoldFigures.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace foldrecord
{
namespace
{
using RatePairs = std::vector<std::pair<int, int>>;

RatePairs pairsOf (Family family)
{
    switch (family)
    {
        case Family::usual: return foldfigures::usualRatePairs();
        case Family::odd: return foldfigures::ratePairsBetweenTheUsualRates();
        case Family::sweep: return foldfigures::sweptRatePairs();
    }

    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // warns of unhandled enumerators can point here when a family is added.
    return {};
}

// The order of the families in recordRows() and of the rate tables in rowTable().
constexpr Family families[] { Family::usual, Family::odd, Family::sweep };
// The order of the variants within a family. rowNamed() searches this array too, so a variant
// missing from it has no rows in the table and can't be named.
constexpr Variant variants[] { Variant::whole, Variant::afterZero, Variant::cut300, Variant::cut1000 };

// Works on whole numbers, so no digit is lost to rounding: 44100 becomes "44.100" and then "44.1".
std::string kHz (int hz)
{
    // Adding 1000 and dropping the first digit keeps the remainder's leading zeros: 22050 leaves
    // 50, which becomes "1050", "050" and so "22.050".
    auto text = std::to_string (hz / 1000) + "." + std::to_string (hz % 1000 + 1000).substr (1);

    // The point stops this loop, so the zeros of the whole part survive: "40.000" becomes "40."
    // here and "40" below.
    while (text.back() == '0')
        text.pop_back();

    if (text.back() == '.')
        text.pop_back();

    return text;
}

// The name must be in the list. For another, find() gives the end and the result is
// cabinets().size(), which is no valid index.
int cabinetNamed (const std::string& name)
{
    return static_cast<int> (std::ranges::find (cabinets(), name, &Cabinet::name) - cabinets().begin());
}
} // namespace

const std::vector<Cabinet>& cabinets()
{
    using namespace foldfigures;
    // Built once, on the first call. The callers that subtract begin() from an iterator got by
    // another call rely on both coming from this same vector.
    static const std::vector<Cabinet> all {
        { "bright", startingAtItsPeak },
        { "cut", cutCabinet },
        { "smooth", smoothCabinet },
        { "dark", darkCabinet },
        { "tilted", tiltedCabinet },
        { "very dark", veryDarkCabinet },
        { "long tilted", longTiltedCabinet },
        { "long very dark", longVeryDarkCabinet },
        { "impulse", anImpulse },
        { "few taps", fewTaps },
    };
    return all;
}

// Each rate pair of a family gives 40 rows, from 4 variants and 10 cabinets, with the rate pair
// varying fastest.
std::vector<Row> recordRows()
{
    std::vector<Row> rows;

    for (const auto family : families)
    {
        const auto pairs = pairsOf (family);

        for (const auto variant : variants)
            for (int cabinet = 0; cabinet < static_cast<int> (cabinets().size()); ++cabinet)
                for (const auto& [file, session] : pairs)
                    rows.push_back ({ family, variant, cabinet, file, session });
    }

    return rows;
}

std::vector<Row> neighbourRows()
{
    struct Around
    {
        const char* cabinet;
        int centre;
        std::vector<Variant> variants;
        std::vector<int> sessions;
    };
    const std::vector<Around> centres {
        { "long very dark", 40000, { Variant::afterZero, Variant::whole }, { 176400, 192000 } },
        { "long tilted", 32350, { std::begin (variants), std::end (variants) }, { 44100, 48000 } },
        { "long very dark", 23000, { std::begin (variants), std::end (variants) }, { 44100, 48000 } },
    };
    std::vector<int> offsets;

    // Within 25 Hz each whole Hz passes, 51 offsets; beyond that only multiples of 5 do, 35 on
    // either side. That makes 121 offsets for each centre, variant and session.
    for (int hz = -200; hz <= 200; ++hz)
        if (std::abs (hz) <= 25 || hz % 5 == 0)
            offsets.push_back (hz);

    std::vector<Row> rows;

    for (const auto& around : centres)
    {
        const auto cabinet = cabinetNamed (around.cabinet);

        for (const auto variant : around.variants)
            for (const auto session : around.sessions)
                for (const auto offset : offsets)
                    rows.push_back ({ Family::odd, variant, cabinet, around.centre + offset, session });
    }

    // Rows found off the table since go after these, so that every row above keeps its place in the listing and its
    // figures in a record; a row the table or the list already has is not listed twice.
    struct Scan
    {
        const char* cabinet;
        Variant variant;
        std::vector<int> files; // in Hz
        int session;
    };
    // Includes `to` where the step lands on it: 39100 to 39300 by 2 gives 101 rates, by 10 gives
    // 21.
    const auto every = [] (int from, int to, int step)
    {
        std::vector<int> files;

        for (int hz = from; hz <= to; hz += step)
            files.push_back (hz);

        return files;
    };
    const std::vector<Scan> scans {
        // the ladder's first step turns the upper bands late over the whole row
        { "long very dark", Variant::afterZero, every (39100, 39300, 2), 176400 },
        { "long very dark", Variant::afterZero, every (39100, 39300, 10), 192000 },
        { "long very dark", Variant::afterZero, { 39222 }, 192000 },
        // the longest head search stalls just over the band fold; the held head refused on energy
        { "long very dark", Variant::whole, every (38600, 38720, 5), 44100 },
        { "long very dark", Variant::whole, { 38649, 38651, 38689, 38691, 38709 }, 44100 },
        { "long very dark", Variant::whole, every (38600, 38800, 5), 48000 },
        { "long very dark", Variant::whole, { 38654, 38748, 38749 }, 48000 },
        // a short row's head refused on its fine magnitude alone
        { "long very dark", Variant::cut300, every (38480, 38550, 5), 44100 },
        // the hold for a fold kept as stored, a millionth past the band fold
        { "long tilted", Variant::afterZero, every (32550, 32570, 1), 192000 },
        { "long tilted", Variant::afterZero, { 32585, 32586, 32587 }, 192000 },
        // the fine structure and the heard band of the held run's fold; a knife edge of the head search
        { "long very dark", Variant::afterZero, { 22846, 22847 }, 44100 },
        { "long very dark", Variant::afterZero, { 22896 }, 48000 },
        { "long tilted", Variant::cut300, { 38999 }, 44100 },
        // a fold late at each sample's own place whose every turn back moves its own bins' delay a hair
        { "long very dark", Variant::afterZero, { 38622, 38639 }, 44100 },
    };
    const auto table = recordRows();

    for (const auto& scan : scans)
        for (const auto file : scan.files)
        {
            const Row row { Family::odd, scan.variant, cabinetNamed (scan.cabinet), file, scan.session };
            // The family is left out on purpose: it doesn't enter into the response or the fold,
            // so a row that the table lists as usual or sweep counts as the same one as an odd row
            // here.
            const auto sameFold = [&] (const Row& other)
            {
                return other.variant == row.variant && other.cabinet == row.cabinet && other.fileRate == row.fileRate
                       && other.sessionRate == row.sessionRate;
            };

            // `rows` grows as the scans go, so this also drops a repeat within or between scans.
            // As an example of a rate the centres miss, 22846 Hz lies 154 Hz below 23000, off
            // their 5 Hz grid.
            if (std::ranges::none_of (rows, sameFold) && std::ranges::none_of (table, sameFold))
                rows.push_back (row);
        }

    return rows;
}

const char* nameOf (Family family)
{
    switch (family)
    {
        case Family::usual: return "usual";
        case Family::odd: return "odd";
        case Family::sweep: return "sweep";
    }

    return "";
}

// The names go into ids, and rowNamed() finds a variant by them, so no two variants may share one.
const char* nameOf (Variant variant)
{
    switch (variant)
    {
        case Variant::whole: return "whole";
        case Variant::afterZero: return "lead0";
        case Variant::cut300: return "cut300";
        case Variant::cut1000: return "cut1000";
    }

    return "";
}

// readRecord() takes the family as the text before the first slash, so a family's name must not
// hold one.
std::string setOf (const Row& row)
{
    return std::string (nameOf (row.family)) + "/" + nameOf (row.variant);
}

// Gives, for instance, "odd/lead0,long tilted,32350,44100". readRecord() splits at commas, so a
// cabinet's name may hold spaces but no comma.
std::string idOf (const Row& row)
{
    return setOf (row) + "," + cabinets()[static_cast<std::size_t> (row.cabinet)].name + ","
           + std::to_string (row.fileRate) + "," + std::to_string (row.sessionRate);
}

std::optional<Row> rowNamed (const std::string& cabinet, const std::string& variant, int fileRate, int sessionRate)
{
    const auto c = std::ranges::find (cabinets(), cabinet, &Cabinet::name);
    const auto v = std::ranges::find (variants, variant, [] (Variant x) { return std::string (nameOf (x)); });

    if (c == cabinets().end() || v == std::end (variants))
        return std::nullopt;

    const auto pairs = foldfigures::usualRatePairs();
    // Both rates have to match a usual pair. Any other pair is marked odd, even one that the sweep
    // holds.
    const auto usual = std::ranges::find (pairs, std::pair (fileRate, sessionRate)) != pairs.end();
    return Row { usual ? Family::usual : Family::odd, *v, static_cast<int> (c - cabinets().begin()), fileRate,
                 sessionRate };
}

test::Signal responseOf (const Row& row)
{
    auto ir = cabinets()[static_cast<std::size_t> (row.cabinet)].make (row.fileRate);

    switch (row.variant)
    {
        case Variant::whole: break;
        case Variant::afterZero: ir.insert (ir.begin(), 0.0); break;
        // The minimum keeps resize() from lengthening a short response with zeros: one of 200
        // samples stays at 200.
        case Variant::cut300: ir.resize (std::min<std::size_t> (ir.size(), 300)); break;
        case Variant::cut1000: ir.resize (std::min<std::size_t> (ir.size(), 1000)); break;
    }

    return ir;
}

std::string rowTable (const std::vector<Row>& rows, bool everyRow)
{
    std::string text = "Cabinets:";

    for (const auto& cabinet : cabinets())
        text += std::string (" ") + cabinet.name + ";";

    // Written by hand, so a change to the variants or to their lengths has to be made here as
    // well.
    text += "\nVariants: whole, lead0 (after one zero sample), cut300, cut1000 (its first 300 / 1,000 samples)\n";

    for (const auto family : families)
    {
        // The map groups the sessions under their file rate and lists the file rates in rising
        // order. The pairs come from the families, whatever `rows` holds.
        std::map<int, std::string> sessionsOfFile;

        for (const auto& [file, session] : pairsOf (family))
            sessionsOfFile[file] += " " + kHz (session);

        text += std::string ("Rate pairs, ") + nameOf (family) + " (" + std::to_string (pairsOf (family).size())
                + "), file kHz -> session kHz:\n";

        for (const auto& [file, sessions] : sessionsOfFile)
            text += "  " + kHz (file) + " ->" + sessions + "\n";
    }

    // Sets come out in the order of their text, not in that of `families`: "odd/cut1000" goes
    // before "odd/cut300", and "sweep" before "usual".
    std::map<std::string, int> perSet;

    for (const auto& row : rows)
        ++perSet[setOf (row)];

    text += "Rows per set:";

    for (const auto& [set, count] : perSet)
        text += " " + set + " " + std::to_string (count) + ";";

    text += " all " + std::to_string (rows.size()) + "\n";

    if (everyRow)
        for (const auto& row : rows)
            text += idOf (row) + "\n";

    return text;
}
} // namespace foldrecord
