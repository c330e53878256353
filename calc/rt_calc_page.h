/*
 * Declares a Qt widget that is also a ToolPage and returns itself as the page's widget. It keeps
 * the thermistor grid's content in an RtTable of its own, which the QTableWidget sgRTVal shows.
 * Every control is a public pointer that starts as null. The public Click and KeyPress methods are
 * the handlers for those controls. The private helpers read and move the grid cursor as a GridCell
 * and report failures, file failures with an RtFileError.
 */
#pragma once

#include "app/tool_page.h"
#include "calc/rt_table.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QWidget>

#include <string>

// Only declared here: the page keeps a reference to it, so the full type is needed only where the
// constructor is defined.
struct Services;

// The thermistor table and keypad page: the R-T grid with its data files, the
// ADC lookup table in C or assembler, and the keypad codes.
class RtCalcPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    // Stores the reference in m_services, so the Services object must outlive the page.
    explicit RtCalcPage(Services& services, QWidget* parent = nullptr);

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;

    // Start-up steps.
    void writeRtGridHeader();
    void btnRTHelpClick();

    // Handlers.
    void btnRTFileClick();
    void btnRTSaveClick();
    void btnRTClearClick();
    void sgRTValKeyPress(QChar key);
    void cbTIncClick();
    void btnRTCalcClick();
    void Button1Click();
    void rbRTCStyleClick();
    void rbRTASMStyleClick();
    void btnADBTNCalcClick();

    // The grid's content, hidden rows included.
    const RtTable& table() const { return m_table; }

    // "传感器设定"
    QGroupBox* gbSensor = nullptr;
    QTableWidget* sgRTVal = nullptr;
    QPushButton* btnRTFile = nullptr;
    QPushButton* btnRTSave = nullptr;
    QPushButton* btnRTClear = nullptr;
    QCheckBox* cbTInc = nullptr;
    QLineEdit* edTStep = nullptr;

    // Divider.
    QLabel* Image1 = nullptr;
    QRadioButton* rbCir1 = nullptr;
    QRadioButton* rbCir2 = nullptr;
    QLineEdit* edR = nullptr;
    QGroupBox* gbBits = nullptr;
    QRadioButton* rbRT8Bits = nullptr;
    QRadioButton* rbRT10Bits = nullptr;

    // "转换结果"
    QGroupBox* gbResult = nullptr;
    QRadioButton* rbRTCStyle = nullptr;
    QRadioButton* rbRTASMStyle = nullptr;
    QLineEdit* edDB = nullptr;
    QGroupBox* gbHexExpress = nullptr;
    QRadioButton* rbRTPrefix = nullptr;
    QRadioButton* rbRTPostfix = nullptr;
    QLineEdit* edRTFix = nullptr;
    QPlainTextEdit* mRT = nullptr;
    QPushButton* btnRTCalc = nullptr;
    QPushButton* btnRTHelp = nullptr;
    QPushButton* Button1 = nullptr;

    // "AD通道键值计算"
    QGroupBox* gbKeypad = nullptr;
    QRadioButton* rbADBTNSerial = nullptr;
    QRadioButton* rbADBTNParallel = nullptr;
    QCheckBox* cbADBTNCombineKeys = nullptr;
    QPushButton* btnADBTNCalc = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    void showTable();
    void cellEdited(int row, int column);
    // GridCell counts columns from 0, temperature then resistance, and rows from 1, the first data
    // row below the header.
    GridCell currentCell() const;
    void setCurrentCell(GridCell cell);
    void appendMemoLine(const std::string& line);
    void error(const QString& text);
    void fileError(const QString& path, const RtFileError& failure);

    Services& m_services;
    // May hold texts of rows beyond its row count, and table() hands these out too.
    RtTable m_table;
    bool m_showingTable = false;
};
