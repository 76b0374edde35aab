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

// The colour mixed with white: 1 of colour to `parts` - 1 of white.
QColor Pale(const QColor& colour, int parts)
{
    const auto mix = [parts](int c) { return (c + 255 * (parts - 1)) / parts; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Antialiased lines of many points take the painter four times as long, and
// so many points are too dense for it to show.
constexpr qsizetype kSmoothPoints = 3000;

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

    // Every change to a line that has points lays all of it out again, and
    // a line added or removed lays out the whole chart: the lines of the
    // tanks drawn before are kept and emptied, the axes set while they are
    // empty, and each line gets its points last, so that each is laid out
    // once.
    QChart* chart = this->chart();
    for (const auto* lines : {&m_levels, &m_volumes})
        for (QLineSeries* s : *lines)
            s->clear();
    for (const qint64 tank : m_levels.keys()) {
        if (tanks.count(tank))
            continue;
        for (auto* lines : {&m_levels, &m_volumes}) {
            QLineSeries* s = lines->take(tank);
            chart->removeSeries(s);
            delete s;
        }
    }
    for (const auto& entry : tanks) {
        const qint64 tank = entry.first;
        if (m_levels.contains(tank))
            continue;
        auto* level = new QLineSeries;
        level->setName(QStringLiteral("Емкость %1").arg(tank));
        auto* volume = new QLineSeries;
        volume->setName(QStringLiteral("Объем %1").arg(tank));
        m_levels.insert(tank, level);
        m_volumes.insert(tank, volume);
        SetPens(tank);
        chart->addSeries(level);
        chart->addSeries(volume);
        level->attachAxis(m_timeAxis);
        level->attachAxis(m_levelAxis);
        volume->attachAxis(m_timeAxis);
        volume->attachAxis(m_volumeAxis);
        // The legend names the tanks; the paler line of a colour is its volume.
        for (QLegendMarker* marker : chart->legend()->markers(volume))
            marker->setVisible(false);
    }

    double levelLow = 0, levelHigh = 0, volumeLow = 0, volumeHigh = 0;
    bool anyLevel = false, anyVolume = false;
    std::vector<std::pair<QList<QPointF>, QList<QPointF>>> lines;
    for (auto& entry : tanks)
        lines.emplace_back(InTimeOrder(entry.second.Level, levelLow, levelHigh, anyLevel),
                           InTimeOrder(entry.second.Volume, volumeLow, volumeHigh, anyVolume));
    SpanTime(double(first), double(last));
    SpanValues(m_levelAxis, levelLow, levelHigh, anyLevel);
    SpanValues(m_volumeAxis, volumeLow, volumeHigh, anyVolume);
    qsizetype points = 0;
    for (const auto& line : lines)
        points += line.first.size() + line.second.size();
    setRenderHint(QPainter::Antialiasing, points <= kSmoothPoints);
    size_t i = 0;
    for (const auto& entry : tanks) {
        m_levels.value(entry.first)->replace(lines[i].first);
        m_volumes.value(entry.first)->replace(lines[i].second);
        ++i;
    }
}

void TTankHistoryChart::Highlight(qint64 tank)
{
    if (tank == m_highlighted)
        return;
    m_highlighted = tank;
    for (const qint64 each : m_levels.keys())
        SetPens(each);
}

void TTankHistoryChart::SetPens(qint64 tank)
{
    QLineSeries* level = m_levels.value(tank);
    QLineSeries* volume = m_volumes.value(tank);
    if (!level || !volume)
        return;
    // Opaque lines one pixel wide: the chosen tank's stand out by the others
    // going pale, as its volume is paler than its level. Thousands of points
    // in a wider, dashed or translucent line take the painter several times
    // as long.
    const QColor colour = TankColour(tank);
    const bool faded = m_highlighted != 0 && tank != m_highlighted;
    level->setPen(QPen(faded ? Pale(colour, 3) : colour, 1.0));
    volume->setPen(QPen(Pale(colour, faded ? 4 : 2), 1.0));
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
