#pragma once
// "Кривая тарировки": a calibration table as a curve, code (level) across
// and value (volume) up, one point per table point in code order; the points
// where the volume does not rise are drawn again in red. A plain view of the
// table its window holds: Show is called whenever that table changes.

#include "model/tarir_check.h"
#include "model/tarir_data.h"

#include <QChartView>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

class TTarirChart : public QChartView {
    Q_OBJECT
public:
    explicit TTarirChart(QWidget* parent = nullptr);

    void Show(const TTarirData& table, const QList<TTarirFault>& faults);

    QLineSeries* Curve() const { return m_curve; }
    QScatterSeries* FaultPoints() const { return m_faults; }

private:
    QLineSeries* m_curve;
    QScatterSeries* m_faults;
    QValueAxis* m_codeAxis;
    QValueAxis* m_valueAxis;
};
