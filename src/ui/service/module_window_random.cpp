// The "Произвольный запрос" tab: any register of the module by its address
// text, read by its own kind and written back under the kind the read found.

#include "ui/service/module_window.h"

#include "operations/module_actions.h"
#include "workbench/workbench.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fields of a register address, as the help beside the panel lists them.
constexpr const char* kAddressHelp =
    "Параметр\tКод параметра\n"
    "Поле1\t\tНомер рукава\n"
    "Поле2\t\tТип модуля расширения\n"
    "Поле3\t\tАдрес модуля расширения\n"
    "Поле4\t\tНомер канала модуля расширения\n"
    "Поле5\t\tНомер температурного канала\n"
    "Поле6\t\tНомер вида оплаты\n"
    "Поле7\t\tНомер считывателя\n"
    "Поле8\t\tНомер стороны\n"
    "Поле9\t\tНомер способа уведомления о событиях\n"
    "Поле10\tНомер протокола (драйвера) ТРК\n"
    "Поле11\tНомер канала ТРК\n"
    "Поле12\tНомер обработчика команд системы управления\n"
    "Поле13\tНомер типа ограничения доступа оператора\n"
    "Поле14\tНомер ФР\n"
    "Поле15\tНомер отчета \n"
    "Поле16\tНомер емкости\n"
    "Поле17\tТип лога\n"
    "Поле18\tНомер чека\n"
    "Поле19\tНомер купюроприемника\n"
    "Поле20\tНомер поста продажи\n"
    "Поле21\tНомер стороны системы управления\n"
    "Поле22\tНомер отправителя СМС\n"
    "Поле23\tНомер платежной системы\n"
    "Поле24\tНомер клавиши\n"
    "Поле25\tДополнительный номер элемента\n"
    "Поле26\tНомер вида топлива";

} // namespace

// Builds the tab once and keeps its edits and buttons in members that RandRead and RandWrite use
// later. The write button starts disabled and is turned on only after a read succeeds, because a
// write takes its value kind from that read.
QWidget* TfModExt::BuildRandomTab()
{
    tsRandom = new QWidget(this);
    tsRandom->setObjectName(QStringLiteral("tsRandom"));

    auto* panel = new QFrame(tsRandom);
    panel->setObjectName(QStringLiteral("pRandom"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* title = new QLabel(QStringLiteral("Произвольный параметр"), panel);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background-color: #404040; color: white; padding: 2px;"));
    auto* codeLabel = new QLabel(QStringLiteral("Код параметра"), panel);
    eParCode = new QLineEdit(panel);
    eParCode->setObjectName(QStringLiteral("eParCode"));
    eParCode->setAccessibleName(codeLabel->text());
    // The placeholder only shows the engineer the form of an address. The text actually parsed is
    // whatever the field holds when Считать is pressed.
    eParCode->setPlaceholderText(QStringLiteral("620.-15.2"));
    codeLabel->setBuddy(eParCode);
    auto* valueLabel = new QLabel(QStringLiteral("Значение"), panel);
    eValue = new QLineEdit(panel);
    eValue->setObjectName(QStringLiteral("eValue"));
    eValue->setAccessibleName(valueLabel->text());
    valueLabel->setBuddy(eValue);
    bRandRead = new QPushButton(QStringLiteral("Считать"), panel);
    bRandRead->setObjectName(QStringLiteral("bRandRead"));
    bRandRead->setAccessibleName(QStringLiteral("Считать параметр"));
    bRandWrite = new QPushButton(QStringLiteral("Записать"), panel);
    bRandWrite->setObjectName(QStringLiteral("bRandWrite"));
    bRandWrite->setAccessibleName(QStringLiteral("Записать параметр"));
    bRandWrite->setEnabled(false);
    // Each connection takes this as its context object, so Qt drops it when the window is
    // destroyed and no click reaches a dead window.
    connect(bRandRead, &QPushButton::clicked, this, [this] { Guarded([this] { RandRead(); }); });
    connect(bRandWrite, &QPushButton::clicked, this, [this] { Guarded([this] { RandWrite(); }); });

    // The title, the labels and the edits span both columns; the two buttons share the last row
    // side by side.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 8);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(codeLabel, 1, 0, 1, 2);
    grid->addWidget(eParCode, 2, 0, 1, 2);
    grid->addWidget(valueLabel, 3, 0, 1, 2);
    grid->addWidget(eValue, 4, 0, 1, 2);
    grid->addWidget(bRandRead, 5, 0);
    grid->addWidget(bRandWrite, 5, 1);
    // Only the labels and the edits get side margins, so the dark title bar runs edge to edge
    // while the fields sit 8 px in.
    for (QWidget* w : std::initializer_list<QWidget*>{codeLabel, eParCode, valueLabel, eValue})
        w->setContentsMargins(8, 0, 8, 0);
    panel->setMinimumWidth(220);

    // The field and its meaning in two columns.
    QString table = QStringLiteral("<table cellspacing=0 cellpadding=0>");
    // Each help line becomes one two-cell row. SkipEmptyParts merges the one or two tabs between a
    // field and its meaning, so "Поле1\t\tНомер рукава" gives the cells "Поле1" and "Номер
    // рукава". cells.value yields an empty string where a line has fewer cells, and escaping keeps
    // the text literal inside the HTML.
    for (const QString& line : QString::fromUtf8(kAddressHelp).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        table += QStringLiteral("<tr><td>%1&nbsp;&nbsp;&nbsp;</td><td>%2</td></tr>").arg(cells.value(0).toHtmlEscaped(), cells.value(1).toHtmlEscaped());
    }
    table += QStringLiteral("</table>");
    auto* help = new QLabel(table, tsRandom);
    // The format is set explicitly so the table markup is always rendered and never guessed to be
    // plain text.
    help->setTextFormat(Qt::RichText);
    help->setObjectName(QStringLiteral("lAddressHelp"));
    help->setAccessibleName(QStringLiteral("Поля адреса регистра"));
    QFont small = help->font();
    // The help uses 80% of the label's normal size, so a 10 pt font becomes 8 pt.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    help->setFont(small);

    // The panel and the help stand together in the middle of the tab.
    auto* row = new QHBoxLayout;
    // The stretches on both sides centre the panel and the help. The vertical stretch added below
    // keeps them at the top of the tab.
    row->addStretch();
    row->addWidget(panel, 0, Qt::AlignTop);
    row->addSpacing(5);
    row->addWidget(help, 0, Qt::AlignTop);
    row->addStretch();
    auto* layout = new QVBoxLayout(tsRandom);
    layout->addLayout(row);
    layout->addStretch();
    return tsRandom;
}

void TfModExt::RandRead()
{
    // The address is parsed at press time and captured by value, so the kind recorded on success
    // belongs to the address actually read, even if the field is edited while the batch runs.
    const TRegAddress addr = ModuleAddressFromText(eParCode->text().trimmed());
    const quint64 id = ModuleId();
    auto batch = m_bench.NewBatch();
    // The callback reads the result through this pointer once the batch has run.
    auto* read = batch->Add<TActionReadModReg>(addr, QString(), QVariant(), id);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Чтение параметра дополнительного устройства..."),
                                 [this, read, addr](const QString& err) {
                                     // An error the module reports in the register takes
                                     // precedence over the batch's own error text. Either one
                                     // being non-empty counts as failure.
                                     const QString failure = !read->Reg.ErrText.isEmpty() ? ModuleError(read->Reg.ErrText) : err;
                                     if (!failure.isEmpty()) {
                                         eValue->clear();
                                         // A failed read forgets the previous read's kind. The
                                         // write button then goes off, so a later write cannot
                                         // reuse a kind read for another address.
                                         m_randRead.reset();
                                         ShowStatus(failure, true);
                                     } else {
                                         // Keeps the address and the value kind the module
                                         // reported; RandWrite hands this to ModuleRandomWriteRec.
                                         m_randRead = TModuleRandomRead{addr, read->Reg.ValType};
                                         eValue->setText(ModuleRandomValueText(read->Reg));
                                         ShowStatus(QStringLiteral("Параметр считан"));
                                     }
                                     // Runs in both branches, so the write button is enabled
                                     // exactly when the last read succeeded.
                                     bRandWrite->setEnabled(m_randRead.has_value());
                                 });
}

void TfModExt::RandWrite()
{
    // The code and the value are taken from the fields at press time, while the kind comes from
    // the last successful read kept in m_randRead.
    const TRegRec rec = ModuleRandomWriteRec(eParCode->text().trimmed(), eValue->text(), m_randRead);
    const quint64 id = ModuleId();
    auto batch = m_bench.NewBatch();
    auto* write = batch->Add<TActionWriteModReg>(rec, QString(), QVariant(), id);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Запись параметра дополнительного устройства..."),
                                 [this, write](const QString& err) {
                                     // Uses the same precedence as in RandRead. A write leaves
                                     // m_randRead and the button unchanged, so repeated writes
                                     // need no new read.
                                     const QString failure = !write->Reg.ErrText.isEmpty() ? ModuleError(write->Reg.ErrText) : err;
                                     if (failure.isEmpty())
                                         ShowStatus(QStringLiteral("Параметр записан"));
                                     else
                                         ShowStatus(failure, true);
                                 });
}
