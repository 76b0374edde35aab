#include "operations/dev_image_run.h"

#include "driver/kelvo_driver.h"
#include "model/image_merge.h"
#include "operations/conf_actions.h"
#include "operations/image_regs.h"
#include "operations/register_actions.h"
#include "protocol/error_meaning.h"
#include "protocol/exceptions.h"

#include <QPointer>

namespace {

const QString kReadConfCaption = QStringLiteral("Считывание конфигурации");
const QString kWriteConfCaption = QStringLiteral("Сохранение конфигурации");
const QString kWriteParamsCaption = QStringLiteral("Запись параметров");
constexpr qint32 kCmdWriteReg = 2;

// The lines of the batch's text that say more than "not supported".
QString BeyondUnsupported(const QString& errText)
{
    QStringList kept;
    for (const QString& line : errText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!MentionsUnsupported(line))
            kept << line;
    return kept.join(QStringLiteral("\r\n"));
}

} // namespace

TDevImageRun::TDevImageRun(TKelvoDriver& driver, QObject* parent) : QObject(parent), m_driver(driver)
{
    connect(&m_driver, &TKelvoDriver::BatchFinished, this, &TDevImageRun::BatchEnded);
}

void TDevImageRun::Start(const TDevImage& image)
{
    if (Running())
        return;
    m_image = image;
    m_device = TConfRec();
    m_merged = TConfRec();
    m_params.clear();
    m_answered = 0;
    RunStep(TStage::ReadConf, kReadingConf, std::make_unique<TActionReadConf>(TConfRec(), kReadConfCaption));
}

void TDevImageRun::RunStep(TStage stage, const QString& label, std::unique_ptr<TAction> action)
{
    m_stage = stage;
    m_batchEnded = false;
    m_err.clear();
    emit StepStarted(label);
    auto list = std::make_unique<TActionList>(&m_driver, action->Caption);
    list->Add(std::move(action));
    // The batch may end after this run is gone (a window closed half-way).
    QPointer<TDevImageRun> self(this);
    list->OnActionEnd = [self](TActionList* l, const QString& err) {
        if (!self)
            return;
        self->m_err = err;
        self->TakeResults(l);
        self->m_batchEnded = true;
    };
    try {
        m_driver.Run(std::move(list));
    } catch (const EKelvoException& e) {
        End(false, e.Message());
    }
}

// In the end event, while the batch's action is still alive.
void TDevImageRun::TakeResults(TActionList* list)
{
    TAction* action = list->Count() > 0 ? list->At(0) : nullptr;
    if (auto* read = dynamic_cast<TActionReadConf*>(action)) {
        m_device = read->Conf;
        m_protocols = int(read->ProtocolNames.size());
        m_variant = read->ProjectVariant;
    } else if (auto* write = dynamic_cast<TActionWriteRegs*>(action)) {
        m_params = write->Regs;
        m_answered = write->Progress.Answered;
    }
}

// The next step goes to the driver only once it is idle again, which it is
// when it says the batch has finished.
void TDevImageRun::BatchEnded()
{
    if (!m_batchEnded || m_driver.IsBusy())
        return;
    m_batchEnded = false;
    switch (m_stage) {
    case TStage::ReadConf: ConfRead(); break;
    case TStage::WriteConf: ConfWritten(); break;
    case TStage::WriteParams: ParamsWritten(); break;
    case TStage::Idle: break;
    }
}

void TDevImageRun::ConfRead()
{
    if (!m_err.isEmpty())
        return End(false, m_err);
    const qint32 start = ImageSideStart(m_image.Types, m_variant);
    QString message = MergeImageConf(m_image.Config, m_device, start, m_merged);
    if (!message.isEmpty())
        return End(false, message);
    // A configuration that fails the check ends the run like any other
    // failure: an unattended run must not stop at a box.
    if (!Validate(m_merged, message))
        return End(false, message);
    RunStep(TStage::WriteConf, kWritingConf, std::make_unique<TActionWriteConf>(m_merged, kWriteConfCaption));
}

void TDevImageRun::ConfWritten()
{
    if (!m_err.isEmpty())
        return End(false, m_err);
    m_params = ImageRegs(m_image.Groups, ImageIndexes(m_merged, m_protocols));
    RunStep(TStage::WriteParams, kWritingParams,
            std::make_unique<TActionWriteRegs>(m_params, true, kWriteParamsCaption));
}

void TDevImageRun::ParamsWritten()
{
    // Decided by the registers' own codes: the batch's text carries only the
    // first code of each answer, and clearing a "not supported" there may
    // have taken a real refusal with it.
    QString failed;
    for (int k = 0; k < m_answered && k < m_params.size(); ++k) {
        const TRegRec& r = m_params[k];
        if (r.ErrText.isEmpty() || IsUnsupportedCode(r.ErrText))
            continue;
        failed += QStringLiteral("%1 - %2\r\n").arg(r.Addr[0]).arg(m_driver.ErrorText(kCmdWriteReg, r.ErrText));
    }
    if (!failed.isEmpty())
        return End(false, QStringLiteral("На шаге \"%1\" произошла ошибка:\r\n").arg(kWriteParamsCaption) + failed);
    // A failure without a register's code (a lost link, say) is a failure all the same.
    const QString rest = BeyondUnsupported(m_err);
    if (!rest.isEmpty())
        return End(false, rest);
    End(true, QString());
}

void TDevImageRun::End(bool ok, const QString& message)
{
    m_stage = TStage::Idle;
    emit Finished(ok, message.trimmed());
}
