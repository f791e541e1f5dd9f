#pragma once
// Writing a file so that a failure never passes for success and never destroys what was there:
//  - a regular file (or a new one) is written into a temporary file beside it and renamed over it
//    only when every byte has reached the disk (flushed and synced: a full disk shows up here,
//    not after the old content is gone);
//  - anything else (a device such as /dev/null, a FIFO) is written directly: renaming over it
//    would replace the node by a regular file;
//  - symbolic links are followed to their real target, which is what gets replaced (the link
//    stays a link).
// The interface follows QSaveFile's: open(), write through device(), commit() or cancelWriting().
#include <QFileDevice>
#include <QString>
#include <memory>

namespace kvarta {

class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString &path);
    ~SafeFileWriter();   // without commit() a regular target stays as it was
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Opens for writing (QIODevice::WriteOnly is implied). False with errorString() on failure.
    bool open();
    // The device to write to; valid after open().
    QFileDevice *device() const { return m_device.get(); }
    // Writes all of bytes; false with errorString() when not all of them were taken.
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    // Moves the write position (written bytes still buffered reach the file first); false with
    // errorString() on failure.
    bool seek(qint64 position);
    // Flushes, syncs and moves the new content in place. False with errorString() when any of it
    // failed: the old file then stays.
    bool commit();
    void cancelWriting();

    QString errorString() const;
    // The file actually written (symbolic links resolved).
    QString targetPath() const { return m_target; }
    // Whether the target is written directly (not a regular file).
    bool isDirect() const { return m_direct; }

private:
    QString m_path;
    QString m_target;
    bool m_direct = false;
    bool m_done = false;
    QString m_error;
    std::unique_ptr<QFileDevice> m_device;
};

// Where a path finally leads after following symbolic links (links to links too; a dangling link
// leads to the path it names). The path itself when it is no link.
QString resolvedWritePath(const QString &path);

} // namespace kvarta
