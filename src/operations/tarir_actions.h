#pragma once
// A level gauge's calibration table for one tank, read from and written to
// the module through the controller. The table's state (686: 0 while a table
// is being written) and its row count (685) are module registers by tank;
// command 70 reads rows, command 69 writes up to three at a time. A write
// that stops half-way leaves the module in write mode: the same write again
// resumes at the row it reached.

#include "driver/action.h"
#include "model/tarir_data.h"
#include "protocol/records.h"

class TKelvoDriver;

// A table claimed larger than this is refused: no gauge has one, and the
// tool would size its table to it.
constexpr qint32 kMaxTarirRows = 100000;

class TActionModReadTarirData : public TAction {
public:
    TActionModReadTarirData(qint32 tank, const QString& caption, quint64 moduleId);
    // Every failure raises its text; the table is whole or the batch has
    // the reason.
    bool Execute() override;

    const qint32 Tank;
    const quint64 ModuleId;
    TTarirData Table;
};

class TActionModWriteTarirData : public TAction {
public:
    // nextRow: where to resume (0-based, in code order); 0 writes the whole
    // table.
    TActionModWriteTarirData(qint32 tank, const QString& caption, const TTarirData& table, int nextRow,
                             quint64 moduleId);
    // Raises the failure's text; NextRow then says how far the write got.
    bool Execute() override;

    const qint32 Tank;
    const quint64 ModuleId;
    TTarirData Table; // sorted by code once written
    int NextRow;
    // Where this write began: NextRow as given, or 0 when the module was not
    // in write mode with this table's size. Rows StartRow..NextRow-1 went out.
    int StartRow = 0;
};

// The rows of one command-70 answer, taken into table from row next on
// (0-based): arguments are position of the first code (1-based), the
// distance from one code to the next, ..., then code, value per row. Raises
// for a layout that does not fit the answer or a table it would overrun.
// Returns the number of rows taken. Plain code, for the fuzz target too.
int TakeTarirRows(const QList<TValue>& args, TTarirData& table, int next);
