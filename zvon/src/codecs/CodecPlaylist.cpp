// Playlist reading: a byte-at-a-time lexer over the codec's file (lines, PLS tokens, XML tags)
// and one reader per format. Every field is read into a fixed buffer and cut there.
#include "codecs/CodecPlaylist.h"
#include "CodecFileAccess.h"

#include "File.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gPlaylistCodec;

CodecPlaylist::Fields& playlistFieldsOf(Codec* codec)
{
    return *codec->extension<CodecPlaylist::Fields>();
}

// Line ends count as white space here, so skipWhiteSpace crosses empty lines and stops at the
// first visible character, on whatever line that is.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Compares only as many characters as the prefix has, ignoring case: "File12=" begins with "file",
// and so does "FILE" itself. A text shorter than the prefix does not match, because its terminator
// differs.
bool beginsWith(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

void upper(char* text)
{
    // The cast matters: toupper is undefined for negative values other than EOF, and a plain char
    // above 127 may be negative.
    for (; *text; ++text) {
        *text = char(std::toupper(static_cast<unsigned char>(*text)));
    }
}

// The first double-quoted string of `text` into `out` (empty when there is none; cut at size).
void quoted(const char* text, char* out, unsigned int size)
{
    out[0] = '\0';
    const char* open = std::strchr(text, '"');
    if (!open) {
        return;
    }
    const char* close = std::strchr(open + 1, '"');
    // An opening quote without a closing one takes the rest of the text, which happens when the
    // tag was cut at its buffer's end.
    size_t n = close ? size_t(close - open - 1) : std::strlen(open + 1);
    n = std::min<size_t>(n, size - 1);
    std::memcpy(out, open + 1, n);
    out[n] = '\0';
}

// The length handed over counts the terminator unless the caller says otherwise: "a.mp3" goes out
// as 6 bytes, or as 5 without it.
ZVON_RESULT addPlaylistText(Codec* codec, const char* name, const char* value, bool withTerminator = true)
{
    const unsigned int length = unsigned(std::strlen(value)) + (withTerminator ? 1 : 0);
    return codec->metaData(ZVON_TAGTYPE_PLAYLIST, name, value, length, ZVON_TAGDATATYPE_STRING, false);
}

// strtol reads the leading number and ignores what follows it: "123 s" gives 123, "-1" gives -1,
// and text without digits gives 0, so a malformed length is still reported.
ZVON_RESULT addInteger(Codec* codec, const char* name, const char* value)
{
    const int32_t number = int32_t(std::strtol(value, nullptr, 10));
    return codec->metaData(ZVON_TAGTYPE_PLAYLIST, name, &number, sizeof(number), ZVON_TAGDATATYPE_INT, false);
}

// The end of the file ends a list well.
ZVON_RESULT endOfList(ZVON_RESULT result)
{
    return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
}

// A tag of a B4S list's entries: the entry's file (a "file:" URL or a path), name and length.
ZVON_RESULT readB4STag(Codec* codec, char* tag, const char* value, unsigned int valueSize)
{
    // An element with content becomes a tag named after the element itself: <Name>Song</Name>
    // arrives as "Name" with "Song" and is reported as NAME. The name is changed in place, in the
    // caller's buffer, which the next getNextXMLTag overwrites.
    if (valueSize > 0) {
        upper(tag);
        return addPlaylistText(codec, tag, value);
    }
    char text[CodecPlaylist::kFieldBytes];
    quoted(tag, text, sizeof(text));
    if (beginsWith(tag, "ENTRY PLAYSTRING=")) {
        // Only the five characters of "file:" are taken off: "file:C:\a.mp3" becomes "C:\a.mp3",
        // and any slashes after the colon stay.
        return addPlaylistText(codec, "FILE", beginsWith(text, "file:") ? text + 5 : text);
    }
    if (strcasecmp(tag, "NAME") == 0) {
        return addPlaylistText(codec, "NAME", text);
    }
    if (strcasecmp(tag, "LENGTH") == 0) {
        return addPlaylistText(codec, "LENGTH", text);
    }
    return ZVON_OK;
}

// A tag of a WPL list's sequence: each media element's source is a file.
ZVON_RESULT readWPLTag(Codec* codec, char* tag, const char* value, unsigned int valueSize)
{
    if (valueSize > 0) {
        upper(tag);
        return addPlaylistText(codec, tag, value);
    }
    if (beginsWith(tag, "MEDIA SRC")) {
        char text[CodecPlaylist::kFieldBytes];
        quoted(tag, text, sizeof(text));
        return addPlaylistText(codec, "FILE", text);
    }
    return ZVON_OK;
}

// A tag of an ASX list: entries, and the references they hold.
ZVON_RESULT readASXTag(Codec* codec, char* tag, const char* value, unsigned int valueSize)
{
    // Left is what the tag text must begin with, right is the name the quoted value is reported
    // under. The match is on the beginning, so whatever stands between the attribute's name and
    // its opening quote does not matter.
    static const struct {
        const char* sTag;
        const char* sName;
    } kReferences[] = {{"REF HREF", "FILE"},
                       {"MOREINFO HREF", "MOREINFO"},
                       {"DURATION VALUE", "DURATION"},
                       {"LOGO HREF", "LOGO"},
                       {"BANNER HREF", "BANNER"}};
    // Tested before the content check, so text directly inside an entry is not reported. The tag
    // carries no data and only marks where an entry starts; the references that follow it belong
    // to that entry. A closing "/ENTRY" does not match, because of its slash.
    if (beginsWith(tag, "ENTRY")) {
        return codec->metaData(ZVON_TAGTYPE_PLAYLIST, "ENTRY", nullptr, 0, ZVON_TAGDATATYPE_STRING, false);
    }
    if (valueSize > 0) {
        upper(tag);
        return addPlaylistText(codec, tag, value);
    }
    for (const auto& r : kReferences) {
        if (beginsWith(tag, r.sTag)) {
            char text[CodecPlaylist::kFieldBytes];
            quoted(tag, text, sizeof(text));
            return addPlaylistText(codec, r.sName, text);
        }
    }
    return ZVON_OK;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecPlaylist::getDescriptionEx()
{
    return Codec::describe<CodecPlaylist>(gPlaylistCodec, "ZVON Playlist Reader Codec", ZVON_SOUND_TYPE_PLAYLIST,
                                   ZVON_TIMEUNIT_PCM);
}

// A delivered byte counts as success whatever result came with it. A read that gives nothing
// without an error is turned into ZVON_ERR_FILE_END, so loops over getChar are sure to end.
ZVON_RESULT CodecPlaylist::getChar(Codec* codec, char* c)
{
    unsigned int got = 0;
    const ZVON_RESULT result = codecFile(codec)->read(c, 1, 1, &got);
    if (got == 1) {
        return ZVON_OK;
    }
    return result == ZVON_OK ? ZVON_ERR_FILE_END : result;
}

// Steps the file back one byte from where it stands, so it is valid only after a successful
// getChar, and the file has to be able to seek.
ZVON_RESULT CodecPlaylist::ungetChar(Codec* codec)
{
    return codecFile(codec)->seek(-1, 1);
}

// Tells whether c, just read, ends a line. A line feed does, and so does a carriage return on its
// own. For the pair "\r\n" the answer at '\r' is false and at '\n' true, so the pair ends one line
// and not two; callers therefore have to drop a '\r' that was answered with false.
bool CodecPlaylist::isNewLine(Codec* codec, char c)
{
    if (c == '\n') {
        return true;
    }
    if (c != '\r') {
        return false;
    }
    char next = 0;
    // Nothing can be read after this carriage return, so it is the last character and ends its
    // line.
    if (getChar(codec, &next) != ZVON_OK) {
        return true;
    }
    ungetChar(codec);
    return next != '\n';
}

// Leaves the file at the first character that is not white space, which is read and then put back.
// At the end of the file the result is ZVON_ERR_FILE_END, and the count is still set.
ZVON_RESULT CodecPlaylist::skipWhiteSpace(Codec* codec, int* count)
{
    int skipped = 0;
    ZVON_RESULT result = ZVON_OK;
    for (;;) {
        char c = 0;
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            break;
        }
        if (!isSpace(c)) {
            result = ungetChar(codec);
            break;
        }
        ++skipped;
    }
    if (count) {
        *count = skipped;
    }
    return result;
}

// Reads up to the stop character or the line's end, whichever comes first, and consumes it without
// storing it. An empty field is a success with length 0. The end of the file is reported only if
// nothing was read before it, so a last line without a line end still counts and the next call
// reports the end.
ZVON_RESULT CodecPlaylist::readUntil(Codec* codec, char stop, char* buffer, unsigned int size, unsigned int* length)
{
    unsigned int n = 0;
    ZVON_RESULT result = ZVON_OK;
    for (;;) {
        char c = 0;
        result = getChar(codec, &c);
        if (result != ZVON_OK || c == stop || isNewLine(codec, c)) {
            break;
        }
        if (c == '\r' || c == '\n') {
            continue;
        }
        // One byte is kept for the terminator. Characters that no longer fit are still consumed,
        // so the next read starts after the field and not in its middle: with a size of 4,
        // "abcdef" gives "abc".
        if (n + 1 < size) {
            buffer[n++] = c;
        }
    }
    buffer[n] = '\0';
    if (length) {
        *length = n;
    }
    // Something read before the end of the file is a field.
    return result == ZVON_ERR_FILE_END && n > 0 ? ZVON_OK : result;
}

// Skips white space first, line ends included, so empty lines and indentation never reach the
// caller. The buffer is emptied before that and stays a valid empty string if the file ends there.
ZVON_RESULT CodecPlaylist::readLine(Codec* codec, char* buffer, unsigned int size, unsigned int* length)
{
    buffer[0] = '\0';
    if (length) {
        *length = 0;
    }
    const ZVON_RESULT result = skipWhiteSpace(codec, nullptr);
    if (result != ZVON_OK) {
        return result;
    }
    return readUntil(codec, '\n', buffer, size, length);
}

// Passes over lines that begin with '[' or '#', however many follow each other, and puts back the
// first character of the line that does not.
ZVON_RESULT CodecPlaylist::skipSimpleComments(Codec* codec)
{
    for (;;) {
        ZVON_RESULT result = skipWhiteSpace(codec, nullptr);
        if (result != ZVON_OK) {
            return result;
        }
        char c = 0;
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            return result;
        }
        if (c != '[' && c != '#') {
            return ungetChar(codec);
        }
        // The buffer's size does not limit the comment: readUntil consumes the whole line and only
        // stores its beginning.
        char discard[kFieldBytes];
        result = readUntil(codec, '\n', discard, sizeof(discard), nullptr);
        if (result != ZVON_OK) {
            return result;
        }
    }
}

// A token is a bracketed section name, a key with its "=", or the rest of a line. bLineStart
// carries over between calls: a line end sets it, a finished key or section clears it. For
// "[playlist]", then "File1=a.mp3", the tokens are "[playlist]", "File1=" and "a.mp3". The line
// end after the bracket is skipped as white space, and that count is what makes "File1=" a key.
ZVON_RESULT CodecPlaylist::getPLSToken(Codec* codec, char* buffer, unsigned int size, unsigned int* length)
{
    Fields& fields = playlistFieldsOf(codec);
    buffer[0] = '\0';
    if (length) {
        *length = 0;
    }
    int skipped = 0;
    ZVON_RESULT result = skipWhiteSpace(codec, &skipped);
    if (result != ZVON_OK) {
        return result;
    }
    // White space that held a line end puts the token at a line's start.
    const bool lineStart = fields.bLineStart || skipped > 0;
    unsigned int n = 0;
    bool bracket = false;
    for (;;) {
        char c = 0;
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            break;
        }
        if (isNewLine(codec, c)) {
            fields.bLineStart = true;
            break;
        }
        if (c == '\r') {
            continue;
        }
        if (n == 0 && c == '[') {
            bracket = true;
        }
        if (n + 1 < size) {
            buffer[n++] = c;
        }
        // The closing character is already stored and stays in the token. An "=" ends a token only
        // at a line's start, so in "File1=a=b.mp3" the value directly after the key is read whole
        // as "a=b.mp3".
        if ((bracket && c == ']') || (lineStart && !bracket && c == '=')) {
            fields.bLineStart = false;
            break;
        }
    }
    buffer[n] = '\0';
    if (length) {
        *length = n;
    }
    return result == ZVON_ERR_FILE_END && n > 0 ? ZVON_OK : result;
}

// Reads one element: the text between '<' and '>' into tag, and the content up to the next '<'
// into value. Both sizes are in and out: the buffer's room on entry, the length stored on return,
// so callers must set them again before each call. ZVON_ERR_FILE_END means that no complete tag
// was left.
ZVON_RESULT CodecPlaylist::getNextXMLTag(Codec* codec, char* tag, unsigned int* tagSize, char* value,
                                         unsigned int* valueSize)
{
    const unsigned int tagRoom = *tagSize;
    const unsigned int valueRoom = *valueSize;
    tag[0] = value[0] = '\0';
    *tagSize = *valueSize = 0;
    char c = 0;
    ZVON_RESULT result = ZVON_OK;
    // Text before the next '<' is dropped.
    do {
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            return result;
        }
    } while (c != '<');
    unsigned int n = 0;
    for (;;) {
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            return result;
        }
        if (c == '>') {
            break;
        }
        if (n + 1 < tagRoom) {
            tag[n++] = c;
        }
    }
    tag[n] = '\0';
    *tagSize = n;
    // White space after the tag is not content, so elements that are only indented or on lines of
    // their own come back with a value size of 0.
    result = skipWhiteSpace(codec, nullptr);
    if (result != ZVON_OK) {
        return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
    }
    n = 0;
    for (;;) {
        result = getChar(codec, &c);
        if (result != ZVON_OK) {
            break;
        }
        if (c == '<') {
            break;
        }
        if (n + 1 < valueRoom) {
            value[n++] = c;
        }
    }
    value[n] = '\0';
    *valueSize = n;
    // The file ended after a complete tag: the element is still delivered, and the next call finds
    // no '<' and reports the end.
    if (result != ZVON_OK) {
        return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
    }
    // A closing tag right after the content belongs to this element.
    result = getChar(codec, &c);
    if (result == ZVON_OK && c == '/') {
        do {
            result = getChar(codec, &c);
        } while (result == ZVON_OK && c != '>');
        return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
    }
    if (result == ZVON_OK) {
        // Two characters were read past the content, the '<' and the one after it. Going back over
        // both lets the next call find the nested or following tag, which would otherwise be lost.
        result = codecFile(codec)->seek(-2, 1);
    }
    return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
}

ZVON_RESULT CodecPlaylist::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    return openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_PLAYLIST));
}

// Recognises the format by the first characters after any white space, then by the file name's
// extension, and has that format's reader report its entries as tags. Each reader goes back to the
// file's start itself, so the header read here costs it nothing.
ZVON_RESULT CodecPlaylist::openInternal(Codec* codec, Fields& fields)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    result = skipWhiteSpace(codec, nullptr);
    if (result != ZVON_OK) {
        return result;
    }
    char header[kHeaderBytes + 1] = {};
    unsigned int got = 0;
    result = codecFile(codec)->read(header, 1, kHeaderBytes, &got);
    // A playlist shorter than the header buffer ends the file here, which is no failure; the
    // terminator goes after the bytes that did arrive.
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    header[got] = '\0';
    if (beginsWith(header, "#EXTM3U")) {
        result = readM3U(codec);
    } else if (beginsWith(header, "[PLAYLIST]")) {
        result = readPLS(codec, fields);
    } else if (beginsWith(header, "<ASX VERSION")) {
        result = readASX(codec);
    } else if (strncasecmp(header, "<?WPL VERSION", kHeaderBytes) == 0) {
        result = readWPL(codec);
    } else if (strncasecmp(header, "<?XML VERSION", kHeaderBytes) == 0) {
        result = readB4S(codec);
    } else {
        const char* name = nullptr;
        codecFile(codec)->getName(&name);
        const size_t length = name ? std::strlen(name) : 0;
        bool listed = false;
        // The comparison is exact, so ".M3U" is not accepted. The check for 4 characters keeps the
        // pointer inside shorter names, and a file without a name has length 0 and is refused.
        for (const char* extension : {".pls", ".m3u", ".asx", ".wax"}) {
            listed = listed || (length >= 4 && std::strcmp(name + length - 4, extension) == 0);
        }
        if (!listed) {
            return ZVON_ERR_FORMAT;
        }
        result = readSimple(codec);
    }
    if (result != ZVON_OK) {
        return result;
    }
    // A playlist has no audio of its own: the format is all zeros with no subsounds, and the
    // result of the open is the tags.
    std::memset(&fields.oWaveFormat, 0, sizeof(fields.oWaveFormat));
    codec->m_oState.waveformat = &fields.oWaveFormat;
    codec->m_oState.numsubsounds = 0;
    return ZVON_OK;
}

// One file name per line, with comment and section lines left out. The loop has no other end than
// a result that is not ZVON_OK, and endOfList turns the end of the file into success.
ZVON_RESULT CodecPlaylist::readSimple(Codec* codec)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    char line[kFieldBytes];
    while (result == ZVON_OK) {
        result = skipSimpleComments(codec);
        if (result == ZVON_OK) {
            result = readLine(codec, line, sizeof(line), nullptr);
        }
        if (result == ZVON_OK) {
            result = addPlaylistText(codec, "FILE", line);
        }
    }
    return endOfList(result);
}

// After the header, each entry is "#EXTINF:123,Song" and then the file's line, reported as LENGTH
// 123, TITLE "Song" and FILE, in that order. Anything else where "#EXTINF" is due refuses the
// list. If the file ends inside an entry, the tags reported up to then stand and the list counts
// as read.
ZVON_RESULT CodecPlaylist::readM3U(Codec* codec)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    char field[kFieldBytes];
    if (result == ZVON_OK) {
        result = readLine(codec, field, sizeof(field), nullptr);
    }
    if (result != ZVON_OK) {
        return result;
    }
    if (!beginsWith(field, "#EXTM3U")) {
        return ZVON_ERR_FORMAT;
    }
    for (;;) {
        result = skipWhiteSpace(codec, nullptr);
        if (result != ZVON_OK) {
            return endOfList(result);
        }
        result = readUntil(codec, ':', field, sizeof(field), nullptr);
        if (result != ZVON_OK) {
            return endOfList(result);
        }
        if (!beginsWith(field, "#EXTINF")) {
            return ZVON_ERR_FORMAT;
        }
        result = skipWhiteSpace(codec, nullptr);
        if (result == ZVON_OK) {
            result = readUntil(codec, ',', field, sizeof(field), nullptr);
        }
        if (result == ZVON_OK) {
            result = addInteger(codec, "LENGTH", field);
        }
        if (result == ZVON_OK) {
            result = readLine(codec, field, sizeof(field), nullptr);
        }
        if (result == ZVON_OK) {
            result = addPlaylistText(codec, "TITLE", field);
        }
        if (result == ZVON_OK) {
            result = readLine(codec, field, sizeof(field), nullptr);
        }
        if (result == ZVON_OK) {
            // The file name's length leaves out its terminator.
            result = addPlaylistText(codec, "FILE", field, false);
        }
        if (result != ZVON_OK) {
            return endOfList(result);
        }
    }
}

// Reads key and value tokens in turn. The line state has to be set before the first token, since
// getPLSToken relies on it. The number in a key is not used: "File2=" is reported as FILE, and
// entries are told apart by their order.
ZVON_RESULT CodecPlaylist::readPLS(Codec* codec, Fields& fields)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    fields.bLineStart = true;
    char token[kFieldBytes];
    char value[kFieldBytes];
    if (result == ZVON_OK) {
        result = getPLSToken(codec, token, sizeof(token), nullptr);
    }
    if (result != ZVON_OK) {
        return result;
    }
    if (strcasecmp(token, "[playlist]") != 0) {
        return ZVON_ERR_FORMAT;
    }
    for (;;) {
        result = getPLSToken(codec, token, sizeof(token), nullptr);
        if (result != ZVON_OK) {
            return endOfList(result);
        }
        const char* name = nullptr;
        bool integer = false;
        if (beginsWith(token, "File")) {
            name = "FILE";
        } else if (beginsWith(token, "Title")) {
            name = "TITLE";
        } else if (beginsWith(token, "Length")) {
            name = "LENGTH";
            integer = true;
        } else if (!beginsWith(token, "NumberOfEntries") && !beginsWith(token, "Version")) {
            continue;
        }
        // A key at the end of its line has no value token: the next line is not its value.
        if (fields.bLineStart) {
            continue;
        }
        result = getPLSToken(codec, value, sizeof(value), nullptr);
        if (result != ZVON_OK) {
            return endOfList(result);
        }
        if (name) {
            result = integer ? addInteger(codec, name, value) : addPlaylistText(codec, name, value);
            if (result != ZVON_OK) {
                return result;
            }
        }
    }
}

// Shared by the three XML formats: checks that the first tag is the declaration, then hands each
// tag to the format's reader from the first one that begins with start, that tag included. Once
// inside the list it stays so to the file's end. The strings have no '<', because getNextXMLTag
// leaves it out.
ZVON_RESULT CodecPlaylist::readXMLList(Codec* codec, const char* declaration, const char* start, XMLTagReader tagReader)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    char tag[kFieldBytes];
    char value[kFieldBytes];
    unsigned int tagSize = sizeof(tag);
    unsigned int valueSize = sizeof(value);
    if (result == ZVON_OK) {
        result = getNextXMLTag(codec, tag, &tagSize, value, &valueSize);
    }
    if (result != ZVON_OK) {
        return result;
    }
    if (!beginsWith(tag, declaration)) {
        return ZVON_ERR_FORMAT;
    }
    bool inList = start == nullptr;
    for (;;) {
        // The call before replaced both sizes with the lengths it stored; without this reset the
        // buffers would shrink with each tag.
        tagSize = sizeof(tag);
        valueSize = sizeof(value);
        result = getNextXMLTag(codec, tag, &tagSize, value, &valueSize);
        if (result != ZVON_OK) {
            return endOfList(result);
        }
        // With no start text inList is already true, so beginsWith is never called with a null
        // prefix.
        inList = inList || beginsWith(tag, start);
        if (!inList) {
            continue;
        }
        result = tagReader(codec, tag, value, valueSize);
        if (result != ZVON_OK) {
            return result;
        }
    }
}

ZVON_RESULT CodecPlaylist::readB4S(Codec* codec)
{
    return readXMLList(codec, "?XML VERSION", "ENTRY PLAYSTRING", &readB4STag);
}

ZVON_RESULT CodecPlaylist::readWPL(Codec* codec)
{
    return readXMLList(codec, "?WPL VERSION", "seq", &readWPLTag);
}

ZVON_RESULT CodecPlaylist::readASX(Codec* codec)
{
    return readXMLList(codec, "ASX VERSION", nullptr, &readASXTag);
}

// Success with no bytes: there is nothing to decode.
ZVON_RESULT CodecPlaylist::readCallback(ZVON_CODEC_STATE*, void*, unsigned int, unsigned int* bytesRead)
{
    *bytesRead = 0;
    return ZVON_OK;
}

// Any position is accepted, as there is no data to move in.
ZVON_RESULT CodecPlaylist::setPositionCallback(ZVON_CODEC_STATE*, int, unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_OK;
}

} // namespace ZVON
