#pragma once

#include "serial/variable_scheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class Dialogs;

// The dialog that adds or edits one monitored variable. It shows `record`
// and, when closed with OK, holds the record read back from its controls.
class TfrmVar : public QDialog {
    Q_OBJECT
public:
    TfrmVar(Dialogs& dialogs, const EditedVariable& record, QWidget* parent = nullptr);

    const EditedVariable& editedVariable() const { return m_record; }

    QLineEdit* edVarSeq = nullptr;
    QLineEdit* edVarName = nullptr;
    QComboBox* cbVarType = nullptr;
    QLineEdit* edVarOffset = nullptr;
    QLabel* lMask = nullptr;
    QLineEdit* edVarMask = nullptr;
    QComboBox* cbVarRadix = nullptr;
    QCheckBox* cbVarChecked = nullptr;
    QPushButton* btnVarOk = nullptr;
    QPushButton* btnVarCancel = nullptr;

    void FormShow();
    void cbVarTypeSelect(int index);
    void btnVarOkClick();
    void btnVarCancelClick();

private:
    Dialogs& m_dialogs;
    EditedVariable m_record;
};
