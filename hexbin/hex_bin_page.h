#pragma once

#include "app/tool_page.h"
#include "hexbin/crc.h"
#include "hexbin/hex_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

struct Services;
struct HexImageResult;

// The HEX/BIN page: conversion and compare of firmware images with the CRC
// group on the left, byte tables in C or assembler on the right.
class HexBinPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    explicit HexBinPage(Services& services, QWidget* parent = nullptr);

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override;
    void showStatus(StatusPanels& status) override;

    // Hex/Bin
    QGroupBox* GroupBox14 = nullptr;
    QLabel* lSource = nullptr;
    QLineEdit* edSource = nullptr;
    QPushButton* btnSource = nullptr;
    QLabel* lTarget = nullptr;
    QLineEdit* edTarget = nullptr;
    QPushButton* btnTarget = nullptr;
    QPlainTextEdit* mHexText = nullptr;
    QGroupBox* gbBin2Hex = nullptr;
    QLabel* lStartAddress = nullptr;
    QLineEdit* edStartAddress = nullptr;
    QPushButton* btnB2H = nullptr;
    QGroupBox* gbHex2Bin = nullptr;
    QLabel* lFillPattern = nullptr;
    QRadioButton* rbFill00 = nullptr;
    QRadioButton* rbFillFF = nullptr;
    QPushButton* btnHBLoad = nullptr;
    QCheckBox* cbHBCRCAppend = nullptr;
    QPushButton* btnHexCompare = nullptr;
    QCheckBox* cbHEXCMPIgnoreSize = nullptr;

    // CRC Setup
    QGroupBox* GroupBox19 = nullptr;
    QRadioButton* rbHBCRCCCITT = nullptr;
    QRadioButton* rbHBCRC16 = nullptr;
    QRadioButton* rbHBCRC32 = nullptr;
    QCheckBox* cbHBCRCLSB = nullptr;
    QLabel* lHBCRC = nullptr;
    QLineEdit* edHBCRC = nullptr;
    QPushButton* btnCRC = nullptr;

    // Hex/Bin To Text
    QGroupBox* GroupBox15 = nullptr;
    QPlainTextEdit* mBinText = nullptr;
    QLabel* lHTNote = nullptr;
    QGroupBox* GroupBox16 = nullptr;
    QRadioButton* rbHTC = nullptr;
    QRadioButton* rbHTASM = nullptr;
    QLabel* lHTDB = nullptr;
    QLineEdit* edHTDB = nullptr;
    QGroupBox* gbHTHex = nullptr;
    QRadioButton* rbHTPre = nullptr;
    QRadioButton* rbHTPost = nullptr;
    QLineEdit* edHTFix = nullptr;
    QPushButton* btnHTLoad = nullptr;
    QPushButton* btnLoadHex = nullptr;
    QPushButton* btnHTCopy = nullptr;

    void btnSourceClick();
    void btnTargetClick();
    void btnB2HClick();
    void btnHBLoadClick();
    void btnHexCompareClick();
    void btnCRCClick();
    void rbHBCRCCCITTClick();
    void rbHBCRC16Click();
    void rbHBCRC32Click();
    void rbHTCClick();
    void rbHTASMClick();
    void btnHTLoadClick();
    void btnLoadHexClick();
    void btnHTCopyClick();

private:
    void createHexBinGroup();
    void createCrcGroup();
    void createTextGroup();
    void connectControls();

    CrcKind chosenCrc() const;
    TextStyle chosenTextStyle() const;
    void setAsmControlsEnabled(bool enabled);
    void showLines(const std::vector<std::string>& lines);
    // Asks for a file and reads it; nullopt when the user cancels or the file
    // cannot be read (the error is shown).
    std::optional<std::vector<uint8_t>> loadChosenFile(const QString& filter,
                                                       const QString& defaultExt);
    void showReadMessages(const HexImageResult& result);
    // The page's error messages, all titled "错误".
    void error(const QString& text);

    Services& m_services;
};
