/*
 * Shows one monitored-variable record in a fixed-size dialog and, on OK, reads it back. The
 * constructor builds the controls at fixed positions, wires them, and fills them through FormShow.
 * FormShow gets its texts and states from varFormShow, and a type change gets its updates from
 * varTypeSelected. OK collects the control texts into a VarFormInput and passes them to
 * readVarForm along with the record that was shown. On success the dialog replaces m_record and
 * accepts. On failure it shows the message, focuses the named control and stays open.
 */
#include "serial/variable_dialog.h"

#include "app/controls.h"
#include "app/dialogs.h"
#include "serial/variable_form.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using controls::make;

// Right-aligned caption placed left of its control; the dialog parent owns it, so no pointer is
// kept.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Typed letters become capitals, as the hexadecimal edits show them.
void upperCase(QLineEdit* edit) {
    // textEdited fires only for user edits, not for setText, so the setText below does not
    // re-enter this lambda. The position is restored because setText moves the cursor to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace

// m_record is a copy, so the caller's record is untouched until it reads editedVariable() after an
// accepted dialog.
TfrmVar::TfrmVar(Dialogs& dialogs, const EditedVariable& record, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_record(record) {
    setObjectName(QStringLiteral("frmVar"));
    setWindowTitle(QStringLiteral("frmVar"));
    setFixedSize(300, 250);

    label(this, tr("编号："), QRect(8, 10, 100, 22));
    edVarSeq = make<QLineEdit>(this, "edVarSeq", QRect(112, 10, 176, 22));
    edVarSeq->setReadOnly(true);
    label(this, tr("变量名："), QRect(8, 38, 100, 22));
    edVarName = make<QLineEdit>(this, "edVarName", QRect(112, 38, 176, 22));
    edVarName->setMaxLength(static_cast<int>(kMaxVariableNameLength));
    label(this, tr("数据类型："), QRect(8, 66, 100, 22));
    cbVarType = make<QComboBox>(this, "cbVarType", QRect(112, 66, 176, 22));
    cbVarType->addItems({"char", "int", "long", "float", "double", "Bit Mask(8 bits)", "Array"});
    label(this, tr("偏移量(HEX)："), QRect(8, 94, 100, 22));
    edVarOffset = make<QLineEdit>(this, "edVarOffset", QRect(112, 94, 176, 22));
    edVarOffset->setMaxLength(4);
    upperCase(edVarOffset);
    // Its text depends on the type (length, mask or array length), so FormShow and cbVarTypeSelect
    // set it instead of a fixed caption.
    lMask = make<QLabel>(this, "lMask", QRect(8, 122, 100, 22));
    lMask->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edVarMask = make<QLineEdit>(this, "edVarMask", QRect(112, 122, 176, 22));
    edVarMask->setMaxLength(2);
    upperCase(edVarMask);
    label(this, tr("显示方式："), QRect(8, 150, 100, 22));
    cbVarRadix = make<QComboBox>(this, "cbVarRadix", QRect(112, 150, 176, 22));
    cbVarRadix->addItems({tr("十六进制"), tr("十进制"), tr("二进制")});
    cbVarChecked = make<QCheckBox>(this, "cbVarChecked", QRect(112, 178, 176, 22));
    cbVarChecked->setText(tr("监视该变量"));
    btnVarOk = make<QPushButton>(this, "btnVarOk", QRect(40, 212, 100, 28));
    btnVarOk->setText(tr("确   定"));
    btnVarOk->setDefault(true);
    btnVarCancel = make<QPushButton>(this, "btnVarCancel", QRect(160, 212, 100, 28));
    btnVarCancel->setText(tr("取   消"));

    // activated fires only on a user choice, not on setCurrentIndex. FormShow therefore does not
    // trigger cbVarTypeSelect, which would overwrite the shown mask with the type's default.
    connect(cbVarType, &QComboBox::activated, this, &TfrmVar::cbVarTypeSelect);
    connect(btnVarOk, &QPushButton::clicked, this, &TfrmVar::btnVarOkClick);
    connect(btnVarCancel, &QPushButton::clicked, this, &TfrmVar::btnVarCancelClick);
    FormShow();
}

void TfrmVar::FormShow() {
    const VarFormView view = varFormShow(m_record);
    edVarSeq->setText(QString::fromStdString(view.edVarSeq));
    edVarName->setText(QString::fromStdString(view.edVarName));
    cbVarType->setCurrentIndex(view.cbVarType);
    // The edits take four and two characters, but an imported offset or
    // length that is longer is shown whole rather than cut.
    const QString offset = QString::fromStdString(view.edVarOffset);
    edVarOffset->setMaxLength(std::max(4, static_cast<int>(offset.size())));
    edVarOffset->setText(offset);
    const QString mask = QString::fromStdString(view.edVarMask);
    edVarMask->setMaxLength(std::max(2, static_cast<int>(mask.size())));
    edVarMask->setText(mask);
    // The view's label is an untranslated source text marked for the SerialMessages context; it is
    // translated only here.
    lMask->setText(QCoreApplication::translate("SerialMessages", view.lMask.c_str()));
    edVarMask->setEnabled(view.edVarMaskEnabled);
    cbVarRadix->setCurrentIndex(view.cbVarRadix);
    cbVarRadix->setEnabled(view.cbVarRadixEnabled);
    cbVarChecked->setChecked(view.cbVarChecked);
}

void TfrmVar::cbVarTypeSelect(int index) {
    const VarTypeChoice choice = varTypeSelected(index);
    edVarMask->setText(QString::fromStdString(choice.edVarMask));
    lMask->setText(QCoreApplication::translate("SerialMessages", choice.lMask.c_str()));
    edVarMask->setEnabled(choice.edVarMaskEnabled);
    // Radix is forced only for types that fix it (float, double, bit mask); otherwise the user's
    // choice stays.
    if (choice.cbVarRadix)
        cbVarRadix->setCurrentIndex(*choice.cbVarRadix);
    cbVarRadix->setEnabled(choice.cbVarRadixEnabled);
}

void TfrmVar::btnVarOkClick() {
    VarFormInput input;
    input.edVarSeq = edVarSeq->text().toStdString();
    input.edVarName = edVarName->text().toStdString();
    input.cbVarType = cbVarType->currentIndex();
    input.edVarOffset = edVarOffset->text().toStdString();
    input.edVarMask = edVarMask->text().toStdString();
    input.cbVarRadix = cbVarRadix->currentIndex();
    input.cbVarChecked = cbVarChecked->isChecked();
    // Passing the shown record lets an offset or mask whose text was left unchanged keep its
    // stored value, instead of the value re-parsed from the text.
    const auto result = readVarForm(input, m_record);
    if (const auto* failure = std::get_if<FormFailure>(&result)) {
        m_dialogs.message(QCoreApplication::translate("SerialMessages", failure->message.c_str()),
                          tr("错误"), MsgIcon::Error);
        // The focus strings are the object names given to the edits through make above, so
        // findChild locates the offending control.
        if (auto* w = findChild<QWidget*>(QString::fromStdString(failure->focus)))
            w->setFocus();
        return;
    }
    // m_record changes only here, so after Cancel or a refused OK it still holds the original
    // record.
    m_record = std::get<EditedVariable>(result);
    accept();
}

void TfrmVar::btnVarCancelClick() {
    reject();
}
