/*
 * Draws a calibration table as a line of value against code, sorted by code, with the fault points
 * overlaid as a red scatter. The constructor builds the chart once, with both series attached to
 * the same two value axes. Show replaces the points of both series and refits the axes each time
 * it is called.
 */
#include "ui/service/tarir_chart.h"

#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Markers on every point help read a short table and only smear a long one.
constexpr qsizetype kMarkedPoints = 60;

// The axis over [low, high] with a little room either side, so that no
// point sits on the frame; a single value gets a unit either side.
void Span(QValueAxis* axis, double low, double high)
{
    // The room is 3% of the span, so 100..600 gets 15 on each side, giving 85..615 before nice
    // numbers are applied; a single value gets 1 on each side.
    const double room = high > low ? (high - low) * 0.03 : 1.0;
    // A table from code or volume 0 keeps its axis from 0, not below.
    axis->setRange(low >= 0 && low - room < 0 ? 0 : low - room, high + room);
    // Rounding the ticks may widen the range beyond the room computed above.
    axis->applyNiceNumbers();
}

} // namespace

TTarirChart::TTarirChart(QWidget* parent)
    : QChartView(new QChart, parent)
    , m_curve(new QLineSeries)
    , m_faults(new QScatterSeries)
    , m_codeAxis(new QValueAxis)
    , m_valueAxis(new QValueAxis)
{
    setObjectName(QStringLiteral("chTarir"));
    setAccessibleName(QStringLiteral("Кривая тарировки"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumWidth(320);

    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    m_curve->setName(QStringLiteral("Таблица"));
    m_faults->setName(QStringLiteral("Не монотонна"));
    m_faults->setColor(Qt::red);
    m_faults->setBorderColor(Qt::red);
    m_faults->setMarkerSize(8);
    chart->addSeries(m_curve);
    chart->addSeries(m_faults);
    m_codeAxis->setTitleText(QStringLiteral("Код"));
    m_codeAxis->setLabelFormat(QStringLiteral("%d"));
    m_codeAxis->setTickCount(5);
    m_valueAxis->setTitleText(QStringLiteral("Значение"));
    m_valueAxis->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_codeAxis, Qt::AlignBottom);
    chart->addAxis(m_valueAxis, Qt::AlignLeft);
    for (QXYSeries* s : {static_cast<QXYSeries*>(m_curve), static_cast<QXYSeries*>(m_faults)}) {
        s->attachAxis(m_codeAxis);
        s->attachAxis(m_valueAxis);
    }
    Show(TTarirData(), {});
}

void TTarirChart::Show(const TTarirData& table, const QList<TTarirFault>& faults)
{
    // Indices are sorted instead of the table, because the fault indices refer to table order.
    // stable_sort keeps points with equal codes in table order.
    std::vector<qsizetype> order(size_t(table.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&table](qsizetype a, qsizetype b) { return table[a].Code < table[b].Code; });
    QList<QPointF> points;
    points.reserve(table.size());
    double low = 0, high = 0;
    for (qsizetype i : order) {
        const double value = table[i].Value.ToDouble();
        // Both bounds start from the first point and then only widen.
        if (points.isEmpty() || value < low)
            low = value;
        if (points.isEmpty() || value > high)
            high = value;
        points.append(QPointF(table[i].Code, value));
    }
    QList<QPointF> red;
    red.reserve(faults.size());
    for (const TTarirFault& f : faults)
        if (f.Point >= 0 && f.Point < table.size())
            red.append(QPointF(table[f.Point].Code, table[f.Point].Value.ToDouble()));

    // A table of 60 points shows its markers; one of 61 points does not.
    m_curve->setPointsVisible(points.size() <= kMarkedPoints);
    m_curve->replace(points);
    m_faults->replace(red);
    if (points.isEmpty()) {
        // An empty table gets fixed 0..1000 axes.
        m_codeAxis->setRange(0, 1000);
        m_valueAxis->setRange(0, 1000);
    } else {
        // The points are in code order, so the first and last x values are the smallest and
        // largest codes.
        Span(m_codeAxis, points.first().x(), points.last().x());
        Span(m_valueAxis, low, high);
    }
    setToolTip(TarirFaultsText(faults));
}
