#pragma once
// Whether a calibration table rises throughout: taken in code order (as the
// gauge gets it), every point's volume must be above the one before, at a
// level above the one before. A point that breaks this is a fault, and it is
// named by its place in the table as held (what the grid and the files show).

#include "model/tarir_data.h"

#include <QList>
#include <QString>

struct TTarirFault {
    qsizetype Point = 0;  // index into the table
    qsizetype Before = 0; // the point before it in code order
    bool SameLevel = false; // the same code as that point (else its volume does not rise)

    friend bool operator==(const TTarirFault&, const TTarirFault&) = default;
};

// In code order; none for an empty table, one point or a rising table.
QList<TTarirFault> TarirFaults(const TTarirData& table);

// "Таблица не монотонна: точки 3, 7" with the points numbered from 1 in
// table order; the first few only, then "…" and the count. Empty when there
// are none.
QString TarirFaultsText(const QList<TTarirFault>& faults);
