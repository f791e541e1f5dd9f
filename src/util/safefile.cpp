#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kvarta {

namespace {

// Why a call on the device failed. Qt's buffered file device reports a failed write of its
// buffer as "Unknown error"; the system's reason (errno, cleared before the call) is the one
// the user can act on ("No space left on device").
QString failureReason(const QFileDevice &device, int callErrno)
{
    if (callErrno != 0) return QString::fromLocal8Bit(std::strerror(callErrno));
    return device.errorString();
}

} // namespace

QString resolvedWritePath(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    // The same bound as the kernel's on nested links; a loop ends here and fails at open().
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(p);
        if (!fi.isSymLink()) break;
        p = QDir::cleanPath(fi.symLinkTarget());
    }
    return p;
}

SafeFileWriter::SafeFileWriter(const QString &path) : m_path(path), m_target(resolvedWritePath(path))
{
    struct stat st;
    m_direct = ::stat(QFile::encodeName(m_target).constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !S_ISDIR(st.st_mode);
    if (m_direct) m_device = std::make_unique<QFile>(m_target);
    else m_device = std::make_unique<QSaveFile>(m_target);
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_done) cancelWriting();
}

bool SafeFileWriter::open()
{
    // A device or FIFO is not truncated or replaced: it takes the bytes as they come.
    if (m_device->open(QIODevice::WriteOnly)) return true;
    m_error = m_device->errorString();
    return false;
}

bool SafeFileWriter::write(const char *data, qint64 size)
{
    errno = 0;
    if (m_device->write(data, size) == size) return true;
    m_error = failureReason(*m_device, errno);
    return false;
}

bool SafeFileWriter::seek(qint64 position)
{
    errno = 0;
    if (m_device->seek(position)) return true;
    m_error = failureReason(*m_device, errno);
    return false;
}

bool SafeFileWriter::write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }

bool SafeFileWriter::commit()
{
    if (m_done) return false;
    // QSaveFile::commit() of Qt 6.4 reports success when its own last flush fails (a full disk),
    // so the buffer is emptied here first and every step is checked.
    errno = 0;
    if (!m_device->flush() || m_device->error() != QFileDevice::NoError) {
        m_error = failureReason(*m_device, errno);
        cancelWriting();
        return false;
    }
    m_done = true;
    if (m_direct) {
        m_device->close();
        if (m_device->error() != QFileDevice::NoError) {
            m_error = m_device->errorString();
            return false;
        }
        return true;
    }
    // Delayed allocation can still fail when the data reaches the disk.
    auto *saveFile = static_cast<QSaveFile *>(m_device.get());
    if (::fsync(saveFile->handle()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        saveFile->cancelWriting();
        saveFile->commit();   // after cancelWriting() this only removes the temporary file
        return false;
    }
    if (!saveFile->commit()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

void SafeFileWriter::cancelWriting()
{
    m_done = true;
    if (!m_device->isOpen()) return;
    if (m_direct) {
        m_device->close();
        return;
    }
    // QSaveFile must not be closed: after cancelWriting() its commit() removes the temporary file.
    auto *saveFile = static_cast<QSaveFile *>(m_device.get());
    saveFile->cancelWriting();
    saveFile->commit();
}

QString SafeFileWriter::errorString() const { return m_error.isEmpty() ? m_device->errorString() : m_error; }

} // namespace kvarta
