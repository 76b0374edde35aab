#pragma once
// A read-only sectioned INI file (Errors.ini, fix.ini, Providers.ini): cp1251
// text, "[Section]" headers, "key=value" lines, ";" comment lines, CR LF or LF
// line ends. Names are looked up without regard to letter case, as Windows
// does, so files written by hand on Windows keep working. Everything is read
// into memory at once; lookups never touch the disk.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    // Not loaded: every lookup gives its default.
    TIniFile() = default;

    // Parses cp1251 bytes, whatever they hold; no I/O. Lines that are neither a
    // header, a comment nor "key=value", and keys before the first header, are
    // skipped. A repeated section adds to the first one; of a repeated key the
    // first value counts.
    explicit TIniFile(const QByteArray& bytes);

    // A file that is missing or cannot be read gives a not-loaded object: the
    // files are optional, so their absence is not an error.
    static TIniFile FromFile(const QString& path);

    bool Loaded() const { return m_loaded; }

    bool HasSection(const QString& section) const;
    bool HasKey(const QString& section, const QString& key) const;
    // Names as first written in the file, in file order.
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    // Values are trimmed; a key present with an empty value gives "".
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // A value that is not a decimal integer (or does not fit) gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue = 0) const;

private:
    struct TSection {
        QString name;
        QStringList keys;                 // as written, file order
        QStringList values;               // parallel to keys
        QHash<QString, qsizetype> index;  // folded key -> position
    };

    const TSection* FindSection(const QString& section) const;
    const QString* FindValue(const QString& section, const QString& key) const;

    QList<TSection> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;  // folded name -> position
    bool m_loaded = false;
};
