#pragma once

#include <optional>
#include <string>

/** Judges a candidate record against a baseline's: which rows fail, kind by kind and set by set, which rows moved, and,
    given the record of the main line as well, which failures are new there. */
namespace foldrecord
{
/** The report, as text. Throws std::runtime_error where a record cannot be read. */
std::string compareRecords (const std::string& baselinePath, const std::string& candidatePath,
                            const std::optional<std::string>& mainPath);

/** How far a second record of the same rows moved from a first, as of the same fold on a nudged input: kind by kind,
   the rows whose figure moved by more than the compare's amount for it, on either reading (a fine reading whose amount
   is nothing, and the heard band, by more than a hundred-thousandth of a dB or a sample), how many of them moved each
    way, the median move and the three largest; and how many rows moved a figure by more than a hundred times its
    amount, past which a fold is another fold rather than the same one rounded otherwise. Throws std::runtime_error
   where a record cannot be read. */
std::string movesBetween (const std::string& beforePath, const std::string& afterPath);
} // namespace foldrecord
