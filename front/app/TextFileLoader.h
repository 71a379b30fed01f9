// A file read whole into the encoded text: regular files only, a size limit, the encoding found
// from its bytes, every character kept.
#pragma once

#include <QString>

// Larger files are refused with a message: the text takes twice their size in memory.
inline constexpr qint64 kMaxOpenedBytes = qint64(1) << 30;

struct LoadedFile {
    QString text;
    QString error; // why the file could not be had, for a message; empty when it was read
};

// Runs on any thread.
LoadedFile loadTextFile(const QString& path, qint64 maxBytes = kMaxOpenedBytes);
