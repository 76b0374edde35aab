/*
 * Builds the value editor as a stack of six pages, one per kind of value, with a description box,
 * the lazy-write box and OK/Cancel beneath. The stack's page indexes must follow TPage order,
 * because SetPage, Page and exec use the enum value directly as the stack index. The operator list
 * is read from the providers file once, and a chosen operator's login fields are read from that
 * file again when picked. exec focuses the shown page's field and centres the editor on its owner.
 * accept checks a date against the wire encoding before closing.
 */
#include "ui/dialogs/value_editor.h"

#include "protocol/value_encoding.h"
#include "protocol/value_types.h"
#include "ui/widgets/message_boxes.h"
#include "ui/pages/param_editing.h"
#include "workbench/program_settings.h"
#include "workbench/program_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used only when the program settings have no DefaultServer value.
const QString kDefaultServer = QStringLiteral("10.0.0.1:7400");

// A label over its field, the label being the field's buddy and name.
QLineEdit* LabelledEdit(const QString& caption, QGridLayout* grid, int column, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    label->setBuddy(edit);
    // simplified() collapses doubled spaces, so "Точка  доступа" gets a single-spaced accessible
    // name.
    edit->setAccessibleName(caption.simplified());
    grid->addWidget(label, 0, column);
    grid->addWidget(edit, 1, column);
    return edit;
}

} // namespace

QString DefaultServerEndpoint()
{
    return ProgramSettings()->value(QStringLiteral("DefaultServer"), kDefaultServer).toString();
}

TfmPopup::TfmPopup(QWidget* parent, const QString& providersFile)
    : QDialog(parent, Qt::Tool)
    , m_providersFile(providersFile.isEmpty() ? ProgramFilePath(QStringLiteral("Providers.ini")) : providersFile)
    , m_providers(ReadProviders(m_providersFile))
{
    setObjectName(QStringLiteral("fmPopup"));
    m_pages = new QStackedWidget(this);
    // Added in TPage order (tsInt, tsDateTime, tsList, ts496, ts497, tsMask); any other order
    // would show the wrong page for an enum value.
    m_pages->addWidget(BuildPlainPage());
    m_pages->addWidget(BuildDateTimePage());
    m_pages->addWidget(BuildListPage());
    m_pages->addWidget(Build496Page());
    m_pages->addWidget(Build497Page());
    m_pages->addWidget(BuildMaskPage());

    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_description->setAccessibleName(QStringLiteral("Описание"));
    QPalette p = m_description->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    m_description->setPalette(p);
    // Fixed at five text lines, whatever the description's length; the always-on scroll bar
    // handles the rest.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 5);
    m_lazy = new QCheckBox(QStringLiteral("Отложенная запись"), this);
    m_lazy->setAccessibleName(m_lazy->text());

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bbOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("bbCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lazy);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_description);
    layout->addLayout(bottom);
    // SetFixedSize makes the dialog take its layout's size hint. Together with SetPage's Ignored
    // policies, this lets the editor shrink or grow to the shown page.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);
    // The editor starts on the plain text page until the caller picks another.
    SetPage(tsInt);
}

QWidget* TfmPopup::BuildPlainPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_edit1 = new QLineEdit(page);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setAccessibleName(QStringLiteral("Значение"));
    layout->addWidget(m_edit1);
    return page;
}

QWidget* TfmPopup::BuildDateTimePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_date = new QDateEdit(page);
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(page);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* dateLabel = new QLabel(QStringLiteral("Дата"), page);
    auto* timeLabel = new QLabel(QStringLiteral("Время"), page);
    dateLabel->setBuddy(m_date);
    timeLabel->setBuddy(m_time);
    m_date->setAccessibleName(dateLabel->text());
    m_time->setAccessibleName(timeLabel->text());
    auto* now = new QToolButton(page);
    now->setText(QStringLiteral("*"));
    now->setToolTip(QStringLiteral("Установка текущего времени и даты"));
    now->setAccessibleName(now->toolTip());
    connect(now, &QToolButton::clicked, this, &TfmPopup::SetNow);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_date, 1, 0);
    grid->addWidget(timeLabel, 0, 1);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(now, 1, 2);
    return page;
}

QWidget* TfmPopup::BuildListPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_combo = new QComboBox(page);
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->setMaxVisibleItems(10);
    m_combo->setAccessibleName(QStringLiteral("Значение"));
    layout->addWidget(m_combo);
    return page;
}

QWidget* TfmPopup::Build496Page()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_gate = LabelledEdit(QStringLiteral("Точка  доступа"), grid, 0, page);
    m_login = LabelledEdit(QStringLiteral("Логин"), grid, 1, page);
    m_password = LabelledEdit(QStringLiteral("Пароль"), grid, 2, page);
    m_providersButton = new QToolButton(page);
    m_providersButton->setArrowType(Qt::DownArrow);
    m_providersButton->setAutoRaise(true);
    m_providersButton->setToolTip(QStringLiteral("Список операторов"));
    m_providersButton->setAccessibleName(m_providersButton->toolTip());
    // With no operators in the file, the menu button is hidden.
    m_providersButton->setVisible(!m_providers.isEmpty());
    auto* menu = new QMenu(m_providersButton);
    for (int i = 0; i < m_providers.size(); ++i)
        menu->addAction(m_providers[i].Name, this, [this, i] { ChooseProvider(i); });
    connect(m_providersButton, &QToolButton::clicked, this, [this, menu] {
        // The menu opens at the button's bottom-right corner.
        menu->popup(m_providersButton->mapToGlobal(QPoint(m_providersButton->width(), m_providersButton->height())));
    });
    // Row 1, column 3 puts the button beside the password field.
    grid->addWidget(m_providersButton, 1, 3);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* TfmPopup::Build497Page()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_server = LabelledEdit(QStringLiteral("IP-адрес сервера"), grid, 0, page);
    m_serverPort = LabelledEdit(QStringLiteral("Порт"), grid, 1, page);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* TfmPopup::BuildMaskPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_mask = new QLineEdit(page);
    m_mask->setObjectName(QStringLiteral("MaskEdit1"));
    m_mask->setAccessibleName(QStringLiteral("Значение"));
    // Two required digits around a dash, with a space shown for each digit not yet typed. The
    // initial text is "0-0".
    m_mask->setInputMask(QStringLiteral("9-9; "));
    m_mask->setText(QStringLiteral("0-0"));
    layout->addWidget(m_mask);
    return page;
}

void TfmPopup::SetPage(TPage page)
{
    // Only the shown page counts for the editor's size.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                          i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Setting the size policies before switching lets adjustSize measure only the new page.
    m_pages->setCurrentIndex(page);
    adjustSize();
}

TfmPopup::TPage TfmPopup::Page() const
{
    return TPage(m_pages->currentIndex());
}

void TfmPopup::SetItems(const QStringList& items)
{
    m_combo->clear();
    m_combo->addItems(items);
}

void TfmPopup::SetDescription(const QString& text)
{
    m_description->setPlainText(text);
}

void TfmPopup::SetLazyWriteAvailable(bool on)
{
    m_lazy->setEnabled(on);
    if (!on) {
        m_lazy->setChecked(false);
        // Unavailable lazy writing also drops any text left in the plain field from an earlier
        // value.
        m_edit1->clear();
    }
}

bool TfmPopup::LazyWrite() const
{
    return m_lazy->isChecked();
}

void TfmPopup::SetLazyWrite(bool on)
{
    m_lazy->setChecked(on);
}

QDateTime TfmPopup::DateTime() const
{
    return QDateTime(m_date->date(), m_time->time());
}

void TfmPopup::SetDateTime(const QDateTime& value)
{
    m_date->setDate(value.date());
    m_time->setTime(value.time());
}

void TfmPopup::SetNow()
{
    SetDateTime(QDateTime::currentDateTime());
    // Accepting goes through accept(), so the current moment still passes the date check.
    accept();
}

void TfmPopup::FillDefaultServer()
{
    const QString endpoint = DefaultServerEndpoint();
    // The last colon splits host from port. "name:7400" gives "name" and "7400"; a value with no
    // colon becomes the whole server field with an empty port.
    const qsizetype colon = endpoint.lastIndexOf(u':');
    m_server->setText(colon < 0 ? endpoint : endpoint.left(colon));
    m_serverPort->setText(colon < 0 ? QString() : endpoint.mid(colon + 1));
}

void TfmPopup::ChooseProvider(int index)
{
    // An index outside the operator list is ignored.
    if (index < 0 || index >= m_providers.size())
        return;
    // Read from the file at the moment of choosing, so an edit to the file made while the editor
    // is open still applies.
    const TProviderLogin login = ReadProviderLogin(m_providersFile, m_providers[index].Section);
    m_gate->setText(login.Gate);
    m_login->setText(login.Login);
    m_password->setText(login.Password);
}

int TfmPopup::exec()
{
    // Indexed by page, in TPage order. The provider page focuses the access-point field and the
    // server page the address field.
    QWidget* focus[kPageCount] = {m_edit1, m_date, m_combo, m_gate, m_server, m_mask};
    focus[m_pages->currentIndex()]->setFocus();
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    return QDialog::exec();
}

void TfmPopup::accept()
{
    // Only the date page is checked. An empty ValueWriteError means the value can be encoded.
    // Otherwise a warning names the reason, the date field gets the focus and the editor stays
    // open.
    if (Page() == tsDateTime) {
        const QString error = ValueWriteError(DateTime(), vtDateTime);
        if (!error.isEmpty()) {
            ShowWarningBox(kBadValueText + QStringLiteral(": ") + error);
            m_date->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void TfmPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_I && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        FillDefaultServer();
        return;
    }
    QDialog::keyPressEvent(event);
}
