// The main window's two exports: the HTML report of what the pages show
// (configuration, parameters, fills) and the fill-state export of the event
// journal. Each file is written whole or not at all, then opened with the
// desktop's handler.

#include "ui/main/main_window.h"

#include "model/html_report.h"
#include "model/param_report_table.h"
#include "protocol/exceptions.h"
#include "ui/pages/param_model.h"
#include "ui/pages/params_page.h"
#include "ui/widgets/file_opener.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/journal_book.h"
#include "workbench/workbench.h"

#include <QFileDialog>

namespace {

// The file the engineer chooses to save to; empty when he cancels.
QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TForm1::ExportHtml()
{
    const QString path = ChooseSaveFile(this, QStringLiteral("Веб-страницы (*.htm *.html)"), QStringLiteral("html"));
    if (path.isEmpty())
        return;
    const TParamModel* model = ParamsPage()->Model();
    const TParamReportTable params(m_bench->Catalogue(), [model](const TParam& p) { return model->RowText(&p); });
    const TFillList& fills = m_bench->Journals().Fills();
    std::vector<const TReportTable*> tables{&params};
    if (fills.Count() > 0)
        tables.push_back(&fills);
    try {
        SaveHtmlReport(path, m_bench->ConfigRead() ? &m_bench->Conf() : nullptr, tables);
    } catch (const EKelvoException& e) {
        ::ShowWarningBox(QStringLiteral("Отчет не сохранен\n%1").arg(e.Message()));
        return;
    }
    OpenWithDesktop(path);
}

void TForm1::ExportFillState()
{
    const QString path = ChooseSaveFile(this, QStringLiteral("CSV-файлы (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    try {
        m_bench->Journals().SaveFillState(path);
    } catch (const EKelvoException& e) {
        ::ShowWarningBox(QStringLiteral("Журнал не сохранен\n%1").arg(e.Message()));
        return;
    }
    if (AskYesNo(QStringLiteral("Экспорт завершен. Открыть файл?")))
        OpenWithDesktop(path);
}
