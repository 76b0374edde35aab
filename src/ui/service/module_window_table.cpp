// The "Таблица тарировки" tab: a gauge's calibration table read, written
// (and resumed where a write stopped), imported and exported.

#include "ui/service/module_window.h"

#include "model/tarir_check.h"
#include "model/tarir_files.h"
#include "operations/tarir_actions.h"
#include "protocol/exceptions.h"
#include "ui/service/tarir_chart.h"
#include "ui/service/tarir_grid_model.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// SaveTableFile compares the selected filter against these exact strings to choose the format, so
// the dialog must be given these same texts.
const QString kXmlFilter = QStringLiteral("XML-файлы (*.xml)");
const QString kCsvFilter = QStringLiteral("CSV-файлы (*.csv)");

// The sensor chooser of an XML file: the input box, the first number preset.
std::optional<QString> AskSensor(const QString& variants, qint32 first)
{
    // The box opens with the first sensor number filled in. The text comes back as the engineer
    // typed it, or nullopt when the box is cancelled.
    QString text = QString::number(first);
    if (!InputBox(QStringLiteral("Выберите номер сенсора"), QStringLiteral("Варианты: ") + variants, text))
        return std::nullopt;
    return text;
}

} // namespace

QWidget* TfModExt::BuildCaliberTab()
{
    tsCaliber = new QWidget(this);
    tsCaliber->setObjectName(QStringLiteral("tsCaliber"));

    // The model holds a reference to m_table, not a copy. It shows whatever m_table holds after
    // Refresh, which is why TableChanged must follow every replacement of the table.
    m_gridModel = new TTarirGridModel(m_table, this);
    vstView = new QTableView(tsCaliber);
    vstView->setObjectName(QStringLiteral("vstView"));
    vstView->setAccessibleName(QStringLiteral("Таблица тарировки"));
    vstView->setModel(m_gridModel);
    vstView->verticalHeader()->hide();
    // The grid is read-only; the table changes only through a read or an import.
    vstView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = vstView->horizontalHeader();
    // Even-numbered columns get a fixed 50 px width, and odd-numbered ones share the remaining
    // width between them.
    for (int column = 0; column < m_gridModel->columnCount(); ++column) {
        if (column % 2 == 0) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, 50);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        }
    }

    auto* label = new QLabel(QStringLiteral("№ уровнемера"), tsCaliber);
    seNum2 = new QSpinBox(tsCaliber);
    seNum2->setObjectName(QStringLiteral("seNum2"));
    // The gauge number, 1 to 12, is passed to both the read action and the write action.
    seNum2->setRange(1, 12);
    seNum2->setAccessibleName(label->text());
    label->setBuddy(seNum2);
    // Helper that makes the flat icon buttons; each button's tooltip also serves as its accessible
    // name.
    const auto flat = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(tsCaliber);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    sbOpen = flat("sbOpen", QStringLiteral("Импорт из файла"), QStyle::SP_DialogOpenButton);
    sbSave = flat("sbSave", QStringLiteral("Экспорт в файл"), QStyle::SP_DialogSaveButton);
    connect(sbOpen, &QToolButton::clicked, this, [this] { Guarded([this] { OpenTableFile(); }); });
    connect(sbSave, &QToolButton::clicked, this, [this] { Guarded([this] { SaveTableFile(); }); });
    bRCaliber = new QPushButton(QStringLiteral("Считать"), tsCaliber);
    bRCaliber->setObjectName(QStringLiteral("bRCaliber"));
    bRCaliber->setToolTip(QStringLiteral("Считать данные из устройства"));
    bRCaliber->setAccessibleName(QStringLiteral("Считать таблицу"));
    bWCaliber = new QPushButton(QStringLiteral("Записать"), tsCaliber);
    bWCaliber->setObjectName(QStringLiteral("bWCaliber"));
    bWCaliber->setToolTip(QStringLiteral("Записать данные в устройство"));
    bWCaliber->setAccessibleName(QStringLiteral("Записать таблицу"));
    connect(bRCaliber, &QPushButton::clicked, this, [this] { Guarded([this] { ReadTable(); }); });
    connect(bWCaliber, &QPushButton::clicked, this, [this] { Guarded([this] { WriteTable(); }); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(seNum2);
    bottom->addWidget(sbOpen);
    bottom->addWidget(sbSave);
    bottom->addStretch();
    bottom->addWidget(bRCaliber);
    bottom->addWidget(bWCaliber);
    // The curve beside the table: a falling point is seen before it is read.
    chTarir = new TTarirChart(tsCaliber);
    auto* split = new QSplitter(Qt::Horizontal, tsCaliber);
    split->setObjectName(QStringLiteral("spTarir"));
    split->setChildrenCollapsible(false);
    split->addWidget(vstView);
    split->addWidget(chTarir);
    // Extra width is shared 3:2 between the table and the chart, starting from sizes of 520 and
    // 350 px.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({520, 350});
    auto* layout = new QVBoxLayout(tsCaliber);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    // Runs once at build time, so the grid, the chart and the write button match the table from
    // the start; the write button is disabled while the table is empty.
    TableChanged();
    return tsCaliber;
}

// The single place where a change of m_table is passed on: the grid is reset, the faults are
// recomputed, the chart is redrawn, and writing is allowed only for a non-empty table.
void TfModExt::TableChanged()
{
    m_gridModel->Refresh();
    // Stored in m_faults so that ReadTable and ImportTable can report the faults after this call.
    m_faults = TarirFaults(m_table);
    chTarir->Show(m_table, m_faults);
    bWCaliber->setEnabled(!m_table.isEmpty());
}

// Clears the resume point and gives the write button back the caption m_resume reports for that
// state.
void TfModExt::ResetResume()
{
    m_resume.Reset();
    bWCaliber->setText(m_resume.Caption());
}

void TfModExt::ReadTable()
{
    const quint64 id = ModuleId();
    auto batch = m_bench.NewBatch();
    auto* read = batch->Add<TActionModReadTarirData>(seNum2->value(), QString(), id);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Чтение таблицы тарировки..."), [this, read](const QString& err) {
        // Every read, failed or not, drops the resume point, because that point belongs to the
        // table being written, which this read replaces.
        ResetResume();
        if (!err.isEmpty()) {
            // On error the table is emptied rather than left showing the previous contents.
            m_table.clear();
            ShowStatus(kErrorPrefix + err.trimmed(), true);
        } else {
            m_table = read->Table;
            if (m_table.isEmpty())
                ShowStatus(QStringLiteral("Таблица тарировки пуста"), true);
            else
                ShowStatus(QStringLiteral("Таблица тарировки считана"));
        }
        TableChanged();
        // Checked only after TableChanged has recomputed m_faults for the new table.
        if (!m_faults.isEmpty())
            ShowStatus(TarirFaultsText(m_faults), true);
    });
}

void TfModExt::WriteTable()
{
    // The table is checked before any batch is built. A problem aborts with EKelvoException, and
    // the device is not touched.
    const QString problem = TarirWriteProblem(m_table);
    if (!problem.isEmpty())
        throw EKelvoException(problem);
    const quint64 id = ModuleId();
    auto batch = m_bench.NewBatch();
    // m_resume.From(m_table) gives the row to start from. After an interrupted write this lets the
    // next press continue where it stopped instead of starting over.
    auto* write = batch->Add<TActionModWriteTarirData>(seNum2->value(), QString(), m_table, m_resume.From(m_table), id);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Запись таблицы тарировки..."), [this, write](const QString& err) {
        if (!err.isEmpty()) {
            // On failure the row the action reached is remembered and the caption updated, so the
            // next press resumes from it; the table itself is kept.
            m_resume.Stopped(write->NextRow);
            bWCaliber->setText(m_resume.Caption());
            ShowStatus(kErrorPrefix + err.trimmed(), true);
        } else {
            ResetResume();
            ShowStatus(QStringLiteral("Таблица тарировки записана"));
        }
    });
}

void TfModExt::ImportTable(const QString& path)
{
    // Reset first, even if the import then fails: a resume point for the old table must not apply
    // to a different one.
    ResetResume();
    try {
        switch (TarirFormatOf(path)) {
        case TTarirFormat::Csv:
            m_table = ReadTarirCsv(path);
            break;
        case TTarirFormat::Xml: {
            auto table = ReadTarirXml(path, AskSensor);
            // nullopt means the sensor box was cancelled; the old table and the status bar stay as
            // they were.
            if (!table)
                return; // the engineer chose no sensor: nothing changes
            m_table = *table;
            break;
        }
        case TTarirFormat::Unknown:
            throw EKelvoException(QStringLiteral("Неизвестный тип файла"));
        }
    } catch (...) {
        m_table.clear();
        TableChanged();
        throw;
    }
    TableChanged();
    // What the status said of the table before is stale now.
    ShowStatus(TarirFaultsText(m_faults), true);
}

void TfModExt::OpenTableFile()
{
    const QString all = QStringLiteral("Все поддерживаемые (*.xml *.csv)");
    QString chosen = all;
    // chosen preselects the "all supported" filter. The filter picked is not used afterwards,
    // because TarirFormatOf decides the format from the path.
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringList{kXmlFilter, kCsvFilter, all, QStringLiteral("Все файлы (*)")}.join(QStringLiteral(";;")),
                                                      &chosen);
    if (!path.isEmpty())
        ImportTable(path);
}

void TfModExt::ExportTable(const QString& path, bool xml)
{
    // Checked here as well, since ExportTable can be called without going through SaveTableFile.
    if (m_table.isEmpty())
        throw EKelvoException(QStringLiteral("Нет данных для экспорта"));
    if (xml)
        WriteTarirXml(m_table, path);
    else
        WriteTarirCsv(m_table, path);
    ShowStatus(QStringLiteral("Файл сохранен"));
}

void TfModExt::SaveTableFile()
{
    if (m_table.isEmpty())
        throw EKelvoException(QStringLiteral("Нет данных для экспорта"));
    // A dialog object is used instead of the static helper so that the default suffix can follow
    // the filter chosen.
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kXmlFilter, kCsvFilter});
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // Changing the filter changes the suffix added to a name typed without one, so "table" saved
    // under the CSV filter becomes "table.csv".
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(filter == kCsvFilter ? QStringLiteral("csv") : QStringLiteral("xml")); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    // Only the two filters offered are accepted; any other selected filter is refused.
    if (filter != kXmlFilter && filter != kCsvFilter)
        throw EKelvoException(QStringLiteral("Неизвестый тип файла"));
    // The format follows the chosen filter, not the file's extension, so "a.csv" saved under the
    // XML filter is written as XML.
    ExportTable(dialog.selectedFiles().first(), filter == kXmlFilter);
}
