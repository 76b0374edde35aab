#pragma once
// The fuel types window's working copy, without a grid: the list as rows of
// cell texts, the price format's two digits and their effect on the shown
// decimals, and the row operations. Rows count from 0 (the grid's header is
// the view's own).

#include "model/decimal_text.h"
#include "model/fuels_info.h"

#include <QString>
#include <QStringView>

enum TFuelColumn : int { fcNumber, fcCode, fcName, fcPrice, fcColumns };

class TFuelTable {
public:
    // Prices are typed and edited with this separator; they are shown with ",".
    explicit TFuelTable(QChar decimalPoint = WorkstationDecimalPoint()) : m_point(decimalPoint) {}

    const TFuelsInfo& Fuels() const { return m_fuels; }
    int Count() const { return m_fuels.Count(); }
    // A list read from the controller replaces the working copy.
    void Load(const TFuelsInfo& fuels);
    // Whether a list was ever read: before that the working copy is no
    // controller's table, and writing it would wipe the controller's.
    bool Loaded() const { return m_loaded; }

    // Tens and units of the price format, "00".."99".
    QString FormatDigits() const;
    // The format field's two characters, a blank counting as 0; anything
    // else gives 0. Only the two digits change: higher ones are the
    // controller's and pass through.
    void SetFormatDigits(QStringView digits);
    // The units digit: how many decimals prices are shown with.
    int PriceDecimals() const;

    // What a cell shows: empty beyond the list.
    QString Text(int row, int column) const;
    // What the cell editor starts with: the price with the typing separator
    // and no trailing zeros.
    QString EditText(int row, int column) const;
    // Empty when the text was taken; otherwise why not, and the cell keeps
    // its value. A name is always taken; rows beyond the list take nothing.
    QString SetText(int row, int column, QStringView text);

    // An empty fuel at the end; returns its row.
    int Add();
    // A row beyond the list does nothing.
    void Delete(int row);
    // Exchange with the neighbour; return the row the fuel moved to (the
    // same row when there is no neighbour that way).
    int MoveUp(int row);
    int MoveDown(int row);

private:
    bool InList(int row) const { return row >= 0 && row < Count(); }

    TFuelsInfo m_fuels;
    QChar m_point;
    bool m_loaded = false;
};

// The price with the given decimals (rounded half away from zero, or padded
// with zeros), a comma and no thousands separator: 45.5 with 2 is "45,50".
QString ShownPrice(TCurrency price, int decimals);
