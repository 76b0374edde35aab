#pragma once
// A reader for the small part of RTF our help documents use: paragraphs and
// line breaks, bold, italic and underline, "\'xx" escapes in code page 1251,
// "\u" escapes, groups; font, colour and style tables, document information,
// pictures and "\*" destinations are skipped. Plain value code without I/O:
// bytes in, formatted paragraphs out.

#include <QByteArray>
#include <QList>
#include <QString>

struct TRtfRun {
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    friend bool operator==(const TRtfRun&, const TRtfRun&) = default;
};

using TRtfParagraph = QList<TRtfRun>;

// Groups nested deeper than this make a document unreadable.
constexpr int kRtfMaxDepth = 64;

// False, with nothing in paragraphs, for bytes that do not start with "{\rtf"
// or are broken: unbalanced groups, a group nested too deep, a truncated
// escape. Everything after the document's closing brace is ignored.
bool ParseRtf(const QByteArray& rtf, QList<TRtfParagraph>& paragraphs);
