#pragma once

#include "app/code_output.h"
#include "app/file_work.h"
#include "app/tool_page.h"
#include "hexbin/crc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <cstdint>

struct Services;
struct HexImageResult;
struct FileFailure;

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

    // The file work of the buttons runs here; tests wait for its finished().
    FileWorkRunner& fileWork() { return m_work; }

private:
    void createHexBinGroup();
    void createCrcGroup();
    void createTextGroup();
    void connectControls();

    CrcKind chosenCrc() const;
    CodeOutputOptions chosenCodeOptions() const;
    void setAsmControlsEnabled(bool enabled);
    void setActionsEnabled(bool enabled);
    // Asks before an existing target is replaced; true to go on.
    bool mayWriteTarget(const QString& target);
    // Runs `work` off the GUI thread with the action buttons disabled.
    template <class Result>
    void startWork(const QString& label, std::function<Result(const WorkHooks&)> work,
                   std::function<void(Result)> done);
    // Asks for a file for the text table and builds the table off the GUI thread.
    void loadTable(const QString& filter, const QString& defaultExt, bool hex);
    // The page's error messages, all titled "错误".
    void error(const QString& text);
    void fileError(const QString& path, const QString& what, const FileFailure& failure);

    Services& m_services;
    QButtonGroup* m_fillGroup = nullptr;
    QButtonGroup* m_crcGroup = nullptr;
    QButtonGroup* m_codeGroup = nullptr;
    QButtonGroup* m_markerGroup = nullptr;
    FileWorkRunner m_work{this};
};
