// A file read whole into the encoded text: regular files only, a size limit, the encoding found
// from its bytes, every character kept.
#include "front/app/TextFileLoader.h"

#include "base/codepage/DetectedText.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString& path)
{
    return QStringLiteral("\u201C%1\u201D").arg(QDir::toNativeSeparators(path));
}

QString megabytes(qint64 bytes)
{
    return QLocale().toString((bytes + (1 << 20) - 1) >> 20) + QStringLiteral(" MB");
}

QString tooLarge(const QString& path, const QString& size, qint64 maxBytes)
{
    return QStringLiteral("%1 is too large to open%2: files up to %3 can be opened.")
        .arg(quoted(path), size, megabytes(maxBytes));
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

LoadedFile loadTextFile(const QString& path, qint64 maxBytes)
{
    LoadedFile loaded;
    // Not blocking: a pipe or a device put in the file's place must not hang the open.
    const Descriptor file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        loaded.error =
            QStringLiteral("Tessolin could not open %1: %2.").arg(quoted(path), systemError(errno));
        return loaded;
    }
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        loaded.error =
            QStringLiteral("%1 is not a regular file, so it was not opened.").arg(quoted(path));
        return loaded;
    }
    if (info.st_size > maxBytes) {
        loaded.error =
            tooLarge(path, QStringLiteral(" (%1)").arg(megabytes(info.st_size)), maxBytes);
        return loaded;
    }
    try {
        std::string bytes(size_t(info.st_size), '\0');
        size_t have = 0;
        // The file may have shrunk or grown since its size was read: read it to its end.
        char more[1 << 16];
        for (;;) {
            const bool inPlace = have < bytes.size();
            char* into = inPlace ? bytes.data() + have : more;
            const ssize_t n = ::read(file.fd, into, inPlace ? bytes.size() - have : sizeof more);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                loaded.error = QStringLiteral("Tessolin could not read %1: %2.")
                                   .arg(quoted(path), systemError(errno));
                return loaded;
            }
            if (n == 0)
                break;
            if (!inPlace) {
                if (qint64(have) + n > maxBytes) {
                    loaded.error = tooLarge(path, QString(), maxBytes);
                    return loaded;
                }
                bytes.append(more, size_t(n));
            }
            have += size_t(n);
        }
        bytes.resize(have);
        QString text(qsizetype(bytes.size()), Qt::Uninitialized);
        const codepage::DetectedText found =
            codepage::decodeDetected(bytes, reinterpret_cast<char16_t*>(text.data()));
        text.truncate(qsizetype(found.length));
        loaded.text = std::move(text);
    } catch (const std::bad_alloc&) {
        loaded.text.clear();
        loaded.error = QStringLiteral("There is not enough memory to open %1 (%2).")
                           .arg(quoted(path), megabytes(info.st_size));
    }
    return loaded;
}
