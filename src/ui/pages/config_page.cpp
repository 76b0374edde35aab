/*
 * Builds the configuration page. The model edits the workbench's current configuration in place
 * and compares it with the reference copy. The grid stays disabled until a read succeeds. Reading
 * is started on the workbench and finishes in ConfigReadDone. Saving checks the record, writes it
 * in a batch, and on success makes the written record the new reference.
 */
#include "ui/pages/config_page.h"

#include "operations/conf_actions.h"
#include "ui/pages/conf_grid.h"
#include "ui/pages/conf_grid_model.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The grid is built from m_model, so m_model must stay declared before m_grid for the initializers
// to run in this order.
TConfigPage::TConfigPage(TWorkbench& bench)
    : m_bench(bench)
    , m_model(new TConfGridModel(bench.Conf(), bench.ConfReference(), this))
    , m_grid(new TConfGrid(m_model, this))
    , m_read(new QPushButton(QStringLiteral("Считать конфигурацию"), this))
    , m_save(new QPushButton(QStringLiteral("Сохранить конфигурацию"), this))
{
    setObjectName(QStringLiteral("tsConfig"));
    m_read->setObjectName(QStringLiteral("bbReadConf"));
    m_save->setObjectName(QStringLiteral("bbSaveConf"));
    // Nothing to edit before the first read.
    m_grid->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_read);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_read, &QPushButton::clicked, this, [this] { m_bench.ReadConfig(); });
    connect(m_save, &QPushButton::clicked, this, &TConfigPage::SaveConfig);
    connect(&bench, &TWorkbench::ConfigReadDone, this, &TConfigPage::ConfigReadDone);
    connect(&bench, &TWorkbench::LinkStateChanged, this, &TConfigPage::UpdateButtons);
    UpdateButtons();
}

void TConfigPage::UpdateButtons()
{
    const bool open = m_bench.LinkOpen();
    m_read->setEnabled(open);
    // Saving needs an open link and a configuration read first.
    m_save->setEnabled(open && m_bench.ConfigRead());
}

void TConfigPage::ConfigReadDone(bool ok)
{
    // Redraws even after a failed read, to show whatever the record holds now; the grid is not
    // enabled in that case.
    m_model->Refresh();
    if (!ok)
        return;
    // The tank menu follows the configuration just read, before the grid becomes usable.
    m_grid->RebuildTankMenu(m_bench.Conf().TankCount);
    m_grid->setEnabled(true);
    UpdateButtons();
    m_grid->SetEditHalf(TConfGrid::ehAddress);
    // Starts on the first hose's address; if no side has hoses, the index is invalid and no cell
    // is current.
    m_grid->setCurrentIndex(m_model->FirstHoseCell());
}

void TConfigPage::SaveConfig()
{
    QString message;
    // Validate fills the message with the reason the check failed.
    if (!Validate(m_bench.Conf(), message)) {
        ShowWarningBox(message);
        return;
    }
    auto batch = m_bench.NewBatch();
    auto* write = batch->Add<TActionWriteConf>(m_bench.Conf(), QStringLiteral("Сохранение конфигурации"));
    // The write action stays owned by the moved batch; its pointer is captured so its record can
    // be read when the batch ends. An empty error text means success.
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Сохранение конфигурации..."), [this, write](const QString& err) {
        if (!err.isEmpty()) {
            // After a failure the reference is left unchanged, so the yellow marks stay.
            m_model->Refresh();
            m_bench.Status().ShowWarning(kErrorPrefix + err);
            return;
        }
        m_bench.Status().ShowStatus(QStringLiteral("Конфигурация сохранена"));
        // What the device holds now is what the yellow marks compare with.
        m_bench.ConfReference() = write->Conf;
        m_model->Refresh();
    });
}
