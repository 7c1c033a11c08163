#pragma once

#include "RecordRows.h"
#include "RowNudge.h"

#include "dsp/FoldFigures.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** What a row of the record reads, and its line in a record's CSV. */
namespace foldrecord
{
/** The fold of a row measured against its band-limited reference. */
struct RowFigures
{
    foldfigures::Figures judged;   // on the judge's bins (2^17)
    foldfigures::Figures finer;    // on bins four times finer
    double firstPeak = 0;          // the first sample's magnitude
    foldfigures::FineFigures fine; // to 16 kHz or 80 % of the file's Nyquist, as the tests read it
    std::uint64_t hash = 0;        // of the fold's samples, bit for bit
    int samples = 0;
    double foldSeconds = 0; // the fold and its reference, on one thread
};

/** Folds the row by resampleResponse() and measures it, its input nudged where asked. Any thread. */
RowFigures figuresOf (const Row& row, const Nudge& nudge = {});

/** The header line of a record, and a row's line in it (no newline). Figures are written to 17 digits. */
std::string csvHeader();
std::string csvLine (const Row& row, const RowFigures& figures);

/** A record read back: its rows by id, in the order of the file. Throws std::runtime_error if it cannot be read. */
struct RecordedRow
{
    std::string id, set, family, cabinet;
    int fileRate = 0, sessionRate = 0;
    RowFigures figures;
};

std::vector<RecordedRow> readRecord (const std::string& path);
} // namespace foldrecord
