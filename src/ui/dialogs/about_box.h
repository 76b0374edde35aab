#pragma once
// "О программе": product name, version, rights, the maker's site and e-mail,
// and behind a chevron the build information.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // extra goes above the build information, which then takes a third more
    // room; overrides are "Caption", "ProductName.Caption", "Comments.Caption"
    // and "Label1.Caption" as name=value pairs.
    void Fill(const QString& extra, const QString& productName, const QStringList& overrides);
    void ToggleDetails();
    QPlainTextEdit* Details() const { return m_details; }
    QLabel* ProductLabel() const { return m_product; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_product;
    QLabel* m_version;
    QLabel* m_site;
    QLabel* m_mail;
    QToolButton* m_chevron;
    QPlainTextEdit* m_details;
};

// Shows the box over its owner without waiting; it is destroyed when closed.
TAboutBox* ShowAbout(QWidget* owner, const QString& extra = QString(), const QString& productName = QString(),
                     const QStringList& overrides = {});
