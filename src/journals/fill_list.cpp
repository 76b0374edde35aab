/*
 * Turns the store's fills into the fill journal's ten text columns and keeps them ordered through
 * an index of store positions. Reset rebuilds the index as 0..n-1 and then applies the current
 * sort. Sort records the column and direction, and ApplySort builds one key per row, orders the
 * positions with a stable sort and rewrites the index. Fill and Text read through that index, so
 * the store must not change between a Reset and the reads.
 */
#include "journals/fill_list.h"

#include "journals/journal_text.h"
#include "journals/local_db.h"
#include "model/conf_rec.h"

#include <algorithm>
#include <numeric>

namespace {

// What a row sorts by in one column: a number, or a text after every number.
struct TSortKey {
    bool IsText = false;
    qint64 Number = 0;
    QString Text;

    // A number key is less than any text key. In ascending order numbers come before texts, and in
    // descending order texts come first.
    bool operator<(const TSortKey& o) const
    {
        if (IsText != o.IsText)
            return !IsText;
        return IsText ? Text < o.Text : Number < o.Number;
    }
};

TSortKey NumberKey(qint64 n)
{
    return {false, n, {}};
}

TSortKey TextKey(const QString& text)
{
    return {true, 0, text};
}

// An integer column: a text that reads as a number sorts as that number.
TSortKey IntegerKey(const QString& text)
{
    bool ok = false;
    // Spaces around a number do not stop it from being read, so " 12" sorts as 12. A text such as
    // "12a" fails to read and sorts as text after all numbers.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? NumberKey(n) : TextKey(text);
}

} // namespace

QString FillFuelText(const TLocalDB& db, const TFillRec& fill)
{
    const TWalletRec* wallet = db.WalletOf(fill);
    // The wallet's code is cut to 8 bits, so a code of 511 becomes 255 and the fill's own fuel
    // type is shown instead.
    const int walletCode = wallet ? quint8(wallet->Code) : 255;
    return FuelShortName(walletCode != 255 ? walletCode : fill.Fuel);
}

QString FillVolumeText(const TFillRec& fill)
{
    QString text = AmountText(fill.Volume) + QStringLiteral(" л");
    // Any mass from -1 down means none, as the controller writes it.
    if (fill.Mass.Raw > -10000)
        text += QStringLiteral(" (%1 кг)").arg(AmountText(fill.Mass));
    return text;
}

QString TFillList::ColumnCaption(int column)
{
    static const char* const kCaptions[kColumnCount] = {
        "",      "Дата и время", "Отпущено", "Код топлива", "Карта", "Суммарный счетчик, л", "Сторона - рукав\r\n(адрес рукава)",
        "ID отпуска", "Номер емкости", "Карта идентификации"};
    // A column outside 0..9 gives an empty caption, and the first column's caption is empty as
    // well.
    return column >= 0 && column < kColumnCount ? QString::fromUtf8(kCaptions[column]) : QString();
}

void TFillList::Reset()
{
    // Every fill the store holds gets a row, in store order.
    m_rows.resize(size_t(m_db.FillCount()));
    std::iota(m_rows.begin(), m_rows.end(), 0);
    ApplySort();
}

const TFillRec& TFillList::Fill(int row) const
{
    // row is not checked here and must be below Count().
    return *m_db.Fill(m_rows[size_t(row)]);
}

QString TFillList::Text(int row, int column) const
{
    const TFillRec& f = Fill(row);
    switch (column) {
    // The row number is the display row plus one, so it reads 1, 2, 3... whatever the sort.
    case fcNumber: return QString::number(row + 1);
    case fcMoment: return MomentText(f.Moment);
    case fcVolume: return FillVolumeText(f);
    case fcFuel: return FillFuelText(m_db, f);
    case fcCard: return f.Card;
    case fcTotaliser: return AmountText(f.Totaliser);
    case fcSideHose: return QStringLiteral("%1-%2 (%3)").arg(f.Side).arg(f.Hose).arg(f.HoseAddr);
    case fcOrderId: return QString::number(f.OrderId);
    case fcTank: return QString::number(f.Tank);
    case fcCard2: return f.Card2;
    default: return QString();
    }
}

void TFillList::Sort(int column, bool ascending)
{
    // For an out-of-range column ApplySort does nothing, so the rows keep their present order
    // until the next Reset.
    m_sortColumn = column >= 0 && column < kColumnCount ? column : -1;
    m_ascending = ascending;
    ApplySort();
}

void TFillList::ApplySort()
{
    if (m_sortColumn < 0)
        return;
    std::vector<TSortKey> keys(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const TFillRec& f = *m_db.Fill(m_rows[row]);
        switch (m_sortColumn) {
        // The number column sorts by present position, so ascending keeps the order and descending
        // reverses it.
        case fcNumber: keys[row] = NumberKey(qint64(row)); break;
        case fcMoment: keys[row] = NumberKey(f.Moment.toMSecsSinceEpoch()); break;
        case fcVolume: keys[row] = NumberKey(f.Volume.Raw); break;
        case fcTotaliser: keys[row] = NumberKey(f.Totaliser.Raw); break;
        // The side-hose column compares the whole text "1-2 (3)", so "10-1" comes before "2-1".
        case fcSideHose: keys[row] = TextKey(Text(int(row), fcSideHose)); break;
        // Text reads through m_rows at the row's present index, and m_rows is left unchanged until
        // all the keys are built.
        default: keys[row] = IntegerKey(Text(int(row), m_sortColumn)); break;
        }
    }
    std::vector<qint32> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = m_ascending;
    // Equal keys keep their present order because the sort is stable. Descending order swaps the
    // arguments instead of negating the result, which keeps the comparison a strict weak order.
    std::stable_sort(order.begin(), order.end(), [&keys, ascending](qint32 a, qint32 b) {
        return ascending ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
    });
    // The new index is filled in a separate vector and then moved in, because positions are still
    // read from m_rows while it is filled.
    std::vector<qint32> rows(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        rows[i] = m_rows[size_t(order[i])];
    m_rows = std::move(rows);
}

QString TFillList::Align(int column) const
{
    // Only the volume and totaliser columns align right in the report; the other columns get an
    // empty value.
    return column == fcVolume || column == fcTotaliser ? QStringLiteral("right") : QString();
}
