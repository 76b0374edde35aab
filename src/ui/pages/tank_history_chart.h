#pragma once
// "История измерений": the tank measurements read last as lines over time,
// the main float's level of each tank on the left axis and its total volume
// (the same colour, paler) on the right. Drawn from the measurement list
// and its store, which the page already holds; Show is called whenever they
// change. When a tank is chosen the other tanks' lines fade.

#include <QChartView>
#include <QMap>

class QCategoryAxis;
class QLineSeries;
class QValueAxis;
class TLevelList;
class TLocalDB;

class TTankHistoryChart : public QChartView {
    Q_OBJECT
public:
    explicit TTankHistoryChart(QWidget* parent = nullptr);

    void Show(const TLocalDB& store, const TLevelList& levels);
    // 0: no tank stands out.
    void Highlight(qint64 tank);

    // By tank number; x is the moment (PackMoment), y the value.
    const QMap<qint64, QLineSeries*>& LevelLines() const { return m_levels; }
    const QMap<qint64, QLineSeries*>& VolumeLines() const { return m_volumes; }
    qint64 Highlighted() const { return m_highlighted; }

private:
    void SpanTime(double from, double to);
    // The tank's two lines, as the choice of a tank says.
    void SetPens(qint64 tank);

    QCategoryAxis* m_timeAxis;
    QValueAxis* m_levelAxis;
    QValueAxis* m_volumeAxis;
    QMap<qint64, QLineSeries*> m_levels;
    QMap<qint64, QLineSeries*> m_volumes;
    qint64 m_highlighted = 0;
};
