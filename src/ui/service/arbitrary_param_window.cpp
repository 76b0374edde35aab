/*
 * Reads, polls or writes one register given by a typed number and an owner chosen by radio button,
 * plus an optional spin box number or a written-out rest of the address. Address builds the
 * register address, and Read and Write put a single action into a workbench batch. Their end
 * handlers post the outcome back to the dialog's own event loop before showing any box. Polling is
 * a chain: ReadEnded posts PollMessage, PollMessage waits while the driver is busy and then calls
 * Read again for as long as the box stays ticked. Dragging from the read field to the write field
 * copies a value through a MIME type only this dialog sets.
 */
#include "ui/service/arbitrary_param_window.h"

#include "driver/kelvo_driver.h"
#include "model/param.h"
#include "operations/register_actions.h"
#include "protocol/error_codes.h"
#include "protocol/exceptions.h"
#include "ui/widgets/message_boxes.h"
#include "workbench/status_text.h"
#include "workbench/workbench.h"
#include "ui/widgets/typed_keys.h"
#include "model/typed_values.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The command number handed to BuiltInText when a read fails.
constexpr qint32 kCmdReadReg = 1;
// The upper bound of every number spin box. The lower bound is 1.
constexpr int kMaxNumber = 99;
// While the driver runs other work, the polling message comes back this
// often instead of spinning.
constexpr int kPollRetryMs = 20;

// One row per radio button, in TBelonging order. A null SpinName means the button has no spin box.
struct TBelongingInfo {
    const char* Name;
    const char* Caption;
    int Group; // -1: the address is written out
    const char* SpinName;
};

// The array is indexed by TBelonging. The row order must match the enum, because SetBelonging and
// Address use the same index for kBelonging, Belonging and Numbers.
const TBelongingInfo kBelonging[TfRandPar::kBelongingCount] = {
    {"rbDev", "Устройство", pgDevice, nullptr},
    {"rbSide", "Сторона", pgSide, "seSide"},
    {"rbRK", "Рукав", pgHose, "seRK"},
    {"rbProt", "Протокол", pgProtocol, "seProt"},
    {"rbTank", "Емкость", pgTank, "seTank"},
    {"rbTerm", "Терминал", pgPaymentPost, "seTerm"},
    {"rbOther", "Другая", -1, nullptr},
};

// Item position - 1 is the value type code; the first item finds the type.
const char* const kFormats[] = {"Автоопределение", "Byte", "Int", "Int64", "Currency", "Double", "Date", "DateTime", "String"};

// A device code with a text of its own for the read command reads as that text.
QString ReadErrorMessage(const QString& errText)
{
    const QString text = errText.trimmed();
    QString code;
    // The text is replaced only when all of it is one error code. A code inside a longer message
    // leaves the message as it is, and so does a code with no built-in text.
    if (IsErrorCode(text, &code) && code == text) {
        const QString builtIn = BuiltInText(kCmdReadReg, code);
        if (!builtIn.isEmpty())
            return builtIn;
    }
    return text;
}

QGroupBox* Group(const QString& title, const char* name, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    // The titles are padded with spaces for the frame, and the accessible name drops them.
    box->setAccessibleName(title.trimmed());
    return box;
}

void KeepPlaceWhenHidden(QWidget* w)
{
    QSizePolicy policy = w->sizePolicy();
    // Hidden spin boxes and the rest-of-address field keep their space in the grid, so the layout
    // does not jump as the choice changes.
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

TfRandPar::TfRandPar(TWorkbench& bench, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_bench(bench)
{
    setObjectName(QStringLiteral("fRandPar"));
    setWindowTitle(QStringLiteral("Произвольный параметр"));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setAccessibleName(QStringLiteral("Состояние"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setContentsMargins(5, 0, 0, 0);
    // Six pixels above the font height keep the empty status label from collapsing.
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 6);
    m_statusClear = new QTimer(this);
    m_statusClear->setSingleShot(true);
    // Each ShowStatus restarts this single-shot timer, so a message is cleared 5000 ms after the
    // last one.
    m_statusClear->setInterval(kStatusClearMs);
    connect(m_statusClear, &QTimer::timeout, m_status, &QLabel::clear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildAddressGroup());
    layout->addWidget(BuildFormatGroup());
    layout->addWidget(BuildOperationsGroup());
    layout->addWidget(m_status);
    // With a fixed size constraint, the dialog is always exactly the size its layout asks for, and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Hides every spin box and the rest-of-address field except those of the device choice, which
    // has none.
    SetBelonging(bDevice);
}

QWidget* TfRandPar::BuildAddressGroup()
{
    QGroupBox* box = Group(QStringLiteral(" Адрес регистра "), "gbAddress", this);
    auto* codeLabel = new QLabel(QStringLiteral("Код параметра"), box);
    eCode = new QLineEdit(box);
    eCode->setObjectName(QStringLiteral("eCode"));
    eCode->setAccessibleName(codeLabel->text());
    codeLabel->setBuddy(eCode);
    // The code field gets a TTypedKeys filter holding the ten digits.
    eCode->installEventFilter(new TTypedKeys(QStringLiteral("0123456789"), eCode));

    QGroupBox* belonging = Group(QStringLiteral(" Принадлежность "), "gbBelonging", box);
    auto* grid = new QGridLayout(belonging);
    for (int i = 0; i < kBelongingCount; ++i) {
        const TBelongingInfo& info = kBelonging[i];
        auto* button = new QRadioButton(QString::fromUtf8(info.Caption), belonging);
        button->setObjectName(QLatin1String(info.Name));
        connect(button, &QRadioButton::toggled, this, [this, i](bool on) {
            // Only the button being switched on acts. The one being switched off also emits
            // toggled, with false.
            if (on)
                SetBelonging(TBelonging(i));
        });
        Belonging << button;
        grid->addWidget(button, i, 0);
        QSpinBox* spin = nullptr;
        if (info.SpinName) {
            spin = new QSpinBox(belonging);
            spin->setObjectName(QLatin1String(info.SpinName));
            spin->setRange(1, kMaxNumber);
            spin->setAccessibleName(button->text());
            KeepPlaceWhenHidden(spin);
            grid->addWidget(spin, i, 1);
        }
        // A null entry is added for buttons without a spin box, so Numbers stays index-aligned
        // with Belonging.
        Numbers << spin;
    }
    eOther = new QLineEdit(belonging);
    eOther->setObjectName(QStringLiteral("eOther"));
    eOther->setAccessibleName(QStringLiteral("Другая: остаток адреса"));
    eOther->setPlaceholderText(QStringLiteral("-16.1"));
    KeepPlaceWhenHidden(eOther);
    // The rest-of-address field sits in the rbOther row, beside its button.
    grid->addWidget(eOther, bOther, 1);
    // eOther is created before this line because checking the button runs SetBelonging, which
    // touches eOther.
    Belonging[bDevice]->setChecked(true);

    auto* layout = new QGridLayout(box);
    layout->addWidget(codeLabel, 0, 0);
    layout->addWidget(eCode, 0, 1);
    layout->addWidget(belonging, 1, 0, 1, 2);
    return box;
}

QWidget* TfRandPar::BuildFormatGroup()
{
    QGroupBox* box = Group(QStringLiteral(" Формат "), "gbFormat", this);
    cbFormat = new QComboBox(box);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->setAccessibleName(box->accessibleName());
    // The combo index is one more than the type code. Read and Write subtract 1, and index 0 means
    // find the type.
    for (const char* item : kFormats)
        cbFormat->addItem(QString::fromUtf8(item));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(cbFormat);
    return box;
}

QWidget* TfRandPar::BuildOperationsGroup()
{
    QGroupBox* box = Group(QStringLiteral(" Операции "), "gbOperations", this);
    eReadValue = new QLineEdit(box);
    eReadValue->setObjectName(QStringLiteral("eReadValue"));
    eReadValue->setAccessibleName(QStringLiteral("Считанное значение"));
    eReadValue->setReadOnly(true);
    QPalette palette = eReadValue->palette();
    // The read-only field is painted with the button colour, so it looks different from the
    // editable write field.
    palette.setBrush(QPalette::Base, palette.button());
    eReadValue->setPalette(palette);
    // The read field's filter starts a drag on mouse press. The write field's filter takes the
    // drop.
    eReadValue->installEventFilter(this);

    eWriteValue = new QLineEdit(box);
    eWriteValue->setObjectName(QStringLiteral("eWriteValue"));
    eWriteValue->setAccessibleName(QStringLiteral("Записываемое значение"));
    eWriteValue->setAcceptDrops(true);
    eWriteValue->installEventFilter(this);

    const auto button = [box](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(box);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setIcon(b->style()->standardIcon(icon));
        return b;
    };
    bbRead = button("bbRead", QStringLiteral("Чтение"), QStyle::SP_ArrowDown);
    PngBitBtn1 = button("PngBitBtn1", QStringLiteral("Запись"), QStyle::SP_ArrowUp);
    connect(bbRead, &QToolButton::clicked, this, &TfRandPar::Read);
    connect(PngBitBtn1, &QToolButton::clicked, this, &TfRandPar::Write);

    chReadPoll = new QCheckBox(QStringLiteral("Непрерывный опрос"), box);
    chReadPoll->setObjectName(QStringLiteral("chReadPoll"));
    // Ticked, it reads at once, or as soon as the work running now is done.
    connect(chReadPoll, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            PollMessage();
    });

    auto* layout = new QGridLayout(box);
    layout->addWidget(eReadValue, 0, 0);
    layout->addWidget(bbRead, 0, 1);
    layout->addWidget(eWriteValue, 1, 0);
    layout->addWidget(PngBitBtn1, 1, 1);
    layout->addWidget(chReadPoll, 2, 0, 1, 2);
    return box;
}

void TfRandPar::SetBelonging(TBelonging belonging)
{
    // When called from code, this ticks the button. That re-enters here through toggled, and the
    // second pass finds it checked and only sets the visibility.
    if (!Belonging[belonging]->isChecked())
        Belonging[belonging]->setChecked(true);
    for (int i = 0; i < kBelongingCount; ++i)
        if (Numbers[i])
            Numbers[i]->setVisible(i == belonging);
    eOther->setVisible(belonging == bOther);
}

bool TfRandPar::Address(TRegAddress& addr) const
{
    bool ok = false;
    const int code = eCode->text().trimmed().toInt(&ok);
    if (!ok)
        return false;
    int selected = bDevice;
    for (int i = 0; i < kBelongingCount; ++i)
        if (Belonging[i]->isChecked())
            selected = i;
    // The full address is the code, a dot and the typed rest. A code of 12 with "-16.1" in the
    // field is parsed as "12.-16.1".
    if (selected == bOther) {
        const auto parsed = ParseRegAddrText(eCode->text().trimmed() + QLatin1Char('.') + eOther->text().trimmed());
        if (!parsed) {
            ShowWarningBox(QStringLiteral("Введен некорректный адрес регистра"));
            return false;
        }
        addr = *parsed;
        return true;
    }
    const int group = kBelonging[selected].Group;
    // Choices without a spin box, such as the device, use 1 as their number.
    addr = GroupRegAddress(code, group, Numbers[selected] ? Numbers[selected]->value() : 1);
    return true;
}

bool TfRandPar::DriverIdle() const
{
    if (!m_bench.Driver().IsBusy())
        return true;
    ShowWarningBox(QStringLiteral("Драйвер занят"));
    return false;
}

void TfRandPar::Read()
{
    TRegAddress addr;
    // The checks run in this order. A closed link or a missing code returns quietly, while a bad
    // full address or a busy driver shows a box.
    if (!m_bench.LinkOpen() || !Address(addr) || !DriverIdle())
        return;
    auto batch = m_bench.NewBatch();
    TActionReadReg* read = nullptr;
    if (cbFormat->currentIndex() == 0)
        read = batch->Add<TActionReadAnyReg>(addr, QString(), amCurrent, vtAnswerType);
    else
        read = batch->Add<TActionReadReg>(addr, QString(), amCurrent, quint8(cbFormat->currentIndex() - 1));
    m_bench.RunBatch(std::move(batch), [this, read](const QString& errText) {
        // The driver waits for this handler: the questions come after it.
        QTimer::singleShot(0, this, [this, errText, reg = read->Reg] { ReadEnded(errText, reg); });
    });
}

void TfRandPar::ReadEnded(const QString& errText, const TRegRec& reg)
{
    if (errText.isEmpty()) {
        eReadValue->setText(reg.Value.JoinText());
        ShowStatus(QStringLiteral("Параметр считан"));
    } else {
        const QString message = kErrorPrefix + ReadErrorMessage(errText);
        if (chReadPoll->isChecked()) {
            // During polling, a failed read asks whether to continue instead of only warning.
            // Answering no unticks the box and ends the chain.
            if (!AskYesNo(message + QStringLiteral("\r\nПродолжить непрерывный опрос?")))
                chReadPoll->setChecked(false);
        } else {
            ShowWarningBox(message);
        }
    }
    if (chReadPoll->isChecked())
        QTimer::singleShot(0, this, &TfRandPar::PollMessage);
}

void TfRandPar::PollMessage()
{
    if (m_bench.Driver().IsBusy()) {
        // The driver may still be finishing the last batch, so the poll retries every 20 ms
        // instead of being dropped.
        QTimer::singleShot(kPollRetryMs, this, &TfRandPar::PollMessage);
        return;
    }
    // Unticked while waiting, the chain stops here without reading.
    if (chReadPoll->isChecked())
        Read();
}

void TfRandPar::Write()
{
    TRegAddress addr;
    if (!m_bench.LinkOpen() || !Address(addr))
        return;
    const QString text = eWriteValue->text().trimmed();
    // An empty value writes nothing and shows nothing.
    if (text.isEmpty())
        return;
    quint8 type = vtString;
    QVariant value;
    try {
        // The value is converted before the driver check, so a bad value is reported even while
        // the driver is busy.
        value = TypedValue(text, cbFormat->currentIndex(), type);
    } catch (const EKelvoException& e) {
        ShowWarningBox(e.Message());
        return;
    }
    if (!DriverIdle())
        return;
    auto batch = m_bench.NewBatch();
    batch->Add<TActionWriteReg>(addr, type, nullptr, value);
    m_bench.RunBatch(std::move(batch), [this](const QString& errText) {
        QTimer::singleShot(0, this, [this, errText] {
            if (errText.isEmpty())
                ShowStatus(QStringLiteral("Параметр записан"));
            else
                ShowWarningBox(kErrorPrefix + errText.trimmed());
        });
    });
}

QString TfRandPar::StatusText() const
{
    return m_status->text();
}

void TfRandPar::ShowStatus(const QString& text)
{
    m_status->setText(text.trimmed());
    m_statusClear->start();
}

void TfRandPar::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only losing activation while shown counts. Gaining it, or becoming hidden, does nothing.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible())
        return;
    // Gone to the background: closed, unless a box of its own took the focus.
    QTimer::singleShot(0, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (isVisible() && !isActiveWindow() && (!modal || modal == this))
            reject();
    });
}

bool TfRandPar::eventFilter(QObject* watched, QEvent* event)
{
    // A left press on a non-empty read field starts a copy drag. It carries the plain text and the
    // private MIME type with the same text in UTF-8.
    if (watched == eReadValue && event->type() == QEvent::MouseButtonPress && !eReadValue->text().isEmpty() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* mime = new QMimeData;
        mime->setText(eReadValue->text());
        mime->setData(kReadValueMime, eReadValue->text().toUtf8());
        auto* drag = new QDrag(eReadValue);
        drag->setMimeData(mime);
        // exec runs until the drag ends. Returning true keeps the press from the field, so it
        // starts no text selection.
        drag->exec(Qt::CopyAction);
        return true;
    }
    if (watched == eWriteValue) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Only the read field's value is taken.
            if (drag->mimeData()->hasFormat(kReadValueMime))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // The event is always consumed, so the line edit's own drop handling never sees it.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasFormat(kReadValueMime)) {
                drop->ignore();
                return true;
            }
            // The text is taken from the private format, not the plain text, which could come from
            // any source.
            eWriteValue->setText(QString::fromUtf8(drop->mimeData()->data(kReadValueMime)));
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
