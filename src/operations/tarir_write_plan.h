#pragma once
// What a calibration-table write starts from, and whether a table may be
// written at all. A write that stopped remembers how far it got, so that
// "Продолжить" sends only the rest; reading a table, importing one or
// choosing another module starts over.

#include "model/tarir_data.h"

#include <QString>

class TTarirResume {
public:
    // The row the next write of table starts at: where the last one
    // stopped, 0 when that is past the table's end.
    int From(const TTarirData& table) const;
    // The write stopped before nextRow (as the action reports it).
    void Stopped(int nextRow);
    void Reset();
    // "Продолжить" after a write that stopped, "Записать" otherwise.
    QString Caption() const;
    bool Resuming() const { return m_stopped; }

private:
    int m_next = 0;
    bool m_stopped = false;
};

// Why table must not be written, or empty: no points ("Нет данных для
// записи"), two points with one code, more points than a gauge's table
// holds. Checked before anything is sent.
QString TarirWriteProblem(const TTarirData& table);
