#include "ui/dialogs/about_box.h"

#include "workbench/build_info.h"
#include "workbench/program_files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSite = QStringLiteral("https://www.kelvo.example/");
const QString kMail = QStringLiteral("support@kelvo.example");

// The program icon opens the program's folder, where its files are.
class TFolderIcon : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // A click anywhere on the icon asks the desktop to open the folder that ProgramFileDir names.
    void mousePressEvent(QMouseEvent*) override { QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFileDir())); }
};

} // namespace

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The box frees itself on closing, so the pointer ShowAbout returns is good only while the box
    // is open.
    setAttribute(Qt::WA_DeleteOnClose);
    const TBuildInfo& info = BuildInfo();

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* icon = new TFolderIcon(panel);
    // Without an application window icon, the style's computer icon stands in.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                                : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setCursor(Qt::PointingHandCursor);
    m_product = new QLabel(info.ProductName, panel);
    m_product->setWordWrap(true);
    QFont bold = m_product->font();
    bold.setBold(true);
    m_product->setFont(bold);
    m_version = new QLabel(QStringLiteral("Версия: ") + info.Version, panel);
    auto* rights = new QLabel(info.Copyright, panel);
    rights->setAlignment(Qt::AlignCenter);
    m_site = new QLabel(QStringLiteral("Сайт: "), panel);
    auto* siteLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kSite), panel);
    siteLink->setOpenExternalLinks(true);
    m_mail = new QLabel(QStringLiteral("E-Mail: "), panel);
    auto* mailLink = new QLabel(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(kMail), panel);
    mailLink->setOpenExternalLinks(true);
    m_chevron = new QToolButton(panel);
    m_chevron->setArrowType(Qt::DownArrow);
    m_chevron->setAccessibleName(QStringLiteral("Сведения о сборке"));
    connect(m_chevron, &QToolButton::clicked, this, &TAboutBox::ToggleDetails);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_product, 0, 1, 1, 2);
    grid->addWidget(m_version, 1, 1, 1, 2, Qt::AlignTop);
    // Reserves 11 pixels below the version text.
    grid->setRowMinimumHeight(1, 11 + m_version->sizeHint().height());
    grid->addWidget(rights, 2, 0, 1, 3);
    grid->addWidget(m_site, 3, 0, Qt::AlignRight);
    grid->addWidget(siteLink, 3, 1);
    grid->addWidget(m_mail, 4, 0, Qt::AlignRight);
    grid->addWidget(mailLink, 4, 1);
    grid->addWidget(m_chevron, 4, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    m_details = new QPlainTextEdit(this);
    m_details->setReadOnly(true);
    m_details->setAccessibleName(m_chevron->accessibleName());
    m_details->setPlainText(BuildInfoText(info));
    // Five lines high, hidden until the chevron is pressed.
    m_details->setFixedHeight(m_details->fontMetrics().lineSpacing() * 5);
    m_details->hide();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(m_details);
    layout->addWidget(buttons);
    // A fixed-size layout makes the dialog grow and shrink as the details are shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);
}

void TAboutBox::Fill(const QString& extra, const QString& productName, const QStringList& overrides)
{
    const QString build = BuildInfoText(BuildInfo());
    if (!extra.isEmpty()) {
        // Extra text goes above the build information, and the box grows by a third, e.g. from 75
        // to 100 pixels when five lines take 15 pixels each.
        m_details->setPlainText(extra + u'\n' + build);
        m_details->setFixedHeight(m_details->height() * 4 / 3);
    }
    for (const QString& pair : overrides) {
        // Each override is "name=value", split at the first "=", so the value may contain "=".
        // Pairs without one, and unknown names, are ignored.
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        if (name == QStringLiteral("Caption"))
            setWindowTitle(value);
        else if (name == QStringLiteral("ProductName.Caption"))
            m_product->setText(value);
        else if (name == QStringLiteral("Comments.Caption"))
            m_site->setText(value);
        else if (name == QStringLiteral("Label1.Caption"))
            m_mail->setText(value);
    }
    // Applied after the overrides, so a non-empty productName wins over a ProductName.Caption
    // override.
    if (!productName.isEmpty())
        m_product->setText(productName);
}

void TAboutBox::ToggleDetails()
{
    m_details->setVisible(!m_details->isVisible());
    m_chevron->setArrowType(m_details->isVisible() ? Qt::UpArrow : Qt::DownArrow);
}

void TAboutBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Losing activation while shown closes the box, so clicking another window dismisses it.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
}

TAboutBox* ShowAbout(QWidget* owner, const QString& extra, const QString& productName, const QStringList& overrides)
{
    auto* box = new TAboutBox(owner);
    box->Fill(extra, productName, overrides);
    // Centres the box on the owner's frame; without an owner the window system places it.
    if (owner)
        box->move(owner->frameGeometry().center() - box->rect().center());
    box->show();
    return box;
}
