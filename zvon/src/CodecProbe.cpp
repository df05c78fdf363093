// The codec probe: each candidate gets a fresh codec object over the same open file.
#include "CodecProbe.h"

#include "Codec.h"
#include "File.h"
#include "MemPool.h"
#include "PluginFactory.h"

namespace ZVON {

namespace {

void closeFile(File* file)
{
    file->close();
    ZVON_Object_Free(file);
}

} // namespace

ZVON_RESULT CodecProbe::run(PluginFactory* factory, SystemI* system, File* file, ZVON_MODE mode,
                            ZVON_MODE originalMode, ZVON_CREATESOUNDEXINFO* exinfo, Codec** codec)
{
    if (!factory || !file || !codec) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *codec = nullptr;
    bool raw = (mode & ZVON_MODE_OPEN_RAW) != 0;
    bool user = (mode & ZVON_MODE_OPEN_USER) != 0;
    ZVON_SOUND_TYPE suggested = ZVON_SOUND_TYPE_UNKNOWN;
    if (exinfo && !user) {
        suggested = exinfo->suggestedsoundtype;
    }

    Metadata* kept = nullptr;  // the tag reader's tags, for whichever codec wins
    int count = 0;
    factory->getNumCodecs(&count);
    ZVON_RESULT result = ZVON_ERR_FORMAT;
    for (int i = 0; i < count; ++i) {
        unsigned int handle = 0;
        ZVON_CODEC_DESCRIPTION_EX* description = nullptr;
        if (factory->getCodecHandle(i, &handle) != ZVON_OK || factory->getCodec(handle, &description) != ZVON_OK) {
            continue;
        }
        ZVON_SOUND_TYPE type = description->type;
        if (user || raw) {
            if (type != (user ? ZVON_SOUND_TYPE_USER : ZVON_SOUND_TYPE_RAW)) {
                continue;
            }
        } else if (type == ZVON_SOUND_TYPE_RAW || type == ZVON_SOUND_TYPE_USER) {
            continue;
        }
        if (suggested != ZVON_SOUND_TYPE_UNKNOWN && type != suggested &&
            !(suggested == ZVON_SOUND_TYPE_MPEG && type == ZVON_SOUND_TYPE_TAG)) {
            continue;
        }
        if (!description->open) {
            continue;
        }
        Codec* candidate = nullptr;
        ZVON_RESULT made = Codec::create(description, system, &candidate);
        if (made == ZVON_ERR_MEMORY) {
            result = ZVON_ERR_MEMORY;
            break;
        }
        if (made != ZVON_OK) {
            continue;
        }
        candidate->m_nMode = mode;
        candidate->m_nOriginalMode = originalMode;
        candidate->setFile(file);
        // Set before the open, so that a codec whose length is only an estimate can clear it.
        candidate->m_nFlags |= Codec::kFlagLengthKnown;
        ZVON_RESULT opened = description->open(&candidate->m_oState, mode, exinfo);
        if (opened == ZVON_OK) {
            if (kept) {
                if (Metadata* own = candidate->getMetadata()) {
                    own->add(kept);
                    kept->release();
                } else {
                    candidate->setMetadata(kept);
                }
            }
            candidate->getMetadataFromFile();
            *codec = candidate;
            return ZVON_OK;
        }
        // Keep the file open for the next codec, and the first tag list the tag reader made.
        candidate->detachFile();
        Metadata* tags = candidate->detachMetadata();
        if (tags && candidate->m_eRecordedType == ZVON_SOUND_TYPE_TAG && !kept) {
            kept = tags;
        } else if (tags) {
            tags->release();
        }
        candidate->release();
        if (opened != ZVON_ERR_FORMAT && opened != ZVON_ERR_FILE_END) {
            result = opened;
            break;
        }
    }
    if (kept) {
        kept->release();
    }
    if (file->getTransferFailure() != ZVON_OK) {
        // The data stopped because its transfer was cut short: that is why no codec took it, or
        // why a seek past the cut failed.
        result = file->getTransferFailure();
    }
    closeFile(file);
    return result;
}

} // namespace ZVON
