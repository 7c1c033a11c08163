/** The fold's record: folds every row of a table of cabinets, variants and rate pairs by resampleResponse(), measures
    each against its band-limited reference as the fold's tests do, and writes one CSV line per row; or compares two
    such records, a baseline's and a candidate's (and optionally main's, to say what is newly failing there).

        fold_record rows [--all | --neighbours]                  the table of rows (every row with --all; the rows
                                                                 around the mended ones with --neighbours)
        fold_record run [-j N] [--set SET] [--match TEXT] [--neighbours] OUT
                                                                 folds the rows (those around the mended ones with
                                                                 --neighbours) on N threads (default 1) into OUT
        fold_record one CABINET VARIANT FILE SESSION              one row, in the table or not, as a CSV line
        ... run or one with --scale X / --shift X                the input nudged (RowNudge.h); run also takes
                                                                 --rows FILE, the ids of the rows to fold, one a line
        fold_record compare BASELINE CANDIDATE [MAIN]            the report, on standard output
        fold_record moves BEFORE AFTER                            how far each figure moved between two records

    A baseline is the record of an earlier commit of the fold, made by this same source built against that commit:
    `tools/fold-record/baseline.sh REV DIR` makes a worktree of REV in DIR, copies in this folder, the shared figures
    (tests/dsp/FoldFigures.*) and tests/support/BitHash.h, adds the program to its build and builds it in DIR/build;
    then `DIR/build/tools/fold-record/fold_record run -j 5 base.csv`. The fold's API (resampleResponse (view,
    targetRate, sourceRate, cutoff)) and the test signals are the same at every commit since 04bede3.
*/
#include "RecordCompare.h"
#include "RecordRows.h"
#include "RowRecord.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace foldrecord;

namespace
{
struct RunOptions
{
    int threads = 1;
    std::string set, match, out;
    Nudge nudge;
    std::string rowsFile;
    bool neighbours = false;
};

int usage()
{
    std::cerr
        << "usage: fold_record rows [--all | --neighbours]\n"
           "       fold_record run [-j N] [--set SET] [--match TEXT] [--rows FILE] [--neighbours] [NUDGE] OUT.csv\n"
           "       fold_record one CABINET VARIANT FILE_HZ SESSION_HZ [NUDGE]\n"
           "       NUDGE: --scale X (the input times 1 + X), --shift X (its places X samples later)\n"
           "       fold_record compare BASELINE.csv CANDIDATE.csv [MAIN.csv]\n"
           "       fold_record moves BEFORE.csv AFTER.csv\n";
    return 2;
}

std::optional<RunOptions> runOptions (const std::vector<std::string>& args)
{
    RunOptions options;

    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();

        if (args[i] == "-j" && hasValue)
            options.threads = std::max (1, std::atoi (args[++i].c_str()));
        else if (args[i] == "--set" && hasValue)
            options.set = args[++i];
        else if (args[i] == "--match" && hasValue)
            options.match = args[++i];
        else if (args[i] == "--rows" && hasValue)
            options.rowsFile = args[++i];
        else if (args[i] == "--neighbours")
            options.neighbours = true;
        else if (readNudge (args, i, options.nudge))
            continue;
        else if (options.out.empty() && args[i][0] != '-')
            options.out = args[i];
        else
            return std::nullopt;
    }

    if (options.out.empty())
        return std::nullopt;

    return options;
}

/** The ids in a file of rows, one a line; throws where it cannot be read. */
std::set<std::string> idsIn (const std::string& path)
{
    std::ifstream in (path);

    if (!in)
        throw std::runtime_error ("cannot read " + path);

    std::set<std::string> ids;

    for (std::string line; std::getline (in, line);)
        if (!line.empty())
            ids.insert (line);

    return ids;
}

std::vector<Row> chosenRows (const RunOptions& options)
{
    const auto ids = options.rowsFile.empty() ? std::set<std::string> {} : idsIn (options.rowsFile);
    std::vector<Row> rows;

    for (const auto& row : options.neighbours ? neighbourRows() : recordRows())
        if ((options.set.empty() || setOf (row) == options.set)
            && (options.match.empty() || idOf (row).find (options.match) != std::string::npos)
            && (options.rowsFile.empty() || ids.contains (idOf (row))))
            rows.push_back (row);

    return rows;
}

/** Each thread takes the next row; lines are written as rows finish, so a record cut short keeps what it has. */
int run (const RunOptions& options)
{
    const auto rows = chosenRows (options);
    std::cerr << rowTable (rows, false);

    if (!options.nudge.none())
        std::cerr << "Input nudged: " << textOf (options.nudge) << "\n";

    std::ofstream out (options.out);

    if (!out)
    {
        std::cerr << "cannot write " << options.out << "\n";
        return 1;
    }

    out << csvHeader() << "\n";
    std::atomic<std::size_t> next = 0;
    std::mutex writing;
    std::size_t done = 0;

    const auto work = [&]
    {
        for (std::size_t i; (i = next++) < rows.size();)
        {
            const auto line = csvLine (rows[i], figuresOf (rows[i], options.nudge));
            const std::scoped_lock lock (writing);
            out << line << "\n" << std::flush;

            if (++done % 100 == 0 || done == rows.size())
                std::cerr << done << " / " << rows.size() << " rows\n";
        }
    };

    std::vector<std::jthread> threads;

    for (int t = 1; t < options.threads; ++t)
        threads.emplace_back (work);

    work();
    threads.clear();
    return out ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.empty())
        return usage();

    try
    {
        if (args[0] == "rows")
        {
            const bool neighbours = args.size() > 1 && args[1] == "--neighbours";
            std::cout << rowTable (neighbours ? neighbourRows() : recordRows(),
                                   neighbours || (args.size() > 1 && args[1] == "--all"));
            return 0;
        }

        if (args[0] == "run")
        {
            const auto options = runOptions ({ args.begin() + 1, args.end() });
            return options ? run (*options) : usage();
        }

        if (args[0] == "one" && args.size() >= 5)
        {
            const auto row = rowNamed (args[1], args[2], std::stoi (args[3]), std::stoi (args[4]));
            Nudge nudge;

            for (std::size_t i = 5; i < args.size(); ++i)
                if (!readNudge (args, i, nudge))
                    return usage();

            if (!row)
                return usage();

            std::cout << csvHeader() << "\n" << csvLine (*row, figuresOf (*row, nudge)) << "\n";
            return 0;
        }

        if (args[0] == "compare" && (args.size() == 3 || args.size() == 4))
        {
            std::cout << compareRecords (args[1], args[2], args.size() == 4 ? std::optional (args[3]) : std::nullopt);
            return 0;
        }

        if (args[0] == "moves" && args.size() == 3)
        {
            std::cout << movesBetween (args[1], args[2]);
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return usage();
}
