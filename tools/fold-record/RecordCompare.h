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
} // namespace foldrecord
