// Offers an opened file to the registered codecs in priority order until one takes it.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

class Codec;
class File;
class PluginFactory;
class SystemI;

class CodecProbe {
public:
    // Walks the registry's codecs in ascending priority. Raw and user codecs are tried only in
    // raw (0x1000) and user (0x400) mode, and then alone; a create-info's suggested type limits
    // the walk to that type (MPEG also admits the tag reader). A codec's ZVON_ERR_FORMAT or
    // ZVON_ERR_FILE_END moves on to the next one; the tag reader's tags are kept for the winner.
    // Any other failure ends the walk. On success *codec owns the file; on failure the file is
    // closed and freed. ZVON_ERR_FORMAT when no codec takes the file.
    static ZVON_RESULT run(PluginFactory* factory, SystemI* system, File* file, ZVON_MODE mode,
                           ZVON_MODE originalMode, ZVON_CREATESOUNDEXINFO* exinfo, Codec** codec);
};

} // namespace ZVON
