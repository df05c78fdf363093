// Track reading: variable-length numbers, running status, meta events (texts become tags while
// the song is measured) and system exclusive messages skipped by their size.
#include "music/CodecMIDI.h"

#include "Codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

constexpr ZVON_TAGTYPE kTextTag = ZVON_TAGTYPE(7);
// Deltas are whole ticks, so this slack absorbs rounding without letting in an event that is a
// full tick early.
constexpr float kTimeSlack = 1.0f / 1024.0f;  // ticks

} // namespace

// At the end of the data the value is left untouched and the track is marked finished, which also
// stops the loop in process.
ZVON_RESULT CodecMIDITrack::readByte(uint8_t* value)
{
    if (mPosition >= mLength) {
        mFinished = true;
        return ZVON_ERR_FILE_END;
    }
    *value = mData[mPosition++];
    return ZVON_OK;
}

// Each byte gives seven bits, highest first, and a clear top bit ends the number: 0x81 0x48 gives
// (1 << 7) | 0x48 = 200. The result is stored only when every byte could be read.
ZVON_RESULT CodecMIDITrack::readVarLen(unsigned int* value)
{
    unsigned int v = 0;
    // At most four bytes: 28 bits, as the format allows.
    for (int i = 0; i < 4; ++i) {
        uint8_t b = 0;
        const ZVON_RESULT r = readByte(&b);
        if (r != ZVON_OK) {
            return r;
        }
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            break;
        }
    }
    *value = v;
    return ZVON_OK;
}

// A null buffer skips the bytes. The count is cut to what is left before the position moves, so a
// huge size from the file can neither overrun the data nor wrap mPosition. On a short read the
// bytes present are copied, the rest of the buffer stays as the caller set it, and the track ends.
ZVON_RESULT CodecMIDITrack::read(void* buffer, unsigned int n)
{
    const unsigned int left = mPosition < mLength ? mLength - mPosition : 0;
    const unsigned int take = std::min(n, left);
    if (buffer && take) {
        std::memcpy(buffer, mData + mPosition, take);
    }
    mPosition += take;
    if (take < n) {
        mFinished = true;
        return ZVON_ERR_FILE_END;
    }
    return ZVON_OK;
}

// The tag gets a pointer into the track data with an explicit length, as the text has no
// terminator. Whether kept or not, the text is then skipped by its full length. A text cut short
// by the end of the data is still tagged with what is there, before read reports the end.
ZVON_RESULT CodecMIDITrack::addTag(const char* name, unsigned int length, bool keep)
{
    if (!keep) {
        return read(nullptr, length);
    }
    const unsigned int left = mPosition < mLength ? mLength - mPosition : 0;
    const unsigned int take = std::min(length, left);
    mSong->m_pCodec->metaData(kTextTag, name, mData + mPosition, take, ZVON_TAGDATATYPE_STRING, false);
    return read(nullptr, length);
}

// Handles every event due at the song's current time, then returns until the next call. With the
// song at tick 100, an event at 96 + 4 is handled; if the next delta is 10, its time of 110 is
// kept and tested again on later calls.
ZVON_RESULT CodecMIDITrack::process(bool scanning)
{
    CodecMIDI& song = *mSong;
    while (!mFinished && mPosition < mLength) {
        if (!mPending) {
            unsigned int delta = 0;
            ZVON_RESULT r = readVarLen(&delta);
            if (r != ZVON_OK) {
                return r;
            }
            // The delta is added to the previous event's time, not to the song's, so the moment of
            // the call never shifts later events.
            mTime += float(delta);
        }
        // The song's time is a sum of fractional steps: an event on an update's boundary is
        // due there even when the sum has rounded just below it.
        if (mTime > song.m_fSongTime + kTimeSlack) {
            // The delta is already consumed. Without this flag the next call would read the
            // event's status byte as another delta.
            mPending = true;
            return ZVON_OK;
        }
        mPending = false;

        uint8_t status = 0;
        ZVON_RESULT r = readByte(&status);
        if (r != ZVON_OK) {
            return r;
        }
        if (status < 0xF0) {
            bool haveFirst = false;
            uint8_t first = 0;
            if (!(status & 0x80)) {
                if (!mRunningStatus) {
                    // Data with no status before it: skipped up to the next status byte, in
                    // the place of this event.
                    while (mPosition < mLength && !(mData[mPosition] & 0x80)) {
                        ++mPosition;
                    }
                    // Makes the next pass go straight to the status byte at the same mTime,
                    // instead of reading a delta that is not there.
                    mPending = true;
                    continue;
                }
                // The byte just read is the message's first data byte, so it is handed on with the
                // remembered status. After 90 3C 40, an event starting with 3E is processed as
                // status 0x90 with 0x3E as first.
                haveFirst = true;
                first = status;
                status = mRunningStatus;
            }
            mRunningStatus = status;
            CodecMIDIChannel& channel = song.m_aChannels[status & 0x0F];
            // Set before the call, because the rest of the message's data bytes are still unread
            // in this track.
            channel.mLastTrack = this;
            r = channel.process(status, haveFirst, first, scanning);
            if (r != ZVON_OK) {
                return r;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            unsigned int size = 0;
            r = readVarLen(&size);
            if (r == ZVON_OK) {
                r = read(nullptr, size);
            }
            if (r != ZVON_OK) {
                return r;
            }
            continue;
        }
        if (status != 0xFF) {
            continue;  // other system messages carry no data in a file
        }
        // From here on each case must use up exactly size bytes of the event's body, or the next
        // delta would be read from the wrong place.
        uint8_t type = 0;
        unsigned int size = 0;
        r = readByte(&type);
        if (r == ZVON_OK) {
            r = readVarLen(&size);
        }
        if (r != ZVON_OK) {
            return r;
        }
        switch (type) {
        case 0x00:
            if (size == 0) {
                // An event with no number in it stands for the track's own index.
                song.m_nSequenceNumber = unsigned(mIndex);
            } else if (size <= 4) {
                uint8_t b[4] = {};
                r = read(b, size);
                unsigned int v = 0;
                for (unsigned int i = 0; i < size; ++i) {
                    // Highest byte first: 01 02 gives 258. The limit of four bytes keeps the value
                    // within 32 bits.
                    v = (v << 8) | b[i];
                }
                song.m_nSequenceNumber = v;
            } else {
                r = read(nullptr, size);
            }
            break;
        case 0x01: {
            if (scanning) {
                // The time goes out as a tag of its own just before the text, so the two can be
                // paired by their order.
                const int ms = int(song.m_fElapsedMs);
                song.m_pCodec->metaData(kTextTag, "Text (Time Ms)", &ms, sizeof(ms), ZVON_TAGDATATYPE_INT, false);
            }
            r = addTag("Text", size, scanning);
            break;
        }
        case 0x02: r = addTag("Copyright", size, scanning); break;
        case 0x03: {
            char name[32];
            std::snprintf(name, sizeof(name), "Track %d Name", mIndex);
            r = addTag(name, size, scanning);
            break;
        }
        case 0x04: r = addTag("Instrument", size, scanning); break;
        case 0x05: r = addTag("Lyric", size, scanning); break;
        case 0x06: r = addTag("Marker", size, scanning); break;
        case 0x07: r = addTag("Cue Point", size, scanning); break;
        case 0x08: r = addTag("Patch Name", size, scanning); break;
        case 0x09: r = addTag("Port Name", size, scanning); break;
        case 0x7F: r = addTag("Proprietory Data", size, scanning); break;
        case 0x21: {
            uint8_t port = 0;
            if (size >= 1) {
                r = read(&port, 1);
                mPort = port;
                if (r == ZVON_OK) {
                    r = read(nullptr, size - 1);
                }
            }
            break;
        }
        case 0x2F:
            r = read(nullptr, size);
            // Ends the track even if bytes follow the end event.
            mFinished = true;
            break;
        case 0x51: {
            uint8_t b[3] = {};
            // Longer events use their first three bytes and skip the rest; shorter ones are
            // skipped and leave the tempo alone. The value is microseconds per quarter note: 07 A1
            // 20 is 500000, or 120 beats per minute.
            if (size >= 3) {
                r = read(b, 3);
                if (r == ZVON_OK) {
                    r = read(nullptr, size - 3);
                }
                if (r == ZVON_OK) {
                    // A tempo of 0 would stop time (and divide by zero): ignored.
                    const unsigned int tempo = (unsigned(b[0]) << 16) | (unsigned(b[1]) << 8) | b[2];
                    if (tempo != 0) {
                        song.setTempo(tempo);
                    }
                }
            } else {
                r = read(nullptr, size);
            }
            break;
        }
        case 0x54:
        case 0x58:
        case 0x59: {
            uint8_t* target = type == 0x54 ? song.m_aSMPTEOffset : type == 0x58 ? song.m_aTimeSignature : song.m_aKeySignature;
            const unsigned int want = type == 0x54 ? 5 : type == 0x58 ? 4 : 2;
            // Never copies more than the target's share, and keeps size - take from wrapping. A
            // shorter event replaces only the leading bytes.
            const unsigned int take = std::min(want, size);
            r = read(target, take);
            if (r == ZVON_OK) {
                r = read(nullptr, size - take);
            }
            break;
        }
        default:
            // 0x20 (channel prefix) and everything unknown: skipped by size.
            r = read(nullptr, size);
            break;
        }
        if (r != ZVON_OK) {
            return r;
        }
    }
    // A track without an end event can stop exactly on its last byte with no failed read, so its
    // end is recorded here.
    if (mPosition >= mLength) {
        mFinished = true;
    }
    return ZVON_OK;
}

} // namespace ZVON
