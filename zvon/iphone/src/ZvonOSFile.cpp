// Disk files of the audio engine: those it reads through stdio, regular files only, with 16-bit
// names converted to UTF-8; those it writes as descriptors that never wait.
#include "ZvonOS.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// UTF-16 (host order, zero-terminated) to UTF-8; false when the text does not fit or a
// surrogate is unpaired.
bool utf16ToUtf8(const uint16_t* in, char* out, size_t outSize)
{
    size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n + 1 >= outSize) {
            return false;
        }
        out[n++] = static_cast<char>(c);
        return true;
    };
    for (; *in; ++in) {
        uint32_t cp = *in;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = in[1];
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++in;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        bool ok;
        if (cp < 0x80) {
            ok = put(static_cast<unsigned char>(cp));
        } else if (cp < 0x800) {
            ok = put(0xC0 | (cp >> 6)) && put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            ok = put(0xE0 | (cp >> 12)) && put(0x80 | ((cp >> 6) & 0x3F)) && put(0x80 | (cp & 0x3F));
        } else {
            ok = put(0xF0 | (cp >> 18)) && put(0x80 | ((cp >> 12) & 0x3F)) &&
                 put(0x80 | ((cp >> 6) & 0x3F)) && put(0x80 | (cp & 0x3F));
        }
        if (!ok) {
            return false;
        }
    }
    out[n] = '\0';
    return true;
}

// Opens only a regular file. The open itself never waits: a named pipe with no writer, or a
// device that waits for a line, would hold the caller (the game's frame, say) for good, and the
// engine could not take its size anyway.
FILE* openRegular(const char* path, const char* mode)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ZVON_OS_Log("zvon: \"%s\" is not a regular file", path);
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        ::close(fd);
    }
    return file;
}

} // namespace

ZVON_RESULT ZVON_OS_File_Open(const void* name, const char* mode, bool wide, unsigned int* length,
                              void** handle)
{
    if (!name || !mode || !handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    char converted[512];
    const char* path = static_cast<const char*>(name);
    if (wide) {
        if (!utf16ToUtf8(static_cast<const uint16_t*>(name), converted, sizeof converted)) {
            ZVON_OS_Log("zvon: a 16-bit file name is malformed or longer than %zu bytes",
                        sizeof converted - 1);
            return ZVON_ERR_FILE_NOT_FOUND;
        }
        path = converted;
    }
    FILE* file = openRegular(path, mode);
    if (!file) {
        return ZVON_ERR_FILE_NOT_FOUND;
    }
    if (length) {
        off_t size = -1;
        if (fseeko(file, 0, SEEK_END) == 0) {
            size = ftello(file);
        }
        if (size < 0 || size > static_cast<off_t>(UINT32_MAX) || fseeko(file, 0, SEEK_SET) != 0) {
            ZVON_OS_Log("zvon: cannot take the size of \"%s\" (4 GiB or more, or not seekable)", path);
            std::fclose(file);
            return ZVON_ERR_FILE_NOT_FOUND;
        }
        *length = static_cast<unsigned int>(size);
    }
    *handle = file;
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_File_Close(void* handle)
{
    if (handle) {
        std::fclose(static_cast<FILE*>(handle));
    }
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_File_Read(void* handle, void* buffer, unsigned int bytes, unsigned int* read)
{
    if (!handle || (!buffer && bytes > 0)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* file = static_cast<FILE*>(handle);
    size_t got = bytes ? std::fread(buffer, 1, bytes, file) : 0;
    if (read) {
        *read = static_cast<unsigned int>(got);
    }
    if (std::ferror(file)) {
        std::clearerr(file);
        return ZVON_ERR_FILE_BAD;
    }
    if (got < bytes || std::feof(file)) {
        return ZVON_ERR_FILE_END;
    }
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_File_Seek(void* handle, unsigned int offset)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return fseeko(static_cast<FILE*>(handle), static_cast<off_t>(offset), SEEK_SET) == 0
        ? ZVON_OK
        : ZVON_ERR_FILE_BAD;
}

ZVON_RESULT ZVON_OS_File_Cancel(void* /*handle*/)
{
    return ZVON_OK;
}

ZVON_RESULT ZVON_OS_File_DriveStatus()
{
    return ZVON_OK;
}

int ZVON_OS_OutFile_Open(const char* name, bool keep, int* fd)
{
    if (!name || !fd) {
        return EINVAL;
    }
    // Without waiting: opening a pipe waits for its reader, and some devices wait for a line.
    // Nothing is emptied before it is known to be a regular file. Kept, it is read back too.
    const int opened = ::open(name, (keep ? O_RDWR : O_WRONLY) | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (opened < 0) {
        return errno;
    }
    struct stat info {};
    const int error = ::fstat(opened, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : ZVON_OS_NOT_REGULAR;
    if (error != 0) {
        ::close(opened);
        return error;
    }
    if (!keep && ::ftruncate(opened, 0) != 0) {
        const int failure = errno;
        ::close(opened);
        return failure;
    }
    *fd = opened;
    return 0;
}

int ZVON_OS_OutFile_IsRegular(int fd, bool* regular)
{
    struct stat info {};
    if (!regular || ::fstat(fd, &info) != 0) {
        return regular ? errno : EINVAL;
    }
    *regular = S_ISREG(info.st_mode);
    return 0;
}

namespace {

// Every byte through the call, in pieces as the system takes them; 0 or the error.
template <class Call>
int writeAll(const void* data, unsigned int bytes, unsigned int* written, Call&& call)
{
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned int done = 0;
    int error = 0;
    while (done < bytes) {
        const ssize_t n = call(p + done, bytes - done, done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<unsigned int>(n);
    }
    if (written) {
        *written = done;
    }
    return error;
}

} // namespace

int ZVON_OS_OutFile_Write(int fd, const void* data, unsigned int bytes, unsigned int* written)
{
    return writeAll(data, bytes, written,
                    [fd](const unsigned char* p, unsigned int n, unsigned int) { return ::write(fd, p, n); });
}

int ZVON_OS_OutFile_WriteAt(int fd, uint64_t offset, const void* data, unsigned int bytes, unsigned int* written)
{
    return writeAll(data, bytes, written, [fd, offset](const unsigned char* p, unsigned int n, unsigned int done) {
        return ::pwrite(fd, p, n, static_cast<off_t>(offset + done));
    });
}

int ZVON_OS_OutFile_ReadAt(int fd, uint64_t offset, void* buffer, unsigned int bytes, unsigned int* read)
{
    auto* p = static_cast<unsigned char*>(buffer);
    unsigned int done = 0;
    int error = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, p + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<unsigned int>(n);
    }
    if (read) {
        *read = done;
    }
    return error;
}

int ZVON_OS_OutFile_Size(int fd, uint64_t* size)
{
    struct stat info {};
    if (!size || ::fstat(fd, &info) != 0) {
        return size ? errno : EINVAL;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return 0;
}

int ZVON_OS_OutFile_Truncate(int fd, uint64_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int ZVON_OS_OutFile_Close(int fd)
{
    // The descriptor is gone whatever close answers; EINTR is no reason to try again.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

const char* ZVON_OS_OutFile_ErrorText(int error)
{
    if (error == ZVON_OS_NOT_REGULAR) {
        return "not a regular file";
    }
    if (error == EAGAIN) {
        return "it does not take writes at once";
    }
    return std::strerror(error);
}
