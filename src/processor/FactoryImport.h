#pragma once

/** Lists the folder "Factory" of the per-user data folder among the user's IR folders, with the tags that come with
    it, and leaves a marker file so that this happens only once. Without that folder it does nothing, and tries again
    next time. Damaged tag files and stores that can't be written do not stop it. Not for the audio thread. */
void importFactoryIRsOnce();
