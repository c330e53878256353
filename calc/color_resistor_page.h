/*
 * Declares the colour-band resistor page, a widget that is also its own ToolPage, with its child
 * widgets as public pointers and the band state in m_bands. Each colour button handler passes a
 * band number (1 to 5) and a BandColour to chooseColour, which by its comment updates m_bands, the
 * band's label and stripe, and then the value. The unit handlers only call showResistor, because
 * the unit changes how the value is written, not the bands. Bands 1 to 3 offer the ten digit
 * colours, band 4 adds gold and silver for fractional multipliers, and band 5 offers tolerance
 * colours.
 */
#pragma once

#include "app/tool_page.h"
#include "calc/resistor_bands.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>

struct Services;
class QButtonGroup;
class ResistorBody;
class ResistorPicture;

// The colour-band resistor reader: one colour button per band and value,
// the drawn resistor shows the chosen bands, and the value and tolerance
// follow every click.
class ColorResistorPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    explicit ColorResistorPage(Services& services, QWidget* parent = nullptr);

    // The page is its own widget, so the ToolPage interface hands out this same object.
    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;

    // Back to black-brown-black-black-gold: 1 ohm, ±5 %.
    void setInitialResistorState();

    // Recomputes the value and tolerance texts from the bands, the band count
    // and the unit.
    void showResistor();

    // The band count changes the value without any band changing, because resistorValue counts the
    // third digit only with five bands.
    void rb4ColorClick();
    void rb5ColorClick();
    // formatResistance is the only place the unit is used, to scale the shown number; m_bands
    // stays as it is, so recomputing the texts is all a unit change needs.
    void rbOmeClick() { showResistor(); }
    void rbKOmeClick() { showResistor(); }
    void rbMOmeClick() { showResistor(); }

    // Bands 1 to 3 read Black to White as the digits 0 to 9, so chooseColour(1, Black) makes the
    // first digit 0.
    void sb1BlackClick() { chooseColour(1, BandColour::Black); }
    void sb1BrownClick() { chooseColour(1, BandColour::Brown); }
    void sb1RedClick() { chooseColour(1, BandColour::Red); }
    void sb1OrangeClick() { chooseColour(1, BandColour::Orange); }
    void sb1YellowClick() { chooseColour(1, BandColour::Yellow); }
    void sb1GreenClick() { chooseColour(1, BandColour::Green); }
    void sb1BlueClick() { chooseColour(1, BandColour::Blue); }
    void sb1PurpleClick() { chooseColour(1, BandColour::Purple); }
    void sb1GrayClick() { chooseColour(1, BandColour::Gray); }
    void sb1WhiteClick() { chooseColour(1, BandColour::White); }
    void sb2BlackClick() { chooseColour(2, BandColour::Black); }
    void sb2BrownClick() { chooseColour(2, BandColour::Brown); }
    void sb2RedClick() { chooseColour(2, BandColour::Red); }
    void sb2OrangeClick() { chooseColour(2, BandColour::Orange); }
    void sb2YellowClick() { chooseColour(2, BandColour::Yellow); }
    void sb2GreenClick() { chooseColour(2, BandColour::Green); }
    void sb2BlueClick() { chooseColour(2, BandColour::Blue); }
    void sb2PurpleClick() { chooseColour(2, BandColour::Purple); }
    void sb2GrayClick() { chooseColour(2, BandColour::Gray); }
    void sb2WhiteClick() { chooseColour(2, BandColour::White); }
    void sb3BlackClick() { chooseColour(3, BandColour::Black); }
    void sb3BrownClick() { chooseColour(3, BandColour::Brown); }
    void sb3RedClick() { chooseColour(3, BandColour::Red); }
    void sb3OrangeClick() { chooseColour(3, BandColour::Orange); }
    void sb3YellowClick() { chooseColour(3, BandColour::Yellow); }
    void sb3GreenClick() { chooseColour(3, BandColour::Green); }
    void sb3BlueClick() { chooseColour(3, BandColour::Blue); }
    void sb3PurpleClick() { chooseColour(3, BandColour::Purple); }
    void sb3GrayClick() { chooseColour(3, BandColour::Gray); }
    void sb3WhiteClick() { chooseColour(3, BandColour::White); }
    // Band 4 is the multiplier: the ten digit colours give 1 to 1e9, and gold and silver give 0.1
    // and 0.01. In four-band mode, brown and black in bands 1 and 2 with a gold band 4 read 10 ×
    // 0.1 = 1 ohm.
    void sb4BlackClick() { chooseColour(4, BandColour::Black); }
    void sb4BrownClick() { chooseColour(4, BandColour::Brown); }
    void sb4RedClick() { chooseColour(4, BandColour::Red); }
    void sb4OrangeClick() { chooseColour(4, BandColour::Orange); }
    void sb4YellowClick() { chooseColour(4, BandColour::Yellow); }
    void sb4GreenClick() { chooseColour(4, BandColour::Green); }
    void sb4BlueClick() { chooseColour(4, BandColour::Blue); }
    void sb4PurpleClick() { chooseColour(4, BandColour::Purple); }
    void sb4GrayClick() { chooseColour(4, BandColour::Gray); }
    void sb4WhiteClick() { chooseColour(4, BandColour::White); }
    void sb4GoldClick() { chooseColour(4, BandColour::Gold); }
    void sb4SilverClick() { chooseColour(4, BandColour::Silver); }
    void sb5BlackClick() { chooseColour(5, BandColour::None); }
    // Band 5 is the tolerance, and its table text becomes m_bands.toleranceText; brown, for
    // example, gives "±1%".
    void sb5BrownClick() { chooseColour(5, BandColour::Brown); }
    void sb5RedClick() { chooseColour(5, BandColour::Red); }
    void sb5GoldClick() { chooseColour(5, BandColour::Gold); }
    void sb5SilverClick() { chooseColour(5, BandColour::Silver); }
    void sb5GreenClick() { chooseColour(5, BandColour::Green); }
    void sb5BlueClick() { chooseColour(5, BandColour::Blue); }
    void sb5PurpleClick() { chooseColour(5, BandColour::Purple); }
    void sb5GrayClick() { chooseColour(5, BandColour::None); }
    void sb5WhiteClick() { chooseColour(5, BandColour::White); }

    QGroupBox* gbColorResister = nullptr;
    // The bare body and leads; the page lays its stripe labels over this widget's middle().
    ResistorBody* imgResister = nullptr;
    QLabel *lColor1 = nullptr, *lColor2 = nullptr, *lColor3 = nullptr, *lColor4 = nullptr,
           *lColor5 = nullptr;
    QLabel *lCl1 = nullptr, *lCl2 = nullptr, *lCl3 = nullptr, *lCl4 = nullptr, *lCl5 = nullptr;
    QLabel* lColor = nullptr;
    QLabel* lResister = nullptr;
    QLabel* lPrecision = nullptr;
    QGroupBox* gbUnit = nullptr;
    QRadioButton *rbOme = nullptr, *rbKOme = nullptr, *rbMOme = nullptr;
    QGroupBox* gbType = nullptr;
    QRadioButton *rb4Color = nullptr, *rb5Color = nullptr;
    QPushButton *sb1Black = nullptr, *sb1Brown = nullptr, *sb1Red = nullptr, *sb1Orange = nullptr,
                *sb1Yellow = nullptr, *sb1Green = nullptr, *sb1Blue = nullptr, *sb1Purple = nullptr,
                *sb1Gray = nullptr, *sb1White = nullptr;
    QPushButton *sb2Black = nullptr, *sb2Brown = nullptr, *sb2Red = nullptr, *sb2Orange = nullptr,
                *sb2Yellow = nullptr, *sb2Green = nullptr, *sb2Blue = nullptr, *sb2Purple = nullptr,
                *sb2Gray = nullptr, *sb2White = nullptr;
    QPushButton *sb3Black = nullptr, *sb3Brown = nullptr, *sb3Red = nullptr, *sb3Orange = nullptr,
                *sb3Yellow = nullptr, *sb3Green = nullptr, *sb3Blue = nullptr, *sb3Purple = nullptr,
                *sb3Gray = nullptr, *sb3White = nullptr;
    QPushButton *sb4Black = nullptr, *sb4Brown = nullptr, *sb4Red = nullptr, *sb4Orange = nullptr,
                *sb4Yellow = nullptr, *sb4Green = nullptr, *sb4Blue = nullptr, *sb4Purple = nullptr,
                *sb4Gray = nullptr, *sb4White = nullptr, *sb4Gold = nullptr, *sb4Silver = nullptr;
    QPushButton *sb5Black = nullptr, *sb5Brown = nullptr, *sb5Red = nullptr, *sb5Gold = nullptr,
                *sb5Silver = nullptr, *sb5Green = nullptr, *sb5Blue = nullptr, *sb5Purple = nullptr,
                *sb5Gray = nullptr, *sb5White = nullptr;
    // A drawn resistor whose bands are fixed when it is built, unlike imgResister, whose stripes
    // follow the clicks.
    ResistorPicture* imgSample = nullptr;

    QGroupBox* gbResisterBase = nullptr;
    QWidget* imgMarking = nullptr;
    QPlainTextEdit* mResisterBase = nullptr;

private:
    void createResistorGroup();
    void createColourButtons();
    void createReferenceGroup();
    // Sets band `band` (1 to 5) to `colour`: the field, the band's label and
    // stripe, then the value.
    void chooseColour(int band, BandColour colour);
    void showBandColour(int band, BandColour colour);
    void setBandCount(int count);

    // The state that chooseColour changes and showResistor reads. Default-constructed, it is the 1
    // ohm, ±5 % state that kInitialBandColours shows.
    ResistorBands m_bands;
    QButtonGroup* m_units = nullptr;
    QButtonGroup* m_bandCounts = nullptr;
    // One stripe label and one name label per band, five of each, matching the band numbers 1 to 5
    // that chooseColour takes.
    std::array<QLabel*, 5> m_stripes{};
    std::array<QLabel*, 5> m_bandNames{};
};
