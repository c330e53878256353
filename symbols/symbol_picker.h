#pragma once

#include "symbols/program_symbols.h"
#include "symbols/symbol_table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <optional>
#include <vector>

// Lets the user check the symbols of a firmware file to take: a list that
// filters by name and memory and sorts by any column.
class SymbolPickerDialog : public QDialog {
    Q_OBJECT
public:
    // `memory` is the memory shown first; nullopt shows all.
    SymbolPickerDialog(SymbolTable table, const QString& fileName,
                       std::optional<SymbolMemory> memory, QWidget* parent = nullptr);

    std::vector<ProgramSymbol> pickedSymbols() const { return m_model->checkedSymbols(); }
    SymbolTableModel* model() const { return m_model; }
    SymbolFilterModel* proxy() const { return m_proxy; }

    QLabel* lSymbolNotes = nullptr;
    QLineEdit* edSymbolFilter = nullptr;
    QComboBox* cbSymbolMemory = nullptr;
    QTableView* tvSymbols = nullptr;
    QLabel* lSymbolCount = nullptr;
    QPushButton* btnSymbolCheckShown = nullptr;
    QPushButton* btnSymbolClearShown = nullptr;
    QPushButton* btnSymbolOk = nullptr;
    QPushButton* btnSymbolCancel = nullptr;

private:
    void showCount();

    SymbolTableModel* m_model;
    SymbolFilterModel* m_proxy;
};
