#include "ui/pages/tank_history_chart.h"

#include "journals/journal_text.h"
#include "journals/level_list.h"

#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace {

constexpr int kTimeTicks = 4;
// A history longer than this is labelled by dates alone.
constexpr double kDaysLabelled = 3 * 86400;

const QColor& TankColour(qint64 tank)
{
    static const QColor colours[] = {QColor(0x1F, 0x77, 0xB4), QColor(0xFF, 0x7F, 0x0E), QColor(0x2C, 0xA0, 0x2C),
                                     QColor(0x94, 0x67, 0xBD), QColor(0x8C, 0x56, 0x4B), QColor(0x17, 0xBE, 0xCF),
                                     QColor(0xBC, 0xBD, 0x22), QColor(0xE3, 0x77, 0xC2)};
    constexpr qint64 count = qint64(std::size(colours));
    return colours[size_t(((tank % count) + count) % count)];
}

void SpanValues(QValueAxis* axis, double low, double high, bool any)
{
    if (!any) {
        axis->setRange(0, 1);
        return;
    }
    const double room = high > low ? (high - low) * 0.05 : 1.0;
    axis->setRange(low - room, high + room);
    axis->applyNiceNumbers();
}

struct TTankPoints {
    std::vector<std::pair<qint64, qint64>> Level; // moment, value × 10000
    std::vector<std::pair<qint64, qint64>> Volume;
};

QList<QPointF> InTimeOrder(std::vector<std::pair<qint64, qint64>>& points, double& low, double& high, bool& any)
{
    // The store holds the journal newest first; equal moments keep its order.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QPointF> out;
    out.reserve(qsizetype(points.size()));
    for (const auto& [moment, raw] : points) {
        const double value = double(raw) / 10000.0;
        if (!any || value < low)
            low = value;
        if (!any || value > high)
            high = value;
        any = true;
        out.append(QPointF(double(moment), value));
    }
    return out;
}

} // namespace

TTankHistoryChart::TTankHistoryChart(QWidget* parent)
    : QChartView(new QChart, parent)
    , m_timeAxis(new QCategoryAxis)
    , m_levelAxis(new QValueAxis)
    , m_volumeAxis(new QValueAxis)
{
    setObjectName(QStringLiteral("chLevels"));
    setAccessibleName(QStringLiteral("История измерений"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(160);
    QChart* chart = this->chart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignRight);
    m_timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_levelAxis->setTitleText(QStringLiteral("Уровень, м"));
    m_levelAxis->setLabelFormat(QStringLiteral("%g"));
    m_volumeAxis->setTitleText(QStringLiteral("Общ. объем, м3"));
    m_volumeAxis->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_levelAxis, Qt::AlignLeft);
    chart->addAxis(m_volumeAxis, Qt::AlignRight);
    SpanTime(0, 0);
    SpanValues(m_levelAxis, 0, 0, false);
    SpanValues(m_volumeAxis, 0, 0, false);
}

void TTankHistoryChart::Show(const TLocalDB& store, const TLevelList& levels)
{
    std::map<qint64, TTankPoints> tanks;
    qint64 first = 0, last = 0;
    for (int row = 0; row < levels.Count(); ++row) {
        const TLevelPoint p = levels.Point(store, row);
        if (!p.HasTank || p.Moment <= 0)
            continue;
        TTankPoints& t = tanks[p.Tank];
        if (p.HasLevel)
            t.Level.emplace_back(p.Moment, p.Level);
        if (p.HasVolume)
            t.Volume.emplace_back(p.Moment, p.Volume);
        if (first == 0 || p.Moment < first)
            first = p.Moment;
        if (p.Moment > last)
            last = p.Moment;
    }

    QChart* chart = this->chart();
    // Series come and go with the tanks; a handful, so they are made anew.
    for (const auto* lines : {&m_levels, &m_volumes})
        for (QLineSeries* s : *lines) {
            chart->removeSeries(s);
            delete s;
        }
    m_levels.clear();
    m_volumes.clear();

    double levelLow = 0, levelHigh = 0, volumeLow = 0, volumeHigh = 0;
    bool anyLevel = false, anyVolume = false;
    for (auto& [tank, points] : tanks) {
        auto* level = new QLineSeries;
        level->setName(QStringLiteral("Емкость %1").arg(tank));
        level->replace(InTimeOrder(points.Level, levelLow, levelHigh, anyLevel));
        auto* volume = new QLineSeries;
        volume->setName(QStringLiteral("Объем %1").arg(tank));
        volume->replace(InTimeOrder(points.Volume, volumeLow, volumeHigh, anyVolume));
        chart->addSeries(level);
        chart->addSeries(volume);
        level->attachAxis(m_timeAxis);
        level->attachAxis(m_levelAxis);
        volume->attachAxis(m_timeAxis);
        volume->attachAxis(m_volumeAxis);
        // The legend names the tanks; the dash says which line is volume.
        for (QLegendMarker* marker : chart->legend()->markers(volume))
            marker->setVisible(false);
        m_levels.insert(tank, level);
        m_volumes.insert(tank, volume);
    }
    SpanTime(double(first), double(last));
    SpanValues(m_levelAxis, levelLow, levelHigh, anyLevel);
    SpanValues(m_volumeAxis, volumeLow, volumeHigh, anyVolume);
    SetPens();
}

void TTankHistoryChart::Highlight(qint64 tank)
{
    if (tank == m_highlighted)
        return;
    m_highlighted = tank;
    SetPens();
}

void TTankHistoryChart::SetPens()
{
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it) {
        const bool bold = it.key() == m_highlighted;
        QPen pen(TankColour(it.key()), bold ? 3.0 : 1.5);
        it.value()->setPen(pen);
        pen.setStyle(Qt::DashLine);
        m_volumes.value(it.key())->setPen(pen);
    }
}

void TTankHistoryChart::SpanTime(double from, double to)
{
    // A category axis labels the ticks with the controller's own clock
    // time, as the list shows it: a time axis would show it in this
    // workstation's zone.
    for (const QString& label : m_timeAxis->categoriesLabels())
        m_timeAxis->remove(label);
    if (to <= from) {
        from -= 60;
        to += 60;
    }
    m_timeAxis->setStartValue(from);
    m_timeAxis->setRange(from, to);
    const bool days = to - from >= kDaysLabelled;
    for (int i = 0; i <= kTimeTicks; ++i) {
        const double at = i == kTimeTicks ? to : from + (to - from) * i / kTimeTicks;
        // "dd.MM.yyyy hh:mm:ss" cut to what fits under a tick: the date of a
        // long history, day, month and minutes of a short one.
        const QString text = PackedMomentText(qint64(at));
        const QString label = days ? text.left(10) : text.left(5) + u' ' + text.mid(11, 5);
        if (!text.isEmpty() && !m_timeAxis->categoriesLabels().contains(label))
            m_timeAxis->append(label, at);
    }
}
