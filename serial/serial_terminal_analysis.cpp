// The serial terminal's received-data analysis, monitored variables and
// command sets.

#include "serial/serial_terminal_page.h"

#include "app/dialogs.h"
#include "app/page_support.h"
#include "app/services.h"
#include "app/text_to_int.h"
#include "serial/icc_map.h"
#include "serial/serial_link.h"
#include "serial/variable_codec.h"
#include "serial/variable_dialog.h"
#include "serial/variable_plot.h"
#include "symbols/symbol_import_serial.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>

#include <algorithm>

namespace {

// Shorthand for turning the std::string values of the variable and command code into QString for
// the widgets.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Needs m_session to exist, since it sets the session's plot gate. runVariableDialog is the member
// that editVariable goes through to run the variable dialog; here it simply runs it modally.
void SerialTerminalPage::connectAnalysisControls() {
    connect(rbDataNormal, &QRadioButton::clicked, this, &SerialTerminalPage::rbDataNormalClick);
    connect(rbMultiVars, &QRadioButton::clicked, this, &SerialTerminalPage::rbMultiVarsClick);
    connect(rbMemMap, &QRadioButton::clicked, this, &SerialTerminalPage::rbMemMapClick);
    connect(cbMemFixLength, &QCheckBox::clicked, this, &SerialTerminalPage::cbMemFixLengthClick);
    connect(cbVarFixLength, &QCheckBox::clicked, this, &SerialTerminalPage::cbVarFixLengthClick);
    connect(btnVarApply, &QPushButton::clicked, this, &SerialTerminalPage::btnVarApplyClick);
    connect(btnAddVars, &QPushButton::clicked, this, &SerialTerminalPage::btnAddVarsClick);
    connect(btnEditVars, &QPushButton::clicked, this, &SerialTerminalPage::btnEditVarsClick);
    // A double click edits the first selected row, which firstSelectedVariable finds, not
    // necessarily the clicked one.
    connect(lvCOMVars, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { btnEditVarsClick(); });
    connect(btnDelVars, &QPushButton::clicked, this, &SerialTerminalPage::btnDelVarsClick);
    connect(btnSaveVars, &QPushButton::clicked, this, &SerialTerminalPage::btnSaveVarsClick);
    connect(btnReadMap, &QPushButton::clicked, this, &SerialTerminalPage::btnReadMapClick);
    connect(btnReadElf, &QPushButton::clicked, this, &SerialTerminalPage::btnReadElfClick);
    connect(btnPlotVars, &QPushButton::clicked, this, &SerialTerminalPage::btnPlotVarsClick);
    connect(lvCOMVars, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // m_showingVariables is raised while the page fills the tree itself, so only the user's
        // check-box changes in column 0 are copied back into the variables; the bounds test skips
        // items without a matching line.
        if (m_showingVariables || column != 0)
            return;
        std::vector<VariableLine>& vars = m_session->variables();
        const int row = lvCOMVars->indexOfTopLevelItem(item);
        if (row >= 0 && row < static_cast<int>(vars.size()))
            vars[static_cast<size_t>(row)].checked = item->checkState(0) == Qt::Checked;
    });

    connect(cbInteractive, &QCheckBox::clicked, this, &SerialTerminalPage::cbInteractiveClick);
    connect(cbMaster, &QCheckBox::clicked, this, &SerialTerminalPage::cbMasterClick);
    connect(clbInteractive, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { clbInteractiveClick(); });
    connect(clbInteractive, &QListWidget::currentRowChanged, this,
            [this](int) { clbInteractiveClick(); });
    connect(vleInteractive, &QTableWidget::cellClicked, this,
            [this](int, int) { vleInteractiveClick(); });
    connect(sbInterAdd, &QToolButton::clicked, this, &SerialTerminalPage::sbInterAddClick);
    connect(sbInterEdit, &QToolButton::clicked, this, &SerialTerminalPage::sbInterEditClick);
    connect(sbInterDel, &QToolButton::clicked, this, &SerialTerminalPage::sbInterDelClick);
    connect(sbInterSave, &QToolButton::clicked, this, &SerialTerminalPage::sbInterSaveClick);

    runVariableDialog = [](TfrmVar& dialog) { return dialog.exec(); };
    // Samples are collected only while a plot window exists and is not paused.
    m_session->setPlotGate([this] { return m_plot != nullptr && !m_plot->paused(); });
    // About 30 times a second: the last frame's values, whatever came between.
    m_valuesRefresh = new QTimer(this);
    // Single-shot and started only when idle, so any number of frames within 33 ms lead to one
    // refresh that shows the latest values.
    m_valuesRefresh->setSingleShot(true);
    m_valuesRefresh->setInterval(33);
    connect(m_valuesRefresh, &QTimer::timeout, this, &SerialTerminalPage::showVariableValues);
}

// ---- data mode -----------------------------------------------------------------

void SerialTerminalPage::rbDataNormalClick() {
    leMemStart->setEnabled(false);
    cbMemFixLength->setEnabled(false);
    // Every framing field is disabled in plain mode.
    edMemFixLength->setEnabled(cbMemFixLength->isChecked());
    cbVarFixLength->setEnabled(false);
    leVarSplit->setEnabled(false);
    leMemHead->setEnabled(false);
    leMemEnd->setEnabled(false);
}

void SerialTerminalPage::rbMultiVarsClick() {
    leMemStart->setEnabled(false);
    cbMemFixLength->setEnabled(false);
    edMemFixLength->setEnabled(false);
    // In the variable group only the fixed-length check box is offered, and the split field only
    // while it is checked.
    cbVarFixLength->setEnabled(true);
    leVarSplit->setEnabled(cbVarFixLength->isChecked());
    leMemHead->setEnabled(false);
    leMemEnd->setEnabled(false);
    btnVarApply->setEnabled(true);
}

void SerialTerminalPage::rbMemMapClick() {
    // The memory map uses the start address, fixed length, head and end fields.
    leMemStart->setEnabled(true);
    lMemStart->setText(tr("内存起始地址(HEX)"));
    cbMemFixLength->setEnabled(true);
    edMemFixLength->setEnabled(cbMemFixLength->isChecked());
    cbVarFixLength->setEnabled(false);
    leVarSplit->setEnabled(false);
    leMemHead->setEnabled(true);
    leMemEnd->setEnabled(true);
    btnVarApply->setEnabled(true);
}

void SerialTerminalPage::cbMemFixLengthClick() {
    edMemFixLength->setEnabled(cbMemFixLength->isChecked());
    // With a fixed length in the memory map the head and end fields are disabled, and they come
    // back when it is unchecked.
    if (rbMemMap->isChecked()) {
        leMemHead->setEnabled(!cbMemFixLength->isChecked());
        leMemEnd->setEnabled(!cbMemFixLength->isChecked());
    }
}

void SerialTerminalPage::cbVarFixLengthClick() {
    leVarSplit->setEnabled(cbVarFixLength->isChecked());
}

void SerialTerminalPage::btnVarApplyClick() {
    // Every field is passed as raw text; checking it is left to applyAnalysis.
    AnalysisForm form;
    form.rbDataNormal = rbDataNormal->isChecked();
    form.rbMultiVars = rbMultiVars->isChecked();
    form.cbVarFixLength = cbVarFixLength->isChecked();
    form.leVarSplit = leVarSplit->text().toStdString();
    form.leMemStart = leMemStart->text().toStdString();
    form.cbMemFixLength = cbMemFixLength->isChecked();
    form.edMemFixLength = edMemFixLength->text().toStdString();
    form.leMemHead = leMemHead->text().toStdString();
    form.leMemEnd = leMemEnd->text().toStdString();
    const std::optional<FormFailure> failure = m_session->applyAnalysis(form);
    if (failure) {
        // The failure message is translated in the "SerialMessages" context, and focus moves to
        // the widget whose object name is failure->focus, if one has that name.
        error(QCoreApplication::translate("SerialMessages", failure->message.c_str()));
        if (auto* w = findChild<QWidget*>(qs(failure->focus)))
            w->setFocus();
    }
}

// Slave mode works on plain data: the radio buttons as plain data leaves
// them, and Apply run so that nothing is framed any more.
void SerialTerminalPage::plainDataStates() {
    rbDataNormal->setChecked(true);
    rbDataNormalClick();
    rbMemMap->setEnabled(false);
    rbMultiVars->setEnabled(false);
    // Apply runs so that the session's mode follows the radio buttons, not only the widgets; a
    // failure takes the same path as a user's Apply.
    btnVarApplyClick();
}

// ---- receiving -------------------------------------------------------------------

void SerialTerminalPage::onVariablesDecoded() {
    // The plot is told first, then the page's own signal goes out, then the table refresh is
    // scheduled.
    if (m_plot != nullptr && !m_plot->paused())
        m_plot->samplesChanged();
    emit variablesDecoded();
    if (!m_valuesRefresh->isActive())
        m_valuesRefresh->start();
}

void SerialTerminalPage::showVariableValues() {
    // Stopping the timer lets a direct call also cancel a pending tick. The guard keeps
    // itemChanged from treating these updates as user edits.
    m_valuesRefresh->stop();
    m_showingVariables = true;
    const std::vector<VariableLine>& vars = m_session->variables();
    // Only rows present both in the tree and in the variables are updated.
    const int rows = std::min(lvCOMVars->topLevelItemCount(), static_cast<int>(vars.size()));
    for (int i = 0; i < rows; ++i) {
        const VariableLine& line = vars[static_cast<size_t>(i)];
        QTreeWidgetItem* item = lvCOMVars->topLevelItem(i);
        const QString value = qs(line.value);
        // Only value cells whose text differs are rewritten, so unchanged rows are left as they
        // are.
        if (item->text(2) != value)
            item->setText(2, value);
    }
    m_showingVariables = false;
}

// ---- monitored variables ---------------------------------------------------------

void SerialTerminalPage::showVariableRow(int row) {
    // at() throws for a row without a variable; a tree item must already exist at that row, as
    // showVariables and btnAddVarsClick make sure.
    const VariableLine& line = m_session->variables().at(static_cast<size_t>(row));
    QTreeWidgetItem* item = lvCOMVars->topLevelItem(row);
    m_showingVariables = true;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, line.checked ? Qt::Checked : Qt::Unchecked);
    // The column order fixes the value in column 2, which showVariableValues relies on.
    const std::string* columns[] = {&line.caption, &line.name,       &line.value, &line.type,
                                    &line.offset,  &line.maskLength, &line.radix};
    for (int c = 0; c < 7; ++c)
        item->setText(c, qs(*columns[c]));
    m_showingVariables = false;
}

void SerialTerminalPage::showVariables() {
    m_showingVariables = true;
    const int rows = static_cast<int>(m_session->variables().size());
    // Items beyond the variable count are deleted from the end and missing ones appended, so the
    // remaining items are reused; the guard is dropped before showVariableRow, which sets its own.
    while (lvCOMVars->topLevelItemCount() > rows)
        delete lvCOMVars->takeTopLevelItem(lvCOMVars->topLevelItemCount() - 1);
    while (lvCOMVars->topLevelItemCount() < rows)
        lvCOMVars->addTopLevelItem(new QTreeWidgetItem());
    m_showingVariables = false;
    for (int i = 0; i < rows; ++i)
        showVariableRow(i);
}

std::optional<int> SerialTerminalPage::firstSelectedVariable() const {
    // The lowest selected row wins.
    for (int i = 0; i < lvCOMVars->topLevelItemCount(); ++i)
        if (lvCOMVars->topLevelItem(i)->isSelected())
            return i;
    return std::nullopt;
}

bool SerialTerminalPage::editVariable(EditedVariable& record) {
    TfrmVar dialog(m_services.dialogs, record, this);
    // The record is left as it was unless the dialog is accepted.
    if (runVariableDialog(dialog) != QDialog::Accepted)
        return false;
    record = dialog.editedVariable();
    return true;
}

void SerialTerminalPage::btnAddVarsClick() {
    std::vector<VariableLine>& vars = m_session->variables();
    // The new record gets the number firstFreeNumber finds; insertVariable returns where the line
    // was placed, and the tree item goes to the same index so rows stay aligned with the
    // variables.
    const int n = firstFreeNumber(vars);
    EditedVariable record = newVariableRecord(n);
    if (!editVariable(record))
        return;
    const VariableLine line =
        lineFromEdited(record, m_services.state.typeList, m_services.state.radixList);
    const size_t at = insertVariable(vars, line);
    m_showingVariables = true;
    lvCOMVars->insertTopLevelItem(static_cast<int>(at), new QTreeWidgetItem());
    m_showingVariables = false;
    showVariableRow(static_cast<int>(at));
}

void SerialTerminalPage::btnEditVarsClick() {
    const std::optional<int> row = firstSelectedVariable();
    if (!row)
        return;
    // A reference into the variables, so the assignment below replaces the line in place.
    VariableLine& line = m_session->variables()[static_cast<size_t>(*row)];
    std::optional<EditedVariable> record =
        editedFromLine(line, m_services.state.typeList, m_services.state.radixList);
    if (!record) {
        // Only a hand-edited settings file holds a line that cannot be read.
        showBadInputMessage(m_services.dialogs);
        return;
    }
    if (!editVariable(*record))
        return;
    // The old value is handed on, and the caption is carried over from the old line.
    VariableLine edited =
        lineFromEdited(*record, m_services.state.typeList, m_services.state.radixList, line.value);
    edited.caption = line.caption;
    line = edited;
    showVariableRow(*row);
}

void SerialTerminalPage::btnDelVarsClick() {
    // Walking from the last row down means erasing row i does not shift rows still to be visited;
    // vector and tree lose the same index together.
    for (int i = lvCOMVars->topLevelItemCount() - 1; i >= 0; --i)
        if (lvCOMVars->topLevelItem(i)->isSelected()) {
            m_session->variables().erase(m_session->variables().begin() + i);
            delete lvCOMVars->takeTopLevelItem(i);
        }
}

void SerialTerminalPage::btnSaveVarsClick() {
    runHandler(m_services.dialogs, [&] {
        IniFile ini = m_services.settings();
        saveVariableScheme(ini, m_session->variables());
    });
}

void SerialTerminalPage::btnReadMapClick() {
    FileRequest request;
    request.filter = QStringLiteral("Map files (*.map *.mp);;All files (*)");
    request.defaultExt = QStringLiteral("map");
    const std::optional<QString> path = m_services.dialogs.openFile(request);
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both the open and the read failure report the path and the file's error string.
        error(tr("打开MAP时出错!\n") + *path + QStringLiteral(": ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error(tr("打开MAP时出错!\n") + *path + QStringLiteral(": ") + file.errorString());
        return;
    }
    file.close();
    // Content that looks like ELF goes to the same import as Read ELF, with this path.
    if (looksLikeElf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        importSerialVariables(
            this, m_services, m_session->analysisSettings(), m_session->variables(),
            [this] { showVariables(); }, *path);
        return;
    }
    const IccMapResult map = readIccMap(std::string_view(bytes.constData(), bytes.size()));
    // The list is redrawn even when a bad address stopped the read; the count message appears only
    // when the whole map was read.
    const size_t added = addMapVariables(m_session->variables(), map.variables,
                                         m_services.state.typeList, m_services.state.radixList);
    showVariables();
    if (map.badAddress) {
        // The variables read before the bad line stay in the list.
        showBadInputMessage(m_services.dialogs);
        return;
    }
    m_services.dialogs.message(qs(mapImportMessage(added)), tr("变量添加"), MsgIcon::Information);
}

void SerialTerminalPage::btnReadElfClick() {
    importSerialVariables(this, m_services, m_session->analysisSettings(), m_session->variables(),
                          [this] { showVariables(); });
}

void SerialTerminalPage::btnPlotVarsClick() {
    if (!m_plot) {
        // The window is created once and reused; when it is destroyed the pointer is reset, so the
        // plot gate and onVariablesDecoded stop using it.
        m_plot = new VariablePlotWindow(m_services.dialogs, m_session->plotSamples(), this);
        connect(m_plot, &QObject::destroyed, this, [this] { m_plot = nullptr; });
    }
    m_plot->show();
    m_plot->raise();
    m_plot->activateWindow();
}

// ---- command sets -----------------------------------------------------------------

void SerialTerminalPage::cbInteractiveClick() {
    const bool on = cbInteractive->isChecked();
    const bool master = cbMaster->isChecked();
    cbMaster->setEnabled(on);
    clbInteractive->setEnabled(on);
    vleInteractive->setEnabled(on);
    // Turning command sets off disables every command button and the loop box.
    if (!on) {
        for (QToolButton* b : {sbInterAdd, sbInterEdit, sbInterDel, sbInterSave})
            b->setEnabled(false);
        cbInterLoop->setEnabled(false);
        return;
    }
    // The master gets the framing modes back; the slave is forced to plain data.
    if (master) {
        rbMemMap->setEnabled(true);
        rbMultiVars->setEnabled(true);
    } else {
        plainDataStates();
    }
    sbInterAdd->setEnabled(true);
    sbInterSave->setEnabled(true);
    cbInterLoop->setEnabled(master);
    // As master, Edit and Delete need a selected current command; as slave, Delete is always
    // enabled.
    if (master && clbInteractive->currentItem() && clbInteractive->currentItem()->isSelected()) {
        sbInterEdit->setEnabled(true);
        sbInterDel->setEnabled(true);
    }
    if (!master)
        sbInterDel->setEnabled(true);
}

void SerialTerminalPage::cbMasterClick() {
    const bool master = cbMaster->isChecked();
    // The command list is shown for the master and the answer table for the slave.
    clbInteractive->setVisible(master);
    vleInteractive->setVisible(!master);
    cbInterLoop->setEnabled(master);
    if (master) {
        rbMemMap->setEnabled(true);
        rbMultiVars->setEnabled(true);
    } else {
        plainDataStates();
    }
}

void SerialTerminalPage::clbInteractiveClick() {
    QListWidgetItem* item = clbInteractive->currentItem();
    const bool selected = item != nullptr && item->isSelected();
    // A selected command is copied into the send memo; Edit and Delete also need command sets
    // turned on.
    if (selected)
        mDataSend->setPlainText(item->text());
    sbInterEdit->setEnabled(selected && cbInteractive->isChecked());
    sbInterDel->setEnabled(selected && cbInteractive->isChecked());
}

void SerialTerminalPage::vleInteractiveClick() {
    const int row = vleInteractive->currentRow();
    if (vleInteractive->rowCount() > 0 && row >= 0) {
        const QTableWidgetItem* answer = vleInteractive->item(row, 1);
        // The answer in column 1 goes to the send memo; a row without an answer cell gives empty
        // text.
        mDataSend->setPlainText(answer ? answer->text() : QString());
        sbInterDel->setEnabled(true);
    } else {
        sbInterDel->setEnabled(false);
    }
}

void SerialTerminalPage::sbInterAddClick() {
    if (!cbMaster->isChecked()) {
        // In slave mode a new empty row is added at the end only when every existing row can be
        // stored.
        if (refuseUnstorableSlaveCommand())
            return;
        vleInteractive->insertRow(vleInteractive->rowCount());
        return;
    }
    const QString text = mDataSend->toPlainText();
    if (text.isEmpty()) {
        error(tr("请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“添加”。"));
        mDataSend->setFocus();
        return;
    }
    // Each non-empty line of the memo becomes an unchecked command, with a trailing CR dropped:
    // "A\r\n\r\nB" adds "A" and "B".
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString command = line;
        if (command.endsWith(QLatin1Char('\r')))
            command.chop(1);
        if (command.isEmpty())
            continue;
        auto* item = new QListWidgetItem(command, clbInteractive);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void SerialTerminalPage::sbInterEditClick() {
    if (!cbMaster->isChecked())
        return;
    const QString text = mDataSend->toPlainText();
    if (text.isEmpty()) {
        error(tr("请在发送数据区键入要添加的命令（每行对应一个命令），然后点击“替换”。"));
        mDataSend->setFocus();
        return;
    }
    // Only the first line replaces the selected command.
    QString first = text.section(QLatin1Char('\n'), 0, 0);
    if (first.endsWith(QLatin1Char('\r')))
        first.chop(1);
    QListWidgetItem* item = clbInteractive->currentItem();
    if (!first.isEmpty() && item && item->isSelected())
        item->setText(first);
}

void SerialTerminalPage::sbInterDelClick() {
    if (cbMaster->isChecked()) {
        QListWidgetItem* item = clbInteractive->currentItem();
        if (item && item->isSelected())
            delete clbInteractive->takeItem(clbInteractive->row(item));
        // Runs again so that Edit and Delete follow the new current item.
        clbInteractiveClick();
        return;
    }
    const int row = vleInteractive->currentRow();
    // In slave mode the current table row is removed.
    if (row >= 0)
        vleInteractive->removeRow(row);
}

std::vector<SlaveAnswerRow> SerialTerminalPage::slaveRows() const {
    std::vector<SlaveAnswerRow> rows;
    // Missing cells become empty strings, and rows keep the table's order, so an index into the
    // result is also a table row.
    for (int r = 0; r < vleInteractive->rowCount(); ++r) {
        const QTableWidgetItem* key = vleInteractive->item(r, 0);
        const QTableWidgetItem* value = vleInteractive->item(r, 1);
        rows.push_back({key ? key->text().toStdString() : std::string(),
                        value ? value->text().toStdString() : std::string()});
    }
    return rows;
}

void SerialTerminalPage::setSlaveRows(const std::vector<SlaveAnswerRow>& rows) {
    // Clearing the count first drops every old item before the new rows are filled.
    vleInteractive->setRowCount(0);
    vleInteractive->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        vleInteractive->setItem(r, 0,
                                new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].command)));
        vleInteractive->setItem(r, 1,
                                new QTableWidgetItem(qs(rows[static_cast<size_t>(r)].answer)));
    }
}

bool SerialTerminalPage::refuseUnstorableSlaveCommand() {
    const std::vector<SlaveAnswerRow> rows = slaveRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        // Only the first problem row is reported; it is selected and focused, and true tells the
        // caller to stop.
        if (const auto problem = slaveCommandProblem(rows, r)) {
            error(qs(*problem));
            vleInteractive->setCurrentCell(static_cast<int>(r), 0);
            vleInteractive->setFocus();
            return true;
        }
    }
    return false;
}

void SerialTerminalPage::sbInterSaveClick() {
    // Nothing is written while an answer command would come back changed.
    if (refuseUnstorableSlaveCommand())
        return;
    // Commands are saved in list order; their check states are not saved.
    std::vector<std::string> commands;
    for (int i = 0; i < clbInteractive->count(); ++i)
        commands.push_back(clbInteractive->item(i)->text().toStdString());
    // A row without a command is never matched and cannot be a key of the
    // settings file.
    std::vector<SlaveAnswerRow> rows = slaveRows();
    std::erase_if(rows, [](const SlaveAnswerRow& row) { return row.command.empty(); });
    runHandler(m_services.dialogs, [&] {
        IniFile ini = m_services.settings();
        saveCommandSets(ini, commands, rows);
    });
}

void SerialTerminalPage::masterStep() {
    // Steps only with command sets on, as master, with the loop checked.
    if (!cbInteractive->isChecked() || !cbMaster->isChecked() || !cbInterLoop->isChecked())
        return;
    std::vector<bool> checked;
    for (int i = 0; i < clbInteractive->count(); ++i)
        checked.push_back(clbInteractive->item(i)->checkState() == Qt::Checked);
    std::optional<size_t> selected;
    // A current row of zero or more means currentItem() is not null.
    if (clbInteractive->currentRow() >= 0 && clbInteractive->currentItem()->isSelected())
        selected = static_cast<size_t>(clbInteractive->currentRow());
    // nextMasterCommand picks from the check states and the current selection; the pick becomes
    // current and its text goes to the send memo, which this method does not send.
    const std::optional<size_t> next = nextMasterCommand(checked, selected);
    if (!next)
        return;
    clbInteractive->setCurrentRow(static_cast<int>(*next));
    mDataSend->setPlainText(clbInteractive->item(static_cast<int>(*next))->text());
}

void SerialTerminalPage::answerAsSlave() {
    const std::vector<SlaveAnswerRow> rows = slaveRows();
    const std::optional<size_t> row = m_session->answerOnIdle(rows, cbSendBinary->isChecked());
    if (!row)
        return;
    // The index returned by the session is also the table row, because slaveRows keeps the table
    // order.
    vleInteractive->setCurrentCell(static_cast<int>(*row), 0);
    mDataSend->setPlainText(qs(rows[*row].answer));
    sendData();
}

// ---- settings ----------------------------------------------------------------------

void SerialTerminalPage::restoreAnalysisSettings() {
    runHandler(m_services.dialogs, [&] {
        const IniFile ini = m_services.settings();
        // Variables are replaced, commands are appended to the list, and slave rows are replaced
        // only when readSlaveAnswers returns some.
        m_session->variables() = readVariableScheme(ini);
        showVariables();
        for (const std::string& command : readMasterCommands(ini)) {
            auto* item = new QListWidgetItem(qs(command), clbInteractive);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        if (const auto rows = readSlaveAnswers(ini))
            setSlaveRows(*rows);
    });
    // The memory start takes effect with the page's settings only while the
    // memory map is chosen.
    int32_t start = 0;
    if (rbMemMap->isChecked())
        start = tryHexTextToInt(leMemStart->text().toStdString()).value_or(0);
    // setMemMapStart writes both the shared state and the analysis settings.
    m_session->setMemMapStart(start);
}
