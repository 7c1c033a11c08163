#pragma once

/** The 160 bytes in front of a VST2 state chunk, all numbers big-endian. The VST3 plug-in writes them too, so that a
    host can swap one format for the other. The names are those that JUCE uses.
*/
struct fxBank
{
    int chunkMagic; // "CcnK"
    int byteSize;   // of all that follows
    int fxMagic;    // "FBCh"
    int version;
    int fxID;
    int fxVersion;
    char zeros[132];

    struct
    {
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

static_assert (__builtin_offsetof(fxBank, content.data.chunk) == 160);
