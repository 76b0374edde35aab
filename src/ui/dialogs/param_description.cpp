/*
 * Shows one parameter's help in a floating tool window. CreateHelpView builds the read-only box on
 * the tool-tip colours, which the value editor's help window shares. ShowDescription loads the
 * key's help into that box, centres the window on its owner and shows it without blocking.
 * changeEvent closes the window once it stops being the active one. The box's own context menu is
 * replaced by one with only copy and select-all.
 */
#include "ui/dialogs/param_description.h"

#include "ui/widgets/help_resources.h"

#include <QEvent>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

QTextEdit* CreateHelpView(QWidget* parent)
{
    auto* view = new QTextEdit(parent);
    view->setReadOnly(true);
    // The bar stays shown even for short texts, so the text area is the same width for every
    // parameter.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette p = view->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    view->setPalette(p);
    return view;
}

TfParDesc::TfParDesc(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fParDesc"));
    setWindowTitle(QStringLiteral("Описание параметра"));
    m_view = CreateHelpView(this);
    m_view->setAccessibleName(windowTitle());
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TfParDesc::ContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(420, 300);
}

void TfParDesc::ShowDescription(const QString& key, const QString& title)
{
    setWindowTitle(title);
    if (!LoadHelp(m_view, key))
        m_view->setPlainText(QStringLiteral("Описание не найдено"));
    // The window's own rect starts at (0,0), so owner centre minus own centre is the top-left
    // corner. For an owner centred at (500,400) and a 420×300 window (rect centre (209,149)), the
    // window moves to (291,251).
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void TfParDesc::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The visibility check keeps an activation change on a hidden window from calling close.
    // Losing the focus to any other window closes a shown one.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
}

void TfParDesc::ContextMenu(const QPoint& at)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Копировать"), m_view, &QTextEdit::copy);
    // Copy is offered only while text is selected; "Выделить все" is always enabled.
    copy->setEnabled(m_view->textCursor().hasSelection());
    menu.addAction(QStringLiteral("Выделить все"), m_view, &QTextEdit::selectAll);
    menu.exec(m_view->mapToGlobal(at));
}
