/*
 * Reads one line of standard input as a password. On a terminal, the prompt goes to standard error
 * and a scoped TNoEcho turns echo off for the read alone; other input is read as it comes. The
 * line end, including a trailing CR, is stripped before UTF-8 decoding, and input that ends before
 * any character throws ECliError.
 */
#include "secret_input.h"

#include "cli_args.h"

#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Echo off for its lifetime.
class TNoEcho {
public:
    TNoEcho()
    {
#ifdef Q_OS_WIN
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        // Echo is cleared only if the current mode could be read, and m_active is true only when
        // the change took, so the destructor restores exactly what it changed.
        m_active = GetConsoleMode(m_handle, &m_mode) &&
                   SetConsoleMode(m_handle, m_mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
        m_active = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also discards input typed before echo went off.
            m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~TNoEcho()
    {
        if (!m_active)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_handle, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }
    TNoEcho(const TNoEcho&) = delete;
    TNoEcho& operator=(const TNoEcho&) = delete;

private:
    bool m_active = false;
#ifdef Q_OS_WIN
    HANDLE m_handle = nullptr;
    DWORD m_mode = 0;
#else
    termios m_saved{};
#endif
};

// Returns false only when input ends with nothing read; a last line without a newline still
// counts.
bool ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF)
            return !line.empty();
        if (c == '\n')
            return true;
        line.push_back(char(c));
    }
}

} // namespace

bool StdinIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

QString ReadSecretLine(const QString& prompt)
{
    std::string line;
    bool ok = false;
    if (StdinIsTerminal()) {
        const QByteArray text = prompt.toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
        {
            const TNoEcho quiet;
            ok = ReadLine(line);
        }
        // The Enter key was not echoed, so this newline moves the terminal off the prompt line;
        // echo is already restored by then.
        std::fputc('\n', stderr);
    } else {
        ok = ReadLine(line);
    }
    if (!ok)
        throw ECliError(QStringLiteral("standard input ended before the password"));
    // Strips the CR of a CR LF line end, as in piped Windows text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}
