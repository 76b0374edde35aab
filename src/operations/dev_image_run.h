#pragma once
// Applying a configuration image to a controller: read its configuration,
// merge the image's into it, check and write it, then write the image's
// parameters by group. One run, shared by the image window, kelvo-cli and
// the tests; it drives the driver's batches from the main thread and never
// waits for a person.

#include "model/conf_rec.h"
#include "model/dev_image.h"
#include "protocol/records.h"

#include <QObject>
#include <QString>

class TAction;
class TActionList;
class TKelvoDriver;

class TDevImageRun : public QObject {
    Q_OBJECT
public:
    inline static const QString kReadingConf = QStringLiteral("Считывание конфигурации...");
    inline static const QString kWritingConf = QStringLiteral("Сохранение конфигурации...");
    inline static const QString kWritingParams = QStringLiteral("Запись параметров...");

    explicit TDevImageRun(TKelvoDriver& driver, QObject* parent = nullptr);

    // The driver's channel must be set up; every run ends in Finished, once,
    // and nothing is sent after it. Start while a run is going does nothing.
    void Start(const TDevImage& image);
    bool Running() const { return m_stage != TStage::Idle; }

    // After the run: the configuration written (or that would have been),
    // and the parameter records with the answer of each (ErrText) as far as
    // Answered goes.
    const TConfRec& Merged() const { return m_merged; }
    const TRegArray& Params() const { return m_params; }
    int Answered() const { return m_answered; }

signals:
    // The label of the step begun (kReadingConf, ...).
    void StepStarted(const QString& label);
    // ok only when the image was applied whole; otherwise the message says why.
    void Finished(bool ok, const QString& message);

private slots:
    void BatchEnded();

private:
    enum class TStage { Idle, ReadConf, WriteConf, WriteParams };

    void RunStep(TStage stage, const QString& label, std::unique_ptr<TAction> action);
    void TakeResults(TActionList* list);
    void ConfRead();
    void ConfWritten();
    void ParamsWritten();
    void End(bool ok, const QString& message);

    TKelvoDriver& m_driver;
    TStage m_stage = TStage::Idle;
    bool m_batchEnded = false;
    QString m_err;
    TDevImage m_image;
    TConfRec m_device;
    int m_protocols = 0;
    qint32 m_variant = 0;
    TConfRec m_merged;
    TRegArray m_params;
    int m_answered = 0;
};
