#pragma once
// The command area's text kept on disk as it is typed, so that neither closing the window nor a
// crash loses it; the next start shows it again.
#include <QString>

namespace kvarta {

class CommandDraft {
public:
    explicit CommandDraft(const QString &path) : m_path(path) {}

    // The user's data folder: ~/.local/share/kvarta/kvarta/command-area.sql.
    static QString defaultPath();

    const QString &path() const { return m_path; }
    // The text last saved (UTF-8); empty when nothing was saved or the file cannot be read.
    QString load() const;
    // Replaces the saved text as a whole: the new file is complete on the disk before it takes
    // the old one's place, so a crash or a full disk mid-write leaves the previous text. False
    // with errorString() when it could not be written.
    bool save(const QString &text);
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};

} // namespace kvarta
