// The workbench's frame: the driver and its link, the batch runner every
// window uses, and reading the ID and the configuration.

#include "workbench/workbench.h"

#include "driver/kelvo_driver.h"
#include "model/known_registers.h"
#include "model/param_catalogue.h"
#include "operations/conf_actions.h"
#include "operations/register_actions.h"
#include "protocol/exceptions.h"
#include "workbench/journal_book.h"
#include "workbench/link_control.h"
#include "workbench/program_files.h"
#include "workbench/program_settings.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"

#include <QSettings>
#include <QTimer>

// The link is built on the driver, so m_driver must be declared before m_link; the link, the
// journals and the timer are Qt children of the workbench.
TWorkbench::TWorkbench(TStatusReport& status, QObject* parent)
    : QObject(parent), m_status(status),
      m_driver(std::make_unique<TKelvoDriver>(TKelvoDriver::ckNone, ProgramFilePath(QStringLiteral("Errors.ini")))),
      m_link(new TLinkControl(*m_driver, &ProgramSettings, this)), m_journals(new TJournalBook(*this, this)),
      m_keepAlive(new QTimer(this))
{
    BuildMainCatalogue(m_catalogue);
    Clear(m_conf);
    Clear(m_confRef);
    // One empty entry keeps the list non-empty before any configuration has been read.
    m_protocolNames << QString();
    m_keepAlive->setInterval(kKeepAliveMs);
    connect(m_keepAlive, &QTimer::timeout, this, &TWorkbench::KeepAlive);
    // Every batch end tries the calls queued by WhenIdle; RunIdleCalls returns at once while the
    // driver is still busy.
    connect(m_driver.get(), &TKelvoDriver::BatchFinished, this, &TWorkbench::RunIdleCalls);

    connect(m_link, &TLinkControl::LinkChanged, this, [this] {
        // On TCP the controllers come and go by themselves: the panel follows.
        if (IsTcpLink())
            ShowLinkPanel();
        emit LinkStateChanged(LinkOpen());
    });
    connect(m_link, &TLinkControl::ClientsChanged, this, [this] {
        // The current controller may just have said who it is.
        ShowLinkPanel();
    });
    connect(m_link, &TLinkControl::DeviceChosen, this, [this](quint32 id) {
        // A chosen ID of 0 leaves the saved ID as it was.
        if (id != 0)
            m_savedId = QString::number(id);
    });

    // A malformed master key in the settings leaves the built-in one in force.
    const QString keyError = m_driver->LoadMasterKey(*ProgramSettings());
    if (!keyError.isEmpty())
        m_status.ShowWarning(keyError, false);
}

TWorkbench::~TWorkbench()
{
    // Set first: a batch that ends during teardown then skips its handler, and WhenIdle and
    // RunIdleCalls do nothing.
    m_closing = true;
    // Queued idle calls capture this and are dropped without running.
    m_whenIdle.clear();
    m_link->Save();
    // The driver stops while m_closing is set and the link still exists; the Qt children are
    // deleted only later, by QObject's destructor.
    m_driver.reset();
}

bool TWorkbench::LinkOpen() const
{
    return m_link->IsOpen();
}

bool TWorkbench::IsTcpLink() const
{
    return m_link->LinkType() == TLinkControl::ltTcp;
}

std::unique_ptr<TActionList> TWorkbench::NewBatch(const QString& caption) const
{
    return std::make_unique<TActionList>(m_driver.get(), caption);
}

bool TWorkbench::Start(std::unique_ptr<TActionList> batch, TBatchEnd onEnd, bool withProgress)
{
    batch->OnActionEnd = [this, onEnd = std::move(onEnd), withProgress](TActionList*, const QString& errText) {
        // A batch that ends while the driver is being stopped has nobody to tell.
        if (m_closing)
            return;
        try {
            if (onEnd)
                onEnd(errText);
        } catch (const std::exception& e) {
            // Shown once the handler has returned, so that the driver is not kept waiting.
            QTimer::singleShot(0, this, [this, message = QString::fromUtf8(e.what())] { m_status.ShowWarningBox(message); });
        }
        emit BatchEnded();
        // The box closes last, so a modal ShowProgress returns only after onEnd has run and
        // BatchEnded was emitted.
        if (withProgress)
            m_status.HideProgress();
    };
    try {
        m_driver->Run(std::move(batch));
    } catch (const EKelvoException& e) {
        m_status.ShowWarning(e.Message());
        return false;
    }
    return true;
}

bool TWorkbench::RunBatch(std::unique_ptr<TActionList> batch, TBatchEnd onEnd)
{
    return Start(std::move(batch), std::move(onEnd), false);
}

bool TWorkbench::RunBatchWithProgress(std::unique_ptr<TActionList> batch, const QString& progress, TBatchEnd onEnd)
{
    // The box is shown only once the driver has taken the batch; a refused batch shows none.
    if (!Start(std::move(batch), std::move(onEnd), true))
        return false;
    m_status.ShowProgress(progress);
    return true;
}

void TWorkbench::WhenIdle(std::function<void()> then)
{
    if (m_closing)
        return;
    if (!m_driver->IsBusy()) {
        then();
        return;
    }
    // The driver tells the end of every batch after letting it go.
    m_whenIdle.push_back(std::move(then));
}

bool TWorkbench::Idle() const
{
    return !m_driver->IsBusy() && m_whenIdle.empty();
}

void TWorkbench::RunIdleCalls()
{
    if (m_driver->IsBusy() || m_closing)
        return;
    // The queue is swapped out before the calls run, so a call that starts a batch and queues more
    // lands in the fresh queue instead of the loop being walked.
    auto calls = std::exchange(m_whenIdle, {});
    for (const auto& call : calls)
        call();
}

bool TWorkbench::RefusedWhileBusy()
{
    if (!m_driver->IsBusy())
        return false;
    m_status.ShowWarning(EDriverBusy().Message());
    return true;
}

void TWorkbench::SetIdText(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // Empty or non-numeric text gives destination 0; the driver is updated even when the text is
    // unchanged, but IdTextChanged fires only on a real change.
    m_driver->SetDeviceId(quint32(ok ? id : 0));
    if (text == m_idText)
        return;
    m_idText = text;
    emit IdTextChanged(text);
}

void TWorkbench::ReadDeviceId(TDone done)
{
    if (!LinkOpen() || RefusedWhileBusy())
        return;
    // Asked by broadcast, which every controller answers; the destination
    // comes back whatever the answer.
    const quint32 remembered = m_driver->DeviceId();
    m_driver->SetDeviceId(0);
    auto batch = NewBatch();
    // The end handler reads the value through this pointer, so it relies on the batch keeping the
    // action until then.
    auto* read = batch->Add<TActionReadReg>(GroupRegAddress(kRegDeviceId, pgDevice, 1), QStringLiteral("Считывание ID-номера"),
                                            amBroadcastAnswer, vtInt64);
    const bool started = RunBatchWithProgress(std::move(batch), QStringLiteral("Считывание ID-номера..."),
                                              [this, read, remembered, done](const QString& err) {
        // The old destination comes back first; SetIdText below then replaces it with the ID just
        // read.
        m_driver->SetDeviceId(remembered);
        if (!err.isEmpty()) {
            m_status.ShowError(kErrorPrefix + err);
        } else {
            // A reply of 4021, for example, becomes both the field's text and the driver's
            // destination.
            SetIdText(QString::number(read->Reg.Value.FirstAsInt64()));
            m_status.ShowStatus(QStringLiteral("ID-номер считан"));
        }
        if (done)
            done(err.isEmpty() && m_driver->DeviceId() != 0);
    });
    if (!started)
        m_driver->SetDeviceId(remembered);
}

void TWorkbench::WithDeviceId(std::function<void()> then)
{
    if (m_driver->DeviceId() != 0) {
        then();
        return;
    }
    ReadDeviceId([this, then = std::move(then)](bool ok) {
        // done runs inside the batch's end handler, where the driver may still count as busy;
        // WhenIdle waits until it lets the batch go.
        if (ok)
            WhenIdle(then);
    });
}

void TWorkbench::ReadConfig(TDone done)
{
    // Without an ID the configuration could be any device's: the ID first.
    WithDeviceId([this, done] { StartConfigRead(done); });
}

void TWorkbench::StartConfigRead(TDone done)
{
    auto batch = NewBatch();
    auto* read = batch->Add<TActionReadConf>(m_conf, QStringLiteral("Считывание конфигурации"));
    RunBatchWithProgress(std::move(batch), QStringLiteral("Считывание конфигурации..."), [this, read, done](const QString& err) {
        if (!err.isEmpty()) {
            // A failed read keeps the previous configuration and m_configRead as they were.
            m_status.ShowWarning(kErrorPrefix + err);
            emit ConfigReadDone(false);
        } else {
            m_conf = read->Conf;
            // The destination is stamped into the copy so that EnsureConfigRead can tell whose
            // configuration it is.
            m_conf.DeviceId = qint32(m_driver->DeviceId());
            // Reference and working copy become equal, so nothing counts as changed right after a
            // read.
            m_confRef = m_conf;
            m_protocolNames = read->ProtocolNames;
            m_configRead = true;
            m_status.ShowStatus(QStringLiteral("Конфигурация считана"));
            emit ConfigReadDone(true);
        }
        if (done)
            done(err.isEmpty());
    });
}

void TWorkbench::EnsureConfigRead(std::function<void()> then)
{
    // A configuration read at destination 7 while the destination is now 9 counts as not read.
    if (m_configRead && m_conf.DeviceId == qint32(m_driver->DeviceId())) {
        then();
        return;
    }
    const QString question = !m_configRead
        ? QStringLiteral("Конфигурация устройства не считана. Считать ее сейчас?")
        : QStringLiteral("Конфигурация для ID-номера \"%1\" не считана. Считать ее сейчас?").arg(m_driver->DeviceId());
    if (!m_status.Confirm(question))
        return;
    ReadConfig([this, then = std::move(then)](bool ok) {
        if (ok)
            WhenIdle(then);
    });
}

void TWorkbench::ReportLinkState()
{
    if (LinkOpen())
        m_status.ShowStatus(QStringLiteral("Канал связи установлен"));
    else
        m_status.ShowWarning(QStringLiteral("Канал связи не установлен"), false);
    ShowLinkPanel();
}

void TWorkbench::ShowLinkPanel()
{
    // LinkStateChanged follows even when the open state did not change, for example when another
    // TCP controller is chosen.
    m_status.ShowLinkState(m_link->LinkName(), LinkOpen());
    emit LinkStateChanged(LinkOpen());
}
