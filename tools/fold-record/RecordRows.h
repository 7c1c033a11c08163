#pragma once

#include "support/Signals.h"

#include <optional>
#include <string>
#include <vector>

/** The rows of the fold's record: every cabinet of the fold's tests, in four variants, at three families of rate
    pairs. A set is one family in one variant. */
namespace foldrecord
{
enum class Family
{
    usual, // from each usual file rate to each other usual session rate
    odd,   // from file rates between the usual ones
    sweep  // from file rates on a geometric sweep
};

enum class Variant
{
    whole,     // the cabinet as it is
    afterZero, // after one zero sample
    cut300,    // its first 300 samples
    cut1000    // its first 1,000 samples
};

struct Cabinet
{
    const char* name;
    test::Signal (*make) (double rate);
};

const std::vector<Cabinet>& cabinets();

struct Row
{
    Family family;
    Variant variant;
    int cabinet;               // into cabinets()
    int fileRate, sessionRate; // in Hz
};

/** Every row, set by set, each set cabinet by cabinet and rate pair by rate pair. */
std::vector<Row> recordRows();

const char* nameOf (Family family);
const char* nameOf (Variant variant);

/** "family/variant". */
std::string setOf (const Row& row);

/** The row's key in a record: set, cabinet, file rate and session rate, comma-separated. */
std::string idOf (const Row& row);

/** Rows off the table around rows where the fold's later steps turn on margins of a millionth: each centre at 1 Hz
    steps within 25 Hz of it and at 5 Hz steps within 200 Hz, in the variants and at the session rates beside it
    (long very dark from 40 kHz at 176.4 and 192 kHz, as it is and after a zero sample; long tilted from 32.35 kHz and
    long very dark from 23 kHz at 44.1 and 48 kHz, in all four variants): a mend on one row should hold on these too.
    After them, the rows of later mends found off the table, where no row of the table or of the centres is: long very
    dark after a zero sample from 39.1-39.3 kHz at 176.4 and 192 kHz, as it is from 38.6-38.8 kHz at 44.1 and 48 kHz,
    cut to 300 samples from 38.48-38.55 kHz at 44.1 kHz, and from 22.85-22.9 kHz after a zero sample; long tilted
    after a zero sample from 32.55-32.59 kHz at 192 kHz, and cut to 300 samples from 38.999 kHz at 44.1 kHz. Their
    family is odd, as rowNamed() gives it, so their ids are those `one` writes. */
std::vector<Row> neighbourRows();

/** A row outside the table, by the names its id uses ("few taps", "lead0"); none where a name is unknown. Its family
    is the one its rates belong to, or odd. */
std::optional<Row> rowNamed (const std::string& cabinet, const std::string& variant, int fileRate, int sessionRate);

/** The cabinet of a row at its file rate, in its variant. */
test::Signal responseOf (const Row& row);

/** The table of rate pairs per family and the count of rows per set, as text; with every row where `everyRow`. */
std::string rowTable (const std::vector<Row>& rows, bool everyRow);
} // namespace foldrecord
