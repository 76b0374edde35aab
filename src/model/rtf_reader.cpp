/*
 * Parses RTF byte by byte and keeps a stack of formatting states, pushing one at "{" and popping
 * it at "}". Plain bytes and "\'xx" escapes collect in a byte buffer. That buffer is decoded from
 * code page 1251 only when formatting changes, a character is added directly, or a group or
 * paragraph ends. Decoded text joins the last run of the current paragraph when that run's
 * formatting matches, and otherwise starts a new run.
 */
#include "model/rtf_reader.h"

#include "protocol/cp1251.h"

#include <QHash>

namespace {

struct TState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Skip = false;   // inside a destination that holds no text
    int UnicodeSkip = 1; // fallback characters after "\u"
};

// Destinations whose content is not document text.
bool IsSkippedDestination(const QByteArray& word)
{
    static const QByteArray skipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                         "generator", "listtable", "listoverridetable", "themedata", "latentstyles"};
    for (const QByteArray& s : skipped)
        if (word == s)
            return true;
    return false;
}

QChar SymbolOf(const QByteArray& word)
{
    static const QHash<QByteArray, char16_t> symbols{{"lquote", u'\u2018'},   {"rquote", u'\u2019'},
                                                     {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'},
                                                     {"emdash", u'\u2014'},    {"endash", u'\u2013'},
                                                     {"bullet", u'\u2022'},    {"tab", u'\t'}};
    // Unknown words give 0, a null QChar, which Apply takes to mean no symbol.
    return QChar(symbols.value(word, 0));
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class TRtfParser {
public:
    explicit TRtfParser(const QByteArray& rtf) : m_rtf(rtf) {}

    bool Parse(QList<TRtfParagraph>& out)
    {
        if (!m_rtf.startsWith("{\\rtf"))
            return false;
        // Starts with an empty paragraph, so FlushText always has a last paragraph to write into.
        m_paragraphs.append(TRtfParagraph());
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos++];
            if (c == '{') {
                if (m_stack.size() >= kRtfMaxDepth)
                    return false;
                // The state is saved here and restored at the matching "}", so formatting and Skip
                // set inside a group end with that group.
                m_stack.append(m_state);
                m_atGroupStart = true;
                continue;
            }
            if (c == '}') {
                if (m_stack.isEmpty())
                    return false;
                // Pending text is flushed before the state is restored, so it keeps the formatting
                // of the group it was written in.
                Flush();
                m_state = m_stack.takeLast();
                // Closing the outermost group ends parsing, and any bytes after it are never read.
                if (m_stack.isEmpty())
                    break; // the document's closing brace
                continue;
            }
            // m_atGroupStart is true only for the first token after "{". This lets "{\fonttbl"
            // start a skipped destination while the same word in the middle of a group does not.
            const bool groupStart = m_atGroupStart;
            m_atGroupStart = false;
            if (c == '\\') {
                if (!ControlWord(groupStart))
                    return false;
                continue;
            }
            if (c == '\r' || c == '\n')
                continue;
            AddByte(c);
        }
        if (!m_stack.isEmpty())
            return false;
        Flush();
        while (!m_paragraphs.isEmpty() && m_paragraphs.last().isEmpty())
            m_paragraphs.removeLast();
        out = m_paragraphs;
        return true;
    }

private:
    bool ControlWord(bool groupStart)
    {
        if (m_pos >= m_rtf.size())
            return false;
        const char c = m_rtf[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return ControlSymbol();
        QByteArray word;
        // Words are cut at 32 letters, and any letters after that are read as text.
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])) && word.size() < 32)
            word += m_rtf[m_pos++];
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos]))) {
            hasParam = true;
            param = std::min<qint64>(param * 10 + (m_rtf[m_pos++] - '0'), 0x7FFFFFFF);
        }
        if (negative)
            param = -param;
        // One space after a control word only ends the word and is not text.
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos;
        Apply(word, hasParam, int(param), groupStart);
        return true;
    }

    bool ControlSymbol()
    {
        const char c = m_rtf[m_pos++];
        switch (c) {
        case '\'': {
            if (m_pos + 2 > m_rtf.size() || !IsHex(m_rtf[m_pos]) || !IsHex(m_rtf[m_pos + 1]))
                return false;
            // Two hex digits make one byte, for example "\'e0" → 0xE0, which is decoded later
            // together with the neighbouring bytes.
            const char byte = char(m_rtf.mid(m_pos, 2).toInt(nullptr, 16));
            m_pos += 2;
            if (m_pendingSkip > 0)
                --m_pendingSkip;
            else
                AddByte(byte, true);
            return true;
        }
        case '\\':
        case '{':
        case '}':
            AddByte(c, true);
            return true;
        case '~':
            AddChar(QChar(0x00A0));
            return true;
        case '*':
            // Skip stays set until the enclosing group's "}" restores the saved state, so the
            // whole group's text is dropped.
            m_state.Skip = true;
            return true;
        case '\r':
        case '\n':
            NewParagraph();
            return true;
        default:
            return true; // "\-", "\_" and other marks that change no text
        }
    }

    void Apply(const QByteArray& word, bool hasParam, int param, bool groupStart)
    {
        // A word with no parameter, or with a nonzero one, turns the setting on; "\b0" turns bold
        // off.
        const bool on = !hasParam || param != 0;
        if (word == "par") {
            NewParagraph();
        } else if (word == "line") {
            AddChar(QChar(QChar::LineSeparator));
        } else if (word == "b") {
            SetFormat(m_state.Bold, on);
        } else if (word == "i") {
            SetFormat(m_state.Italic, on);
        } else if (word == "ul") {
            SetFormat(m_state.Underline, on);
        } else if (word == "ulnone") {
            SetFormat(m_state.Underline, false);
        } else if (word == "plain") {
            Flush();
            m_state.Bold = m_state.Italic = m_state.Underline = false;
        } else if (word == "uc") {
            m_state.UnicodeSkip = std::max(0, param);
        } else if (word == "u") {
            AddChar(QChar(char16_t(param < 0 ? param + 65536 : param)));
            // The next UnicodeSkip unescaped bytes or "\'xx" escapes are then dropped as this
            // character's fallback.
            m_pendingSkip = m_state.UnicodeSkip;
        } else if (groupStart && IsSkippedDestination(word)) {
            m_state.Skip = true;
        } else if (const QChar symbol = SymbolOf(word); !symbol.isNull()) {
            AddChar(symbol);
        }
    }

    void SetFormat(bool& flag, bool on)
    {
        // Text is flushed only when the flag actually changes, so a repeated "\b" stays in one
        // run.
        if (flag != on) {
            Flush();
            flag = on;
        }
    }

    void AddByte(char c, bool escaped = false)
    {
        if (m_state.Skip)
            return;
        if (!escaped && m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_bytes += c;
    }

    void AddChar(QChar c)
    {
        if (m_state.Skip)
            return;
        // Pending bytes are flushed first so they come before the character, and FlushText then
        // places the character in a run.
        Flush();
        m_text += c;
        FlushText();
    }

    void Flush()
    {
        if (!m_bytes.isEmpty()) {
            m_text += FromCp1251(m_bytes);
            m_bytes.clear();
        }
        FlushText();
    }

    void FlushText()
    {
        if (m_text.isEmpty())
            return;
        TRtfParagraph& p = m_paragraphs.last();
        // A run is extended only when bold, italic and underline all match the current state; any
        // difference starts a new run.
        if (!p.isEmpty() && p.last().Bold == m_state.Bold && p.last().Italic == m_state.Italic &&
            p.last().Underline == m_state.Underline)
            p.last().Text += m_text;
        else
            p.append(TRtfRun{m_text, m_state.Bold, m_state.Italic, m_state.Underline});
        m_text.clear();
    }

    void NewParagraph()
    {
        // A paragraph break inside a skipped destination starts no paragraph.
        if (m_state.Skip)
            return;
        Flush();
        m_paragraphs.append(TRtfParagraph());
    }

    const QByteArray& m_rtf;
    qsizetype m_pos = 0;
    TState m_state;
    QList<TState> m_stack;
    bool m_atGroupStart = false;
    int m_pendingSkip = 0;
    QByteArray m_bytes;
    QString m_text;
    QList<TRtfParagraph> m_paragraphs;
};

} // namespace

bool ParseRtf(const QByteArray& rtf, QList<TRtfParagraph>& paragraphs)
{
    // paragraphs is cleared first because Parse assigns it only on success, so a failed parse
    // leaves it empty.
    paragraphs.clear();
    return TRtfParser(rtf).Parse(paragraphs);
}
