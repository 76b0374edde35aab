// The "Параметры" tab: the module's parameters read all at once or one by
// one, edited in place and written one at a time.

#include "ui/service/module_window.h"

#include "driver/kelvo_driver.h"
#include "operations/module_actions.h"
#include "operations/module_params.h"
#include "protocol/exceptions.h"
#include "ui/service/module_param_model.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/workbench.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

QWidget* TfModExt::BuildParamsTab()
{
    tsParams = new QWidget(this);
    tsParams->setObjectName(QStringLiteral("tsParams"));

    m_paramModel = new TModParamModel(m_params, this);
    // Emitted from setData while the delegate writes back. The param pointer is captured, so
    // m_params must not be rebuilt before the timer fires.
    connect(m_paramModel, &TModParamModel::ValueEdited, this, [this](TParam* param, const QString& text) {
        // After the editor has closed: what follows may ask and send.
        QTimer::singleShot(0, this, [this, param, text] { Guarded([this, param, text] { ValueEdited(param, text); }); });
    });
    vstList = new QTreeView(tsParams);
    vstList->setObjectName(QStringLiteral("vstList"));
    vstList->setAccessibleName(QStringLiteral("Параметры дополнительного устройства"));
    vstList->setModel(m_paramModel);
    vstList->setItemDelegate(new TModParamDelegate(*m_paramModel, vstList));
    vstList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstList->setAllColumnsShowFocus(true);
    // Clicks and keys open editors only in these cases; EditCurrent opens one on each row change.
    vstList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // A double click is used by ReadOne, so it should not also fold or unfold a group.
    vstList->setExpandsOnDoubleClick(false);
    QHeaderView* header = vstList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TModParamModel::colCode, QHeaderView::Fixed);
    header->resizeSection(TModParamModel::colCode, 70);
    header->setSectionResizeMode(TModParamModel::colName, QHeaderView::Stretch);
    header->resizeSection(TModParamModel::colValue, 150);
    header->setDefaultAlignment(Qt::AlignCenter);
    // currentRowChanged, not currentChanged, so moving between cells of the same row does not
    // reopen the editor.
    connect(vstList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfModExt::EditCurrent);
    connect(vstList, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded([this, index] { ReadOne(index); }); });

    lNum = new QLabel(QStringLiteral("№ уровнемера"), tsParams);
    lNum->setObjectName(QStringLiteral("lNum"));
    seNum = new QSpinBox(tsParams);
    seNum->setObjectName(QStringLiteral("seNum"));
    // SelectModule later lowers or raises the maximum from the module type's element count.
    seNum->setRange(1, 12);
    seNum->setAccessibleName(QStringLiteral("Номер элемента"));
    lNum->setBuddy(seNum);
    bReadAll = new QPushButton(QStringLiteral("Считать все"), tsParams);
    bReadAll->setObjectName(QStringLiteral("bReadAll"));
    connect(bReadAll, &QPushButton::clicked, this, [this] { Guarded([this] { ReadAll(); }); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lNum);
    bottom->addWidget(seNum);
    bottom->addStretch();
    bottom->addWidget(bReadAll);
    auto* layout = new QVBoxLayout(tsParams);
    layout->addWidget(vstList, 1);
    layout->addLayout(bottom);
    return tsParams;
}

void TfModExt::EditCurrent(const QModelIndex& current, const QModelIndex& previous)
{
    // The view closes only an editor on the cell that was current, and ours
    // sits on the value cell: the editor of the row left is closed here,
    // keeping what was typed or picked there, as a click elsewhere would.
    if (QWidget* editor = vstList->indexWidget(previous.siblingAtColumn(TModParamModel::colValue))) {
        QAbstractItemDelegate* delegate = vstList->itemDelegate();
        // The commit goes through the delegate's setModelData, which writes only if something was
        // typed or picked, so merely passing through a row writes nothing.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const QModelIndex value = current.siblingAtColumn(TModParamModel::colValue);
    // Header rows and rows that are read-only or show a status are not editable, so landing on
    // them opens nothing.
    if (value.isValid() && (m_paramModel->flags(value) & Qt::ItemIsEditable))
        vstList->edit(value);
}

void TfModExt::ReadAll()
{
    ReadParams(m_paramModel->Params(), QStringLiteral("Чтение параметров дополнительного устройства..."));
}

void TfModExt::ReadOne(const QModelIndex& index)
{
    // A header row gives null, so double-clicking a header reads nothing.
    if (TParam* param = m_paramModel->Param(index))
        ReadParams({param}, QStringLiteral("Чтение параметра дополнительного устройства..."));
}

void TfModExt::ReadParams(const QList<TParam*>& params, const QString& progress)
{
    // Returning on an empty list avoids the no-module error when there is nothing to read.
    if (params.isEmpty())
        return;
    // Raises when no module is selected; Guarded turns that into a warning box.
    const quint64 id = ModuleId();
    const int element = seNum->value();
    auto batch = m_bench.NewBatch();
    std::vector<std::pair<TParam*, TActionReadModReg*>> reads;
    for (TParam* param : params)
        reads.emplace_back(param, batch->Add<TActionReadModReg>(ModuleParamAddress(*param, element), QString(), QVariant(), id));
    m_bench.RunBatchWithProgress(std::move(batch), progress, [this, reads](const QString& err) {
        QString failure;
        for (const auto& [param, read] : reads) {
            // Every read is taken, even after a failure, and failure keeps the last failing read's
            // message. For example, if reads 2 and 5 fail, the status shows read 5's error.
            if (TakeModuleRead(*param, *read) == TModReadOutcome::Failed)
                failure = ModuleError(read->Reg.ErrText);
        }
        m_paramModel->ValuesChanged();
        if (reads.size() > 1) {
            // A series cut short says why, even when no read was refused.
            if (failure.isEmpty())
                failure = err;
            if (failure.isEmpty())
                ShowStatus(QStringLiteral("Параметры считаны"));
            else
                ShowStatus(failure, true);
            return;
        }
        // For a single read, a module error code takes precedence over the batch error.
        const TActionReadModReg& read = *reads.front().second;
        if (!read.Reg.ErrText.isEmpty())
            ShowStatus(ModuleError(read.Reg.ErrText), true);
        else if (!err.isEmpty())
            ShowStatus(err, true);
        else
            ShowStatus(QStringLiteral("Параметр считан"));
    });
}

void TfModExt::ValueEdited(TParam* param, const QString& text)
{
    const auto value = ParseModuleEdit(*param, text);
    if (!value) {
        // Nothing is written: a text that does not convert is no value.
        m_paramModel->ValuesChanged();
        throw EKelvoException(kBadParamValueText);
    }
    param->PendingValue = *value;
    m_paramModel->ValuesChanged();
    // Only an unchanged value asks first; answering No restores PendingValue from Value and writes
    // nothing.
    if (PendingSameAsValue(*param) && !AskYesNo(SameValueQuestion(*param))) {
        param->PendingValue = param->Value;
        m_paramModel->ValuesChanged();
        return;
    }
    WriteParam(param);
}

void TfModExt::WriteParam(TParam* param)
{
    quint64 id = 0;
    try {
        // On failure, PendingValue is rolled back and the exception is raised again so that
        // Guarded can report it.
        id = ModuleId();
    } catch (...) {
        param->PendingValue = param->Value;
        m_paramModel->ValuesChanged();
        throw;
    }
    auto batch = m_bench.NewBatch();
    auto* write = batch->Add<TActionWriteModReg>(ModuleWriteRec(*param, seNum->value()), QString(), QVariant(), id);
    const bool started =
        m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Запись параметра дополнительного устройства..."),
                                     [this, param, write](const QString& err) {
        // A module error code takes precedence over the batch's error text.
        const QString failure = !write->Reg.ErrText.isEmpty() ? ModuleError(write->Reg.ErrText) : err;
        if (failure.isEmpty()) {
            // Value changes only after a confirmed write; on failure, PendingValue is rolled back
            // so the two agree again.
            param->Value = param->PendingValue;
            ShowStatus(QStringLiteral("Параметр записан"));
        } else {
            param->PendingValue = param->Value;
            ShowStatus(failure, true);
        }
        m_paramModel->ValuesChanged();
        });
    if (!started) {
        // Refused ("Драйвер занят"): nothing was written, the row shows what the module has.
        param->PendingValue = param->Value;
        m_paramModel->ValuesChanged();
    }
}
