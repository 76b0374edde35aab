#include "ui/pages/config_page.h"

#include "operations/conf_actions.h"
#include "ui/pages/conf_grid.h"
#include "ui/pages/conf_grid_model.h"
#include "ui/main/main_window.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/status_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TConfigPage::TConfigPage(TForm1& main)
    : m_main(main)
    , m_model(new TConfGridModel(main.Conf(), main.ConfReference(), this))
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

    connect(m_read, &QPushButton::clicked, &main, &TForm1::ReadConfig);
    connect(m_save, &QPushButton::clicked, this, &TConfigPage::SaveConfig);
    connect(&main, &TForm1::ConfigReadDone, this, &TConfigPage::ConfigReadDone);
    connect(&main, &TForm1::LinkStateChanged, this, &TConfigPage::UpdateButtons);
    UpdateButtons();
}

void TConfigPage::UpdateButtons()
{
    const bool open = m_main.Driver() && m_main.LinkOpen();
    m_read->setEnabled(open);
    m_save->setEnabled(open && m_main.ConfigRead());
}

void TConfigPage::ConfigReadDone(bool ok)
{
    m_model->Refresh();
    if (!ok)
        return;
    m_grid->RebuildTankMenu(m_main.Conf().TankCount);
    m_grid->setEnabled(true);
    UpdateButtons();
    m_grid->SetEditHalf(TConfGrid::ehAddress);
    m_grid->setCurrentIndex(m_model->FirstHoseCell());
}

void TConfigPage::SaveConfig()
{
    QString message;
    if (!Validate(m_main.Conf(), message)) {
        ShowWarningBox(message);
        return;
    }
    auto batch = m_main.NewBatch();
    auto* write = batch->Add<TActionWriteConf>(m_main.Conf(), QStringLiteral("Сохранение конфигурации"));
    m_main.RunBatch(std::move(batch), QStringLiteral("Сохранение конфигурации..."), [this, write](const QString& err) {
        if (!err.isEmpty()) {
            m_model->Refresh();
            m_main.ShowWarning(kErrorPrefix + err);
            return;
        }
        m_main.ShowStatus(QStringLiteral("Конфигурация сохранена"));
        // What the device holds now is what the yellow marks compare with.
        m_main.ConfReference() = write->Conf;
        m_model->Refresh();
    });
}
