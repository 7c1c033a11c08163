/*
 * Measures the fold of a row, and writes and reads the result as a line of CSV. figuresOf() makes
 * the row's response, nudges it, folds it and measures the result; csvLine() puts these figures
 * after the row's id, and readRecord() turns such lines back into figures. The order of the
 * columns is spelled out in several places that must change together: figureColumns,
 * appendFigures() and figuresFrom() for one reading, and csvHeader(), csvLine() and readRecord()
 * for the whole line.
 */
#include "RowRecord.h"

#include "support/BitHash.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace foldfigures;

namespace foldrecord
{
namespace
{
constexpr const char* figureColumns[] { "level",   "shape", "wide",         "heard",
                                        "heardHz", "delay", "aboveNyquist", "aboveHeard" };

std::uint64_t hashOf (const test::Signal& samples)
{
    test::BitHash hash;
    hash.add (dsp1d::AudioBufferView<const double>::ofRow (samples.data(), static_cast<int> (samples.size())));
    return hash.value();
}

// Seventeen significant digits bring back the same double when read. The longest finite text, such
// as "-1.2345678901234567e-308", has 24 characters and fits the buffer.
std::string number (double x)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.17g", x);
    return text;
}

void appendFigures (std::string& line, const Figures& f)
{
    for (const double x :
         { f.levelDb, f.shapeDb, f.wideShapeDb, f.heardDb, f.heardAtHz, f.delay, f.aboveNyquist, f.aboveHeard })
        line += "," + number (x);
}

Figures figuresFrom (const std::vector<std::string>& fields, std::size_t first)
{
    const auto at = [&] (std::size_t i) { return std::stod (fields.at (first + i)); };
    return { at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7) };
}

// An empty field after a last comma is not returned, so "a,b," gives two fields; readRecord()
// notices such a line by its count.
std::vector<std::string> fieldsOf (const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream (line);

    for (std::string field; std::getline (stream, field, ',');)
        fields.push_back (field);

    return fields;
}

constexpr std::size_t idFields = 4, figureFields = std::size (figureColumns);
} // namespace

RowFigures figuresOf (const Row& row, const Nudge& nudge)
{
    const auto ir = nudged (responseOf (row), nudge);
    const double file = row.fileRate, session = row.sessionRate;
    // The clock spans resampled() alone: making and nudging the response come before it, and the
    // spectra and measures after it.
    const auto start = std::chrono::steady_clock::now();
    const auto m = resampled (ir, file, session);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    RowFigures f;
    f.judged = measure (m, spectrumOf (m.response, 0, spectrumSize), file, session);
    f.finer = measure (m, spectrumOf (m.response, 0, 4 * spectrumSize), file, session);
    f.firstPeak = std::abs (m.response.front());
    f.fine = fineFiguresOf (m, file, session);
    f.hash = hashOf (m.response);
    f.samples = static_cast<int> (m.response.size());
    f.foldSeconds = took.count();
    return f;
}

std::string csvHeader()
{
    std::string line = "set,cabinet,fileRate,sessionRate";

    for (const char* reading : { "", "Finer" })
        for (const char* column : figureColumns)
            line += std::string (",") + column + reading;

    return line + ",firstPeak,fineDb,fineDelay,hash,samples,foldSeconds";
}

std::string csvLine (const Row& row, const RowFigures& f)
{
    auto line = idOf (row);
    appendFigures (line, f.judged);
    appendFigures (line, f.finer);
    // The hash takes 16 hexadecimal digits, padded with zeros, and readRecord() parses it in base
    // 16.
    char hash[24];
    std::snprintf (hash, sizeof hash, "%016llx", static_cast<unsigned long long> (f.hash));
    return line + "," + number (f.firstPeak) + "," + number (f.fine.magnitudeDb) + "," + number (f.fine.delay) + ","
           + hash + "," + std::to_string (f.samples) + "," + number (f.foldSeconds);
}

std::vector<RecordedRow> readRecord (const std::string& path)
{
    std::ifstream in (path);

    if (!in)
        throw std::runtime_error ("cannot read " + path);

    std::vector<RecordedRow> rows;
    std::string line;
    std::getline (in, line);

    // The whole header must match, so a renamed, added or moved column makes earlier records
    // unreadable instead of shifting their figures into the wrong fields.
    if (line != csvHeader())
        throw std::runtime_error (path + " is not a record of this kind");

    for (int number = 2; std::getline (in, line); ++number)
    {
        const auto fields = fieldsOf (line);

        // Four id fields, two readings of 8 figures and 6 single values: 26 in all.
        if (fields.size() != idFields + 2 * figureFields + 6)
            throw std::runtime_error (path + ":" + std::to_string (number) + ": wrong number of fields");

        RecordedRow r;
        r.set = fields[0];
        r.family = r.set.substr (0, r.set.find ('/'));
        r.cabinet = fields[1];
        r.fileRate = std::stoi (fields[2]);
        r.sessionRate = std::stoi (fields[3]);
        r.id = fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3];
        r.figures.judged = figuresFrom (fields, idFields);
        r.figures.finer = figuresFrom (fields, idFields + figureFields);
        auto next = idFields + 2 * figureFields;
        // These six are read in the order in which csvLine() writes them, since each read moves
        // `next` on by one.
        r.figures.firstPeak = std::stod (fields[next++]);
        r.figures.fine.magnitudeDb = std::stod (fields[next++]);
        r.figures.fine.delay = std::stod (fields[next++]);
        r.figures.hash = std::stoull (fields[next++], nullptr, 16);
        r.figures.samples = std::stoi (fields[next++]);
        r.figures.foldSeconds = std::stod (fields[next]);
        rows.push_back (std::move (r));
    }

    return rows;
}
} // namespace foldrecord
