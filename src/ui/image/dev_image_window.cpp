/*
 * Runs the image mode in a single window. On first show it centres itself on the primary screen
 * and queues Begin. Begin reads the image file, opens the driver's serial channel under the given
 * port name and starts a TDevImageRun. Each step's text from the run replaces the label. A
 * successful finish sets exit code 0 and closes the window. A failure, or any exception thrown in
 * Begin, puts the message in the label and shows the Закрыть row, leaving the exit code at 1;
 * Ended reports whether that row is shown.
 */
#include "ui/image/dev_image_window.h"

#include "channels/kelvo_canal.h"
#include "driver/kelvo_driver.h"
#include "model/dev_image_file.h"
#include "operations/dev_image_run.h"
#include "protocol/exceptions.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

TfDevImage::TfDevImage(const QString& port, const QString& imagePath, const QString& errorsIni, QWidget* parent)
    : QWidget(parent),
      m_port(port),
      m_imagePath(imagePath),
      m_driver(std::make_unique<TKelvoDriver>(TKelvoDriver::ckSerial, errorsIni))
{
    setWindowTitle(QStringLiteral("Настройка \"Kelvo-740\", \"Kelvo-915М\""));
    setObjectName(QStringLiteral("fDevImage"));

    m_label = new QLabel(QStringLiteral("Инициализация..."));
    m_label->setObjectName(QStringLiteral("lbProgress"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    // The text stays selectable, so a failure message can be copied.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A list of failed registers can be long; the window keeps its size.
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_label);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    m_bottom = new QWidget;
    m_bottom->setObjectName(QStringLiteral("pnBottom"));
    m_close = new QPushButton(QStringLiteral("Закрыть"));
    m_close->setObjectName(QStringLiteral("bbClose"));
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->addStretch();
    bottom->addWidget(m_close);
    bottom->addStretch();
    m_bottom->hide();
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_bottom);
    // The size never changes; longer text scrolls inside the scroll area instead.
    setFixedSize(460, 180);

    m_run = std::make_unique<TDevImageRun>(*m_driver);
    connect(m_run.get(), &TDevImageRun::StepStarted, m_label, &QLabel::setText);
    connect(m_run.get(), &TDevImageRun::Finished, this, [this](bool ok, const QString& message) {
        // A failed run leaves m_exitCode at 1 and keeps the window open with the message.
        if (!ok)
            return EndWithMessage(message);
        m_exitCode = 0;
        close();
    });
}

TfDevImage::~TfDevImage() = default;

QString TfDevImage::LabelText() const
{
    return m_label->text();
}

bool TfDevImage::Ended() const
{
    return !m_bottom->isHidden();
}

void TfDevImage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent comes again after the window is hidden and shown, but the run must start only
    // once.
    if (m_started)
        return;
    m_started = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // What is pending (the window's own painting) runs first.
    QTimer::singleShot(0, this, &TfDevImage::Begin);
}

void TfDevImage::Begin()
{
    try {
        const TDevImage image = ReadDevImage(m_imagePath);
        TKelvoCanal* channel = m_driver->Channel();
        // The port name is set before Open so the channel opens that port.
        channel->SetName(m_port);
        channel->SetLogEnabled(true);
        channel->Open();
        m_run->Start(image);
    } catch (const std::exception& e) {
        // A Kelvo exception gives its own message; any other exception's what() is read as local
        // 8-bit text.
        const auto* k = dynamic_cast<const EKelvoException*>(&e);
        EndWithMessage(k ? k->Message() : QString::fromLocal8Bit(e.what()));
    }
}

void TfDevImage::EndWithMessage(const QString& message)
{
    // Surrounding whitespace is trimmed from the shown message.
    m_label->setText(message.trimmed());
    m_bottom->show();
    // Focus on Закрыть lets the keyboard close the window at once.
    m_close->setFocus();
}
