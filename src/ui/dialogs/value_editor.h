#pragma once
// The value editor: one parameter's new value typed or picked on one of six
// pages (plain text, date and time, choice, provider connection, server
// endpoint, two digits with a dash), with "Отложенная запись". The caller
// picks the page, fills it, shows the editor and reads the fields back.

#include "model/providers_file.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

class TfmPopup : public QDialog {
    Q_OBJECT
public:
    enum TPage { tsInt, tsDateTime, tsList, ts496, ts497, tsMask, kPageCount };

    // Reads the operator menu from the providers file once.
    explicit TfmPopup(QWidget* parent = nullptr, const QString& providersFile = QString());

    void SetPage(TPage page);
    TPage Page() const;
    void SetItems(const QStringList& items);
    void SetDescription(const QString& text);
    // Unavailable also unticks it and empties the plain text field.
    void SetLazyWriteAvailable(bool on);
    bool LazyWrite() const;
    void SetLazyWrite(bool on);

    QDateTime DateTime() const;
    void SetDateTime(const QDateTime& value);
    // "*": now, and OK.
    void SetNow();
    // Ctrl+Shift+I: the default server endpoint.
    void FillDefaultServer();
    // The entry's Gate, Login and Pswrd, read from the file now.
    void ChooseProvider(int index);

    const QList<TProvider>& Providers() const { return m_providers; }

    QLineEdit* Edit1() const { return m_edit1; }
    QComboBox* ComboBox1() const { return m_combo; }
    QLineEdit* Gate() const { return m_gate; }
    QLineEdit* Login() const { return m_login; }
    QLineEdit* Password() const { return m_password; }
    QLineEdit* Server() const { return m_server; }
    QLineEdit* ServerPort() const { return m_serverPort; }
    QLineEdit* MaskEdit1() const { return m_mask; }
    QToolButton* ProvidersButton() const { return m_providersButton; }
    QCheckBox* LazyWriteBox() const { return m_lazy; }

    int exec() override;
    // A date the wire cannot carry is refused here, with the reason, and the
    // editor stays open for another one.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildPlainPage();
    QWidget* BuildDateTimePage();
    QWidget* BuildListPage();
    QWidget* Build496Page();
    QWidget* Build497Page();
    QWidget* BuildMaskPage();

    QString m_providersFile;
    QList<TProvider> m_providers;
    QStackedWidget* m_pages;
    QLineEdit* m_edit1;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QComboBox* m_combo;
    QLineEdit* m_gate;
    QLineEdit* m_login;
    QLineEdit* m_password;
    QToolButton* m_providersButton;
    QLineEdit* m_server;
    QLineEdit* m_serverPort;
    QLineEdit* m_mask;
    QPlainTextEdit* m_description;
    QCheckBox* m_lazy;
};

// The endpoint behind Ctrl+Shift+I: the setting "DefaultServer" ("address:port").
QString DefaultServerEndpoint();
