/*
 * Shows the parameter catalogue as a tree view over a filter proxy over a model of the workbench
 * catalogue, with a filter bar above it and the selectors and "read all"/"write all" buttons below
 * it. Every operation first waits on the workbench's EnsureConfigRead, then builds a batch of
 * register actions addressed through the current selectors and runs it. The batch's completion
 * callback updates row texts, changed marks and the status bar. A finished configuration read
 * narrows the side and hose selectors, and ApplyFilter keeps group expansion across filter
 * changes.
 */
#include "ui/pages/params_page.h"

#include "model/param.h"
#include "operations/write_all_plan.h"
#include "protocol/error_meaning.h"
#include "ui/dialogs/param_description.h"
#include "ui/dialogs/value_editor.h"
#include "ui/pages/param_editing.h"
#include "ui/pages/param_filter.h"
#include "ui/pages/param_model.h"
#include "ui/pages/param_tree.h"
#include "ui/widgets/help_resources.h"
#include "workbench/selector_table.h"
#include "workbench/status_report.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Upper bound for the side and hose selectors while no configuration limits them; ConfigReadDone
// puts the side bound back to it when a read fails.
constexpr int kMaxSelector = 99;
constexpr int kMaxTank = 10;
constexpr int kMaxTerminalSide = 2;

// The positions must match TParamFilter's modes: FilterChosen compares the index with fmName and
// ApplyFilter casts the current index to TMode.
const char* const kFilterItems[] = {"отображать все", "скрыть неизменяемые", "скрыть изменяемые",
                                    "фильтр по названию..."};

// Execute's result says whether the answers were taken: when an exception
// ended the read the entries are as they were, and so the rows stay.
class TActionReadAllForPage : public TActionReadAllReg {
public:
    using TActionReadAllReg::TActionReadAllReg;
    // Taken is set only when the base Execute returns; if it throws, Taken keeps its false default
    // and ReadAllNow's callback leaves the rows alone.
    bool Execute() override
    {
        Taken = TActionReadAllReg::Execute();
        return Taken;
    }
    std::atomic<bool> Taken{false};
};

// Every selector counts from 1; max is only the starting bound, which ConfigReadDone and
// SideChanged may lower.
QSpinBox* Selector(const char* name, int max, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(1, max);
    return spin;
}

} // namespace

// The tree shows the filter proxy, so its indices are proxy indices and reach the model only
// through ParamAt or mapToSource.
TParamsPage::TParamsPage(TWorkbench& bench, TfmPopup& editor, TfParDesc& description)
    : m_bench(bench)
    , m_editor(editor)
    , m_description(description)
    , m_model(new TParamModel(bench.Catalogue(), [](const QString& code) { return HasHelp(code); }, this))
    , m_filter(new TParamFilter(m_model, this))
    , m_tree(new TParamTree(this))
{
    setObjectName(QStringLiteral("tsParams"));
    m_tree->setModel(m_filter);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // "Параметр" takes whatever the others leave.
    header->setSectionResizeMode(TParamModel::colName, QHeaderView::Stretch);
    // Widths are in digit widths so they follow the font: with an 8 px digit the code column is 56
    // px and the number column 16 + 56 = 72 px.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_tree->setColumnWidth(TParamModel::colNumber, 16 + 7 * digit);
    m_tree->setColumnWidth(TParamModel::colCode, 7 * digit);
    m_tree->setColumnWidth(TParamModel::colValue, 30 * digit);
    // The info column fits the word shown in it plus 16 px.
    m_tree->setColumnWidth(TParamModel::colInfo, fontMetrics().horizontalAdvance(QStringLiteral("Инфо")) + 16);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildTopBar());
    layout->addWidget(m_tree, 1);
    layout->addWidget(BuildBottomBar());

    connect(m_tree, &TParamTree::ReadRequested, this, [this](const QModelIndex& i) { ReadOne(ParamAt(i)); });
    connect(m_tree, &TParamTree::EditRequested, this, [this](const QModelIndex& i) { EditOne(ParamAt(i)); });
    connect(m_tree, &TParamTree::DescriptionRequested, this, [this](const QModelIndex& i) {
        if (TParam* p = ParamAt(i))
            m_description.ShowDescription(p->Code);
    });
    // A finished configuration read narrows the selectors, and a link change enables or disables
    // the buttons.
    connect(&bench, &TWorkbench::ConfigReadDone, this, &TParamsPage::ConfigReadDone);
    connect(&bench, &TWorkbench::LinkStateChanged, this, &TParamsPage::UpdateButtons);
    // Called once here so the buttons match the link before its first change.
    UpdateButtons();
    // Every group starts expanded.
    m_tree->expandAll();
    // Runs the default filter, including the checked "hide unsupported" box, and spans the group
    // rows across all columns.
    ApplyFilter();
}

QWidget* TParamsPage::BuildTopBar()
{
    auto* bar = new QWidget(this);
    auto* label = new QLabel(QStringLiteral("Фильтр"), bar);
    m_filterBox = new QComboBox(bar);
    m_filterBox->setObjectName(QStringLiteral("cbFilter"));
    m_filterBox->setAccessibleName(label->text());
    m_filterBox->setMinimumContentsLength(22);
    label->setBuddy(m_filterBox);
    for (const char* item : kFilterItems)
        m_filterBox->addItem(QString::fromUtf8(item));
    // activated, unlike currentIndexChanged, fires again when the same item is chosen, so the name
    // filter can be reopened.
    connect(m_filterBox, &QComboBox::activated, this, &TParamsPage::FilterChosen);

    m_hideUnsupported = new QCheckBox(QStringLiteral("Скрывать неподдерживаемые"), bar);
    m_hideUnsupported->setObjectName(QStringLiteral("chHideUnused"));
    // The main window sets it from its settings, which keep it.
    m_hideUnsupported->setChecked(true);
    connect(m_hideUnsupported, &QCheckBox::toggled, this, &TParamsPage::ApplyFilter);

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_filterBox);
    layout->addSpacing(12);
    layout->addWidget(m_hideUnsupported);
    layout->addStretch(1);
    return bar;
}

QWidget* TParamsPage::BuildBottomBar()
{
    auto* bar = new QWidget(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    // Each selector under its label, so that the bar fits a narrow window.
    const auto add = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, bar);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        grid->addWidget(label, 0, column);
        grid->addWidget(field, 1, column);
        ++column;
        return label;
    };
    m_side = Selector("seSide", kMaxSelector, bar);
    m_hose = Selector("seHose", kMaxSelector, bar);
    m_tank = Selector("seTank", kMaxTank, bar);
    m_terminalSide = Selector("seTermSide", kMaxTerminalSide, bar);
    m_protocol = new QComboBox(bar);
    m_protocol->setObjectName(QStringLiteral("cbProtocol"));
    m_protocol->setMinimumContentsLength(12);
    m_protocol->addItems(m_bench.ProtocolNames());
    add(QStringLiteral("№ стороны"), m_side);
    add(QStringLiteral("№ рукава"), m_hose);
    add(QStringLiteral("№ емкости"), m_tank);
    add(QStringLiteral("№ стороны терминала"), m_terminalSide);
    m_protocolLabel = add(QStringLiteral("Протокол"), m_protocol);
    // The protocol stays disabled until a configuration read offers more than one.
    m_protocol->setEnabled(false);
    m_protocolLabel->setEnabled(false);
    // This stretch column pushes the buttons to the right edge.
    grid->setColumnStretch(column++, 1);

    m_readAll = new QPushButton(QStringLiteral("Считать все"), bar);
    m_readAll->setObjectName(QStringLiteral("bbReadAll"));
    m_writeAll = new QPushButton(QStringLiteral("Записать все"), bar);
    m_writeAll->setObjectName(QStringLiteral("bbWriteAll"));
    // The buttons sit on row 1, in line with the fields.
    grid->addWidget(m_readAll, 1, column++);
    grid->addWidget(m_writeAll, 1, column++);
    connect(m_readAll, &QPushButton::clicked, this, &TParamsPage::ReadAll);
    connect(m_writeAll, &QPushButton::clicked, this, &TParamsPage::WriteAll);
    // Only a side change recomputes a bound, the hose count; the other selectors are read when
    // Selectors() is called.
    connect(m_side, &QSpinBox::valueChanged, this, &TParamsPage::SideChanged);
    return bar;
}

void TParamsPage::UpdateButtons()
{
    const bool open = m_bench.LinkOpen();
    m_readAll->setEnabled(open);
    m_writeAll->setEnabled(open);
}

TParam* TParamsPage::ParamAt(const QModelIndex& proxyIndex) const
{
    // Callers check the result for null before using it.
    return m_model->Param(m_filter->mapToSource(proxyIndex));
}

void TParamsPage::FilterChosen(int item)
{
    // In name mode the box becomes an editable field whose text is neither added as an item nor
    // completed.
    if (item == TParamFilter::fmName) {
        m_filterBox->setEditable(true);
        m_filterBox->setInsertPolicy(QComboBox::NoInsert);
        m_filterBox->setCompleter(nullptr);
        // The item's text stays as the hint of the empty field.
        m_filterBox->lineEdit()->setPlaceholderText(m_filterBox->itemText(item));
        m_filterBox->lineEdit()->setAccessibleName(QStringLiteral("Фильтр по названию"));
        m_filterBox->clearEditText();
        // UniqueConnection keeps a repeated choice of this item from adding a second textEdited
        // connection.
        connect(m_filterBox->lineEdit(), &QLineEdit::textEdited, this, &TParamsPage::ApplyFilter, Qt::UniqueConnection);
        m_filterBox->lineEdit()->setFocus();
    } else if (m_filterBox->isEditable()) {
        m_filterBox->setEditable(false);
        m_filterBox->setCurrentIndex(item);
    }
    ApplyFilter();
}

// Collapsed groups are keyed by source row because proxy rows shift. With groups at source rows 0,
// 1, 2, 2 collapsed and 1 then hidden, proxy row 1 is source row 2 and stays collapsed. A group
// hidden before was absent from the proxy, so it is absent from the set and comes back expanded.
void TParamsPage::ApplyFilter()
{
    // Groups hidden by the last filter come back expanded; the others keep
    // what the user made of them.
    QSet<int> collapsed;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex group = m_filter->index(row, 0);
        if (!m_tree->isExpanded(group))
            collapsed.insert(m_filter->mapToSource(group).row());
    }
    // An editable box means name mode, whatever its current index says.
    const bool byName = m_filterBox->isEditable();
    m_filter->SetMode(byName ? TParamFilter::fmName : TParamFilter::TMode(m_filterBox->currentIndex()));
    m_filter->SetNameText(byName ? m_filterBox->currentText() : QString());
    m_filter->SetHideUnsupported(m_hideUnsupported->isChecked());
    m_filter->Apply();
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex group = m_filter->index(row, 0);
        // Spanning is set per proxy row, so it is set again after every Apply.
        m_tree->setFirstColumnSpanned(row, QModelIndex(), true);
        m_tree->setExpanded(group, !collapsed.contains(m_filter->mapToSource(group).row()));
    }
}

void TParamsPage::ConfigReadDone(bool ok)
{
    // On failure only the side bound is reset; the hose bound and the protocol list stay as they
    // were.
    if (!ok) {
        m_side->setMaximum(kMaxSelector);
        return;
    }
    const TConfRec& conf = m_bench.Conf();
    // At least one side even if the configuration reports zero. A value past the new count goes
    // back to 1 before the maximum drops, e.g. side 5 with 3 sides becomes 1, not 3.
    const int sides = std::max(1, int(conf.sideCount));
    if (m_side->value() > sides)
        m_side->setValue(1);
    m_side->setMaximum(sides);
    // Called directly because the side value may not change, yet the hose bound depends on the new
    // configuration.
    SideChanged();

    const QStringList& names = m_bench.ProtocolNames();
    m_protocol->clear();
    m_protocol->addItems(names);
    m_protocol->setCurrentIndex(0);
    // Choosing a protocol is possible only when there are at least two.
    m_protocol->setEnabled(names.size() > 1);
    m_protocolLabel->setEnabled(names.size() > 1);
}

void TParamsPage::SideChanged()
{
    const TConfRec& conf = m_bench.Conf();
    const int side = m_side->value();
    int hoses = kMaxSelector;
    // The configured hose count is used only after a configuration read and for a side within both
    // sideCount and kMaxSides; it is clamped to 1..kMaxSideHoses, so a side with nozzleCnt 0 gives
    // 1 hose.
    if (m_bench.ConfigRead() && side <= std::min<int>(conf.sideCount, kMaxSides))
        hoses = std::max(1, std::min<int>(conf.Sides[size_t(side - 1)].nozzleCnt, kMaxSideHoses));
    if (m_hose->value() > hoses)
        m_hose->setValue(1);
    m_hose->setMaximum(hoses);
}

TSelectorTable TParamsPage::Selectors() const
{
    // An empty protocol box has index -1, which becomes 0.
    return MakeSelectorTable(TSelectorInputs{m_side->value(), m_hose->value(), std::max(0, m_protocol->currentIndex()),
                                             m_tank->value(), m_terminalSide->value()},
                             m_bench.Conf());
}

void TParamsPage::ShowRowValue(TParam* param)
{
    // The third argument is true when the row shows a status text rather than a value.
    if (param->Access == paWriteOnly) {
        m_model->SetRowText(param, kStatusWriteOnly, true);
        return;
    }
    const QString text = param->ValueText(0);
    m_model->SetRowText(param, text, !param->StatusText.isEmpty() || text == TParam::kConversionError);
}

void TParamsPage::ReadAll()
{
    m_bench.EnsureConfigRead([this] { ReadAllNow(); });
}

void TParamsPage::ReadAllNow()
{
    TParamList& list = m_bench.Catalogue();
    // Old status texts go first so the rows reflect only this read.
    list.ClearStatusTexts();
    auto batch = m_bench.NewBatch();
    auto* read = batch->Add<TActionReadAllForPage>(&list, TSelectionSet(), Selectors());
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Считывание параметров..."), [this, read, &list](const QString& err) {
        if (!err.isEmpty())
            m_bench.Status().ShowWarning(err);
        else
            m_bench.Status().ShowStatus(QStringLiteral("Все параметры считаны"));
        // Only the first min(Count, kSize) entries are refreshed, the positions a TSelectionSet
        // can cover.
        if (read->Taken) {
            const int covered = std::min(list.Count(), TSelectionSet::kSize);
            for (int i = 0; i < covered; ++i)
                ShowRowValue(list.Items(i));
        }
        ApplyFilter();
    });
}

void TParamsPage::WriteAll()
{
    m_bench.EnsureConfigRead([this] { WriteAllNow(); });
}

// The values written are the rows' shown texts, which include pending values EditOneNow put there,
// not the parameters' stored values.
void TParamsPage::WriteAllNow()
{
    TParamList& list = m_bench.Catalogue();
    list.ClearStatusTexts();
    TWriteAllPlan plan(list, Selectors(), m_bench.IsTcpLink());
    const int covered = std::min(list.Count(), TSelectionSet::kSize);
    for (int i = 0; i < covered; ++i) {
        const TParam* p = list.Items(i);
        const QString text = m_model->RowText(p);
        // A row showing a status instead of a value has nothing to write.
        if (text.isEmpty() || m_model->ShowsStatus(p) || text == kStatusUnsupported || text == kStatusUnavailable)
            continue;
        // Nothing goes out when one value could not: never a write stopped half-way.
        if (plan.Take(i, text) == TWriteAllSkip::CannotSend) {
            m_bench.Status().ShowError(kErrorPrefix + plan.SendError());
            return;
        }
    }
    if (plan.IsEmpty()) {
        m_bench.Status().ShowWarning(QStringLiteral("Нет параметров для записи"));
        return;
    }
    auto batch = m_bench.NewBatch();
    batch->Add<TActionWriteAllReg>(&list, plan.Selection(), plan.Selectors());
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Запись параметров..."),
                                 [this, &list, taken = plan.Positions()](const QString& err) {
        if (!err.isEmpty()) {
            m_bench.Status().ShowError(kErrorPrefix + err.trimmed());
            return;
        }
        m_bench.Status().ShowStatus(QStringLiteral("Все параметры записаны"));
        for (int position : taken)
            m_model->SetChanged(list.Items(position), false);
    });
}

void TParamsPage::ReadOne(TParam* param)
{
    // Without a parameter or an open link nothing happens, not even the configuration read.
    if (param && m_bench.LinkOpen())
        m_bench.EnsureConfigRead([this, param] { ReadOneNow(param); });
}

void TParamsPage::ReadOneNow(TParam* param)
{
    // A write-only parameter is answered at once with its status; no batch is run.
    if (param->Access == paWriteOnly) {
        m_model->SetRowText(param, kStatusWriteOnly, true);
        m_bench.Status().ShowWarning(QStringLiteral("Параметр только для записи"));
        return;
    }
    auto batch = m_bench.NewBatch();
    auto* read = batch->Add<TActionReadReg>(ParamRegAddress(*param, Selectors()), QString(), amCurrent,
                                            param->KindCode(), param);
    m_bench.RunBatchWithProgress(std::move(batch), QStringLiteral("Считывание параметра..."), [this, param, read](const QString& err) {
        // Unsupported and unavailable answers drop the changed mark, store the status text on the
        // parameter and show it as a status row.
        const auto status = [&](const QString& text, const QString& warning) {
            m_model->SetChanged(param, false);
            param->StatusText = text;
            m_model->SetRowText(param, text, true);
            m_bench.Status().ShowWarning(warning);
        };
        if (IsUnsupportedCode(err)) {
            status(kStatusUnsupported, QStringLiteral("Параметр не поддерживается"));
        } else if (IsUnavailableCode(err)) {
            status(kStatusUnavailable, QStringLiteral("Параметр временно недоступен"));
        } else if (!err.isEmpty()) {
            // Any other error only reaches the status bar; the row text and changed mark stay.
            m_bench.Status().ShowError(kErrorPrefix + err.trimmed());
        } else {
            m_model->SetChanged(param, false);
            // The value comes from the read action's register once the batch has finished.
            param->Value = read->Reg.Value;
            param->StatusText.clear();
            ShowRowValue(param);
            m_bench.Status().ShowStatus(QStringLiteral("Параметр считан"));
        }
    });
}

void TParamsPage::EditOne(TParam* param)
{
    if (param)
        m_bench.EnsureConfigRead([this, param] { EditOneNow(param); });
}

void TParamsPage::EditOneNow(TParam* param)
{
    // A row showing "not supported" is not selected, but it is still edited:
    // the status may belong to another side or hose than the one now chosen.
    if (m_model->RowText(param) != kStatusUnsupported)
        m_tree->setCurrentIndex(m_filter->mapFromSource(m_model->IndexOf(param)));
    // With the link closed the call only selects the row.
    if (!m_bench.LinkOpen())
        return;
    if (param->Access == paReadOnly) {
        m_bench.Status().ShowWarning(QStringLiteral("Параметр только для чтения"));
        return;
    }
    QString message;
    // The editor is filled from the row's shown text, so a pending value is edited further; on
    // failure message holds the reason.
    if (!PrepareValueEditor(m_editor, *param, m_model->RowText(param), m_bench.IsTcpLink(), message)) {
        m_bench.Status().ShowWarning(message);
        return;
    }
    if (m_editor.exec() != QDialog::Accepted)
        return;
    QVariant value;
    if (!EditedValue(m_editor, *param, value, message)) {
        m_bench.Status().ShowWarning(message);
        return;
    }
    // Without lazy write the value goes out at once; with it the value is kept pending for
    // "Записать все".
    if (!m_editor.LazyWrite()) {
        WriteOne(param, value);
        return;
    }
    param->PendingValue.SetSingle(value);
    const QString text = param->ValueText(4);
    // The row is marked changed only if the pending value's text differs from the shown one;
    // entering the shown value again leaves it unmarked.
    if (text != m_model->RowText(param)) {
        m_model->SetChanged(param, true);
        m_model->SetRowText(param, text);
    }
}

void TParamsPage::WriteOne(TParam* param, const QVariant& value)
{
    auto batch = m_bench.NewBatch();
    // The address uses the selectors at the time of the call, not those current when the answer
    // arrives.
    batch->Add<TActionWriteReg>(ParamRegAddress(*param, Selectors()), param->KindCode(), param, value);
    // No progress box for one parameter.
    m_bench.RunBatch(std::move(batch), [this, param, value](const QString& err) {
        if (!err.isEmpty()) {
            m_bench.Status().ShowError(kErrorPrefix + err.trimmed());
            return;
        }
        m_model->SetChanged(param, false);
        // On success the stored value becomes what was written; a write-only row keeps its status
        // text instead of showing the value.
        param->Value.SetSingle(value);
        param->StatusText.clear();
        if (param->Access != paWriteOnly)
            ShowRowValue(param);
        m_bench.Status().ShowStatus(QStringLiteral("Параметр записан"));
    });
}
