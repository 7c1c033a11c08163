#pragma once

#include "app/service/ServiceSettings.h"

#include <juce_core/juce_core.h>

/** False only if the record of the last reminder names this version and is less than a week old.

    A record has four lines: the time in milliseconds since 1970, and the major, minor and patch number.
*/
bool isUpdateReminderDue (const juce::String& record, ProductUtils::Version offered, juce::int64 nowMs);

/** If a reminder is due, offers to open the download page and records that in "updateReminder.txt". Returns at once,
    and needs no editor. Message thread. */
void showUpdateReminder (ProductUtils::Version current, ProductUtils::Version offered, const basekit::String& url,
                         const basekit::String& description);
