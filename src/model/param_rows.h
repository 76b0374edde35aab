#pragma once
// Catalogues are written as tables of rows, one shorthand form per row; this
// turns the rows into parameters. Shared by the main window's catalogue and
// the extension modules' ones.

#include "model/param.h"

#include <span>

// The shorthand a row is written in.
enum TParamForm : quint8 {
    fInteger,
    fInt64,
    fInt64RO,
    fIntegerRO,
    fReal,
    fRealRO,
    fDateTime,
    fList,
    fListRO,
    fText,
    fTextRO,
};

struct TParamRow {
    qint32 Reg;
    quint8 Group;
    TParamForm Form;
    const char* Name;
    const char* Items = "";
    double Default = kNoLimit;
    double Min = kNoLimit;
    double Max = kNoLimit;
    qint32 Decimals = 0;
    qint32 Dash = 0;
    const char* Hint = "";
    bool InHouse = false;
    quint8 Rules = 0;
};

std::unique_ptr<TParam> MakeParam(const TParamRow& row);
// Appends the rows in their order; rows marked in-house only when inHouse.
void AddParamRows(TParamList& list, std::span<const TParamRow> rows, bool inHouse);
