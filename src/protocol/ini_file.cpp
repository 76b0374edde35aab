/*
 * Reads an INI text once into memory and answers lookups from it. The constructor builds a list of
 * sections, each holding keys and values as written in file order, plus a hash from case-folded
 * key to position. A second hash maps case-folded section names to positions in that list. Every
 * lookup folds the asked name the same way and goes through the two hashes, so no lookup scans.
 * FromFile only reads the bytes and hands them over; any failure gives a default object with
 * m_loaded false and no sections, so every reader returns its default.
 */
#include "protocol/ini_file.h"

#include "protocol/cp1251.h"

#include <QFile>

namespace {

// Uses full Unicode case folding, so names that differ only in letter case, Cyrillic included, map
// to the same key.
QString Fold(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

TIniFile::TIniFile(const QByteArray& bytes)
    : m_loaded(true)
{
    // Code page 1251 as the tool writes it; a file saved as UTF-8 reads too.
    const QString text = DecodeTextFile(bytes);
    // An index, not a pointer: appending a section may move the others.
    qsizetype current = -1;

    // A lone CR also ends a line: old editors wrote such files, and a CR
    // cannot be part of a name or value anyway.
    qsizetype start = 0;
    // The <= lets the last line be read even without a line end; at start == size the line is
    // empty and skipped. A CR LF pair yields an extra empty line, which is skipped too.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;

        // A ';' counts as a comment only as the first character after trimming; later in a value
        // it stays part of the value.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;

        if (line.startsWith(u'[')) {
            qsizetype close = line.indexOf(u']');
            // A header without ']' takes the rest of the line as its name: "[Main" gives "Main".
            if (close < 0)
                close = line.size();
            const QString name = line.mid(1, close - 1).trimmed();
            const QString folded = Fold(name);
            auto found = m_sectionIndex.constFind(folded);
            if (found == m_sectionIndex.constEnd()) {
                // A repeated header finds the existing entry, so current points back at the first
                // section and the name keeps its first spelling.
                found = m_sectionIndex.insert(folded, m_sections.size());
                m_sections.append(TSection{name, {}, {}, {}});
            }
            current = *found;
            continue;
        }

        const qsizetype eq = line.indexOf(u'=');
        // Lines before any header are skipped. So are lines with no '=' (eq < 0) and lines whose
        // key would be empty (eq == 0).
        if (current < 0 || eq <= 0)
            continue;
        TSection& section = m_sections[current];
        const QString key = line.left(eq).trimmed();
        const QString folded = Fold(key);
        // Only the first value of a repeated key is kept.
        if (section.index.contains(folded))
            continue;
        section.index.insert(folded, section.keys.size());
        section.keys.append(key);
        // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        section.values.append(line.mid(eq + 1).trimmed());
    }
}

TIniFile TIniFile::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A read error after a successful open also gives a not-loaded object, never a partial one.
    if (file.error() != QFileDevice::NoError)
        return {};
    return TIniFile(bytes);
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const
{
    const auto found = m_sectionIndex.constFind(Fold(section));
    // The pointer goes into m_sections, which only the constructor changes.
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*found);
}

const QString* TIniFile::FindValue(const QString& section, const QString& key) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto found = s->index.constFind(Fold(key));
    return found == s->index.constEnd() ? nullptr : &s->values.at(*found);
}

bool TIniFile::HasSection(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::HasKey(const QString& section, const QString& key) const
{
    return FindValue(section, key) != nullptr;
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const TSection& s : m_sections)
        names.append(s.name);
    return names;
}

QStringList TIniFile::Keys(const QString& section) const
{
    const TSection* s = FindSection(section);
    return s ? s->keys : QStringList();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString* value = FindValue(section, key);
    return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString* value = FindValue(section, key);
    if (!value)
        return defaultValue;
    bool ok = false;
    // Base 10 only: "0x10", "12abc" or a number beyond the int range fail and give the default.
    const int number = value->toInt(&ok, 10);
    return ok ? number : defaultValue;
}
