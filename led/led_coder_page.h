#pragma once

#include "app/tool_page.h"
#include "led/position_edit.h"
#include "led/segment_control.h"
#include "led/segment_layout.h"
#include "led/value_list_grid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class IniFile;
class QButtonGroup;
struct Services;

// The LED segment encoder page: position schemes and saved patterns, the
// clickable segment picture with the glyph list, and the code emitter.
class LedCoderPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    explicit LedCoderPage(Services& services, QWidget* parent = nullptr);

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;
    void restoreFromSettings() override { restoreLed7Lists(); }

    LedType ledType() const;

    // Start-up steps.
    void setDiagonalOutlines();
    void restoreLed7Lists();

    // Layout switch and patterns.
    void selectLedType(LedType type);
    void btnLEDSaveClick();
    void btnLEDDeleteClick();
    void applyPattern();

    // Segment picture and glyph list.
    void toggleSegment(SegmentControl* segment);
    void showGlyph();
    void addGlyph();
    void replaceGlyph();
    void deleteGlyph();
    // Writes `rows` into the glyph section of the current type. False, after
    // reporting the file error, when the file could not be written.
    bool saveGlyphList(const std::vector<ValueRow>& rows);

    // Encoder.
    void encodeTable();
    void showLedHelp();
    void copyLedResult();
    void setAsmOptionsEnabled(bool enabled);

    // The position edits of a layout in glyph bit order.
    const std::vector<PositionEdit*>& positionEdits(LedType type) const;
    // The segment control of a segment name ("A", "G1", ...).
    SegmentControl* segment(const QString& name) const;

    QGroupBox* gbLEDSettings = nullptr;
    QGroupBox* gbLEDType = nullptr;
    QRadioButton* rbLED16 = nullptr;
    QRadioButton* rbLED14 = nullptr;
    QRadioButton* rbLED7 = nullptr;
    QLabel* l16Bits = nullptr;
    QLabel* l14Bits = nullptr;
    QLabel* l7Bits = nullptr;
    PositionEdit *edLED16A1 = nullptr, *edLED16A2 = nullptr, *edLED16B = nullptr,
                 *edLED16C = nullptr, *edLED16D1 = nullptr, *edLED16D2 = nullptr,
                 *edLED16E = nullptr, *edLED16F = nullptr, *edLED16G1 = nullptr,
                 *edLED16G2 = nullptr, *edLED16H = nullptr, *edLED16J = nullptr,
                 *edLED16K = nullptr, *edLED16L = nullptr, *edLED16M = nullptr, *edLED16N = nullptr;
    PositionEdit *edLED14A = nullptr, *edLED14B = nullptr, *edLED14C = nullptr, *edLED14D = nullptr,
                 *edLED14E = nullptr, *edLED14F = nullptr, *edLED14G1 = nullptr,
                 *edLED14G2 = nullptr, *edLED14H = nullptr, *edLED14J = nullptr,
                 *edLED14K = nullptr, *edLED14L = nullptr, *edLED14M = nullptr, *edLED14N = nullptr;
    PositionEdit *edLED7A = nullptr, *edLED7B = nullptr, *edLED7C = nullptr, *edLED7D = nullptr,
                 *edLED7E = nullptr, *edLED7F = nullptr, *edLED7G = nullptr;
    QLabel* Label11 = nullptr;
    ValueListGrid* vlLEDPatterns = nullptr;
    QPushButton* btnLEDSave = nullptr;
    QPushButton* btnLEDDelete = nullptr;

    SegmentControl *stA = nullptr, *stB = nullptr, *stC = nullptr, *stD = nullptr, *stE = nullptr,
                   *stF = nullptr, *stG = nullptr, *stA1 = nullptr, *stA2 = nullptr,
                   *stD1 = nullptr, *stD2 = nullptr, *stG1 = nullptr, *stG2 = nullptr,
                   *stH = nullptr, *stJ = nullptr, *stK = nullptr, *stL = nullptr, *stM = nullptr,
                   *stN = nullptr;
    QGroupBox* gbClickMode = nullptr;
    QRadioButton* rbGraphPatt = nullptr;
    QRadioButton* rbPosPatt = nullptr;
    QLabel* Label7 = nullptr;
    ValueListGrid* vleLEDCodec = nullptr;
    QLineEdit* edChar = nullptr;
    QLineEdit* edCodec = nullptr;
    QPushButton* btnCharAdd = nullptr;
    QPushButton* btnCharReplace = nullptr;
    QPushButton* btnCharDel = nullptr;

    QPushButton* btnEncode = nullptr;
    QCheckBox* cbLEDReverse = nullptr;
    QGroupBox* gbEncodeResult = nullptr;
    QPlainTextEdit* mLEDCode = nullptr;
    QGroupBox* gbCodeType = nullptr;
    QRadioButton* rbC = nullptr;
    QRadioButton* rbASM = nullptr;
    QLabel* lDataDef = nullptr;
    QLineEdit* edLEDDB = nullptr;
    QGroupBox* gbHex = nullptr;
    QRadioButton* rbPre = nullptr;
    QRadioButton* rbPost = nullptr;
    QLineEdit* edHex = nullptr;
    QGroupBox* gbCodeBits = nullptr;
    QRadioButton* rb4Bits = nullptr;
    QRadioButton* rb8Bits = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnCopyTo = nullptr;

private:
    void createSettingsGroup();
    void createSegments();
    void createPositionRow(LedType type, QLabel*& caption, const QString& text, int top);
    void createGlyphEditor();
    void createResultGroup();
    void connectControls();

    std::vector<std::string> positionTexts(LedType type) const;
    // Everything a switch of layout does except reloading the lists.
    void showLayout(LedType type);
    void reloadLists(LedType type);
    void showError(const QString& text);
    QRadioButton* typeRadio(LedType type) const;
    QButtonGroup* exclusiveGroup(std::initializer_list<QRadioButton*> buttons);
    // Runs one write of the settings file. False, after reporting the file
    // error, when the file could not be written.
    bool writeSettings(const std::function<void(IniFile&)>& write);

    Services& m_services;
    // The layout on show; only a change of it resets the editor and reloads
    // the lists.
    LedType m_ledType = LedType::Led7;
    std::map<LedType, std::vector<PositionEdit*>> m_positionEdits;
    std::vector<SegmentControl*> m_segments;
};
