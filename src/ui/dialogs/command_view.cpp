/*
 * Tool window showing one exchange-log line as formatted by CommandViewOf. ShowLine stores the
 * line in m_line, checks it, renders it, centres the window over its owner and shows it; Render
 * runs again on each toggle of the hex action, reformatting the stored line. The view has its own
 * context menu carrying the hex action with the usual edit actions.
 */
#include "ui/dialogs/command_view.h"

#include "trace/command_text.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfLineView::TfLineView(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fLineView"));
    setWindowTitle(QStringLiteral("Просмотр команды"));
    m_view = new QPlainTextEdit(this);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setAccessibleName(windowTitle());
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TfLineView::ContextMenu);
    m_asHex = new QAction(QStringLiteral("Строка как HEX"), this);
    m_asHex->setObjectName(QStringLiteral("pmiStrAsHex"));
    m_asHex->setCheckable(true);
    // A window-context shortcut on an action added to the dialog makes F8 work anywhere in this
    // window, not only while the menu is open.
    m_asHex->setShortcut(Qt::Key_F8);
    m_asHex->setShortcutContext(Qt::WindowShortcut);
    addAction(m_asHex);
    // toggled fires only on a change of state, so SetStringsAsHex with the current state does not
    // re-render.
    connect(m_asHex, &QAction::toggled, this, &TfLineView::Render);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(560, 240);
}

void TfLineView::ShowLine(const QString& line)
{
    m_line = line;
    // m_line is replaced even when the line is rejected; a later toggle then finds it invalid and
    // leaves the shown text alone.
    if (!CommandViewOf(line, false).Valid)
        return;
    Render();
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    show();
    raise();
}

void TfLineView::SetStringsAsHex(bool on)
{
    m_asHex->setChecked(on);
}

void TfLineView::Render()
{
    const TCommandView view = CommandViewOf(m_line, m_asHex->isChecked());
    if (!view.Valid)
        return;
    // The caption from CommandViewOf replaces the window title.
    setWindowTitle(view.Caption);
    m_view->setPlainText(view.Text);
}

void TfLineView::ContextMenu(const QPoint& at)
{
    // Enabled states are worked out when the menu opens and do not change while it is shown.
    const bool selected = m_view->textCursor().hasSelection();
    QMenu menu(this);
    menu.addAction(m_asHex);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Отменить"), m_view, &QPlainTextEdit::undo)->setEnabled(m_view->document()->isUndoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Вырезать"), m_view, &QPlainTextEdit::cut)->setEnabled(selected);
    menu.addAction(QStringLiteral("Копировать"), m_view, &QPlainTextEdit::copy)->setEnabled(selected);
    menu.addAction(QStringLiteral("Вставить"), m_view, &QPlainTextEdit::paste)
        ->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Удалить"), m_view, [this] { m_view->textCursor().removeSelectedText(); })->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Выделить все"), m_view, &QPlainTextEdit::selectAll)->setEnabled(!m_view->document()->isEmpty());
    menu.exec(m_view->mapToGlobal(at));
}
