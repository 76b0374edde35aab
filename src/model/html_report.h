#pragma once
// The HTML report the engineer keeps of a controller: the hose configuration
// and one table per list (the parameters, the fill journal), as a page the
// browser opens: the document's bytes (code page 1251, CR LF) made without
// I/O, and the one way they reach a file.
//
// Every text that reaches the page is escaped: device names, cards and
// parameter values come from the controller and must not become markup.

#include "model/conf_rec.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A list as the report writes it: columns, groups of rows, cell texts.
class TReportTable {
public:
    virtual ~TReportTable() = default;

    virtual QString Title() const = 0;
    // Every column of the list, exported or not: a group's caption row
    // spans them all.
    virtual int ColumnCount() const = 0;
    virtual bool IsExported(int column) const = 0;
    virtual QString Caption(int column) const = 0;

    virtual int GroupCount() const = 0;
    // kDefaultGroup writes no caption row.
    virtual QString GroupCaption(int group) const = 0;
    virtual int RowCount(int group) const = 0;
    // Empty cells are written as "-".
    virtual QString Cell(int group, int row, int column) const = 0;
    // Read-only parameters are written grey.
    virtual bool IsGrey(int group, int row) const = 0;
    // "left", "right" or empty for the page's default (centred).
    virtual QString Align(int column) const = 0;
};

// The caption of the one group of a list that has no groups.
inline const QString kDefaultGroup = QStringLiteral("Default Group");

// conf: the configuration read, or none (no configuration section then).
// Tables are written in order; a table is written even when it has no rows.
QByteArray HtmlReportBytes(const TConfRec* conf, const std::vector<const TReportTable*>& tables);

// Writes the report whole or not at all (SaveWholeFiles); throws
// EKelvoException naming the path and the reason.
void SaveHtmlReport(const QString& path, const TConfRec* conf, const std::vector<const TReportTable*>& tables);

// <, >, &, " and ' as entities; a character code page 1251 cannot hold as a
// numeric character reference, so that nothing is lost on the way to bytes.
QString HtmlEscaped(const QString& text);
