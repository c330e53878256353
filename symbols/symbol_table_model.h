#pragma once

#include "symbols/program_symbols.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The symbols of one file as a table with a check box per row: name,
// address, size, type, memory. Thousands of rows: texts are made only for the
// rows a view shows, and checking many rows is one change.
class SymbolTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Address, Size, Type, Memory, ColumnCount };
    // Numbers for address and size, texts otherwise: what the columns sort by.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit SymbolTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setSymbols(std::vector<ProgramSymbol> symbols);
    const std::vector<ProgramSymbol>& symbols() const { return m_symbols; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool isChecked(int row) const { return m_checked[static_cast<size_t>(row)] != 0; }
    // Sets the rows' check boxes at once.
    void setChecked(const std::vector<int>& rows, bool checked);
    size_t checkedCount() const { return m_checkedCount; }
    // The checked symbols in the order of the file.
    std::vector<ProgramSymbol> checkedSymbols() const;

signals:
    void checkedCountChanged(qsizetype count);

private:
    std::vector<ProgramSymbol> m_symbols;
    std::vector<char> m_checked;
    size_t m_checkedCount = 0;
};

// Sorting and the filter of the picker: the name contains the filter text
// (without regard to case) and, when one is chosen, the memory matches.
class SymbolFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit SymbolFilterModel(SymbolTableModel* source, QObject* parent = nullptr);

    void setNameFilter(const QString& text);
    void setMemoryFilter(std::optional<SymbolMemory> memory);
    // Checks or clears every row the filter lets through.
    void setShownChecked(bool checked);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Straight from the symbols: no texts are made to sort thousands of rows.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    SymbolTableModel* m_source;
    std::string m_name; // lower case, UTF-8
    std::optional<SymbolMemory> m_memory;
};
