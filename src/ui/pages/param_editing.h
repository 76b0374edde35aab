#pragma once
// Editing one parameter in the value editor: which page shows it and with
// what, by the parameter's kind (the provider string 496 and the server
// endpoint 497 in parts), and the value the editor's fields stand for.

#include <QString>
#include <QVariant>

class TfmPopup;
class TParam;

inline const QString kBadValueText = QStringLiteral("Введено некорретное значение параметра");

// Fills the editor for the parameter whose row shows current. False, with
// the reason, when the parameter cannot be edited over this link.
bool PrepareValueEditor(TfmPopup& editor, const TParam& param, const QString& current, bool tcpLink,
                        QString& refusal);

// The value the editor's fields stand for; false, with the message to show,
// when they do not make one.
bool EditedValue(const TfmPopup& editor, const TParam& param, QVariant& value, QString& message);
