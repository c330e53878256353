/*
 * Holds the picker's symbols and their check marks. SymbolTableModel keeps the symbols with a
 * parallel vector of check flags and a running checked count, and shows check boxes only in the
 * name column. SymbolFilterModel sits on top of it: it hides rows by memory and by a lowercase
 * name substring, and it sorts with its own comparison for each column. To check or clear rows in
 * bulk, the proxy maps its shown rows back to source rows. Every check change goes through
 * setChecked, which keeps the count in step and signals it.
 */
#include "symbols/symbol_table_model.h"

#include <algorithm>
#include <cctype>

namespace {

// Compares character by character after ASCII lowering, so "Gain" and "gain" tie and neither is
// less than the other.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Upper-case hex padded to at least four digits: 0x60 reads 0x0060, while 0x800100 keeps all six
// digits.
QString hexAddress(uint64_t address) {
    return QStringLiteral("0x") +
           QString::number(address, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

void SymbolTableModel::setSymbols(std::vector<ProgramSymbol> symbols) {
    beginResetModel();
    m_symbols = std::move(symbols);
    // The check flags run parallel to the symbols and start cleared, so each index matches its
    // row.
    m_checked.assign(m_symbols.size(), 0);
    m_checkedCount = 0;
    endResetModel();
    // A reset drops every check, so listeners hear a count of zero.
    emit checkedCountChanged(0);
}

int SymbolTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_symbols.size());
}

int SymbolTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SymbolTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProgramSymbol& s = m_symbols[static_cast<size_t>(index.row())];
    const int column = index.column();
    // Only the name column carries a check box.
    if (role == Qt::CheckStateRole && column == Name)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    // SortRole gives numbers for address and size, so 0x100 ranks above 0xFF; the other columns
    // fall through to their display text.
    if (role == SortRole) {
        if (column == Address)
            return QVariant::fromValue<qulonglong>(s.address);
        if (column == Size)
            return QVariant::fromValue<qulonglong>(s.size);
    }
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    switch (column) {
    case Name:
        return QString::fromStdString(s.name);
    case Address:
        return hexAddress(s.address);
    case Size:
        return QString::number(s.size);
    case Type:
        return QString::fromStdString(s.type);
    case Memory:
        return QString::fromStdString(memoryName(s.memory));
    default:
        return {};
    }
}

bool SymbolTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != Name)
        return false;
    // Any check-state value other than Checked clears the row.
    setChecked({index.row()}, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SymbolTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Name)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SymbolTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("名称");
    case Address:
        return tr("地址");
    case Size:
        return tr("长度");
    case Type:
        return tr("类型");
    case Memory:
        return tr("内存");
    default:
        return {};
    }
}

void SymbolTableModel::setChecked(const std::vector<int>& rows, bool checked) {
    // first and last bracket the changed rows, so one dataChanged signal covers them all; they
    // start outside the row range, so a batch that changes nothing is caught below.
    int first = rowCount();
    int last = -1;
    for (int row : rows) {
        // Rows out of range, or already in the wanted state, are skipped and leave the count
        // unchanged.
        if (row < 0 || row >= rowCount() || isChecked(row) == checked)
            continue;
        m_checked[static_cast<size_t>(row)] = checked ? 1 : 0;
        m_checkedCount += checked ? 1 : -1;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last < 0)
        return;
    // The range may include unchanged rows between first and last; views then repaint those rows
    // as well.
    emit dataChanged(index(first, Name), index(last, Name), {Qt::CheckStateRole});
    emit checkedCountChanged(static_cast<qsizetype>(m_checkedCount));
}

std::vector<ProgramSymbol> SymbolTableModel::checkedSymbols() const {
    std::vector<ProgramSymbol> out;
    out.reserve(m_checkedCount);
    // Keeps source order, not the order the view is sorted in.
    for (size_t i = 0; i < m_symbols.size(); ++i)
        if (m_checked[i])
            out.push_back(m_symbols[i]);
    return out;
}

SymbolFilterModel::SymbolFilterModel(SymbolTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(source);
    // The sort role is set to SortRole, but lessThan below makes its own comparisons from the
    // symbols.
    setSortRole(SymbolTableModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void SymbolFilterModel::setNameFilter(const QString& text) {
    // The filter text is trimmed and lowered once here, so filterAcceptsRow only lowers the symbol
    // names; an unchanged filter skips refiltering.
    const std::string name = lowerAscii(text.trimmed().toStdString());
    if (name == m_name)
        return;
    m_name = name;
    invalidateFilter();
}

void SymbolFilterModel::setMemoryFilter(std::optional<SymbolMemory> memory) {
    if (memory == m_memory)
        return;
    m_memory = memory;
    invalidateFilter();
}

void SymbolFilterModel::setShownChecked(bool checked) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(rowCount()));
    // Collects the source rows behind each row the filter shows, so hidden rows keep their check
    // state.
    for (int row = 0; row < rowCount(); ++row)
        rows.push_back(mapToSource(index(row, 0)).row());
    m_source->setChecked(rows, checked);
}

bool SymbolFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const ProgramSymbol& s = m_source->symbols()[static_cast<size_t>(sourceRow)];
    // The memory test runs first; with no memory set, every row passes it.
    if (m_memory && s.memory != *m_memory)
        return false;
    if (m_name.empty())
        return true;
    // Case-insensitive substring search: each byte of the name is lowered, while the needle is
    // already lowercase; for example, the filter "gain" matches cal.Gain[2].
    const auto found =
        std::search(s.name.begin(), s.name.end(), m_name.begin(), m_name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    return found != s.name.end();
}

bool SymbolFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto& symbols = m_source->symbols();
    const ProgramSymbol& a = symbols[static_cast<size_t>(left.row())];
    const ProgramSymbol& b = symbols[static_cast<size_t>(right.row())];
    // The column of the left index chooses the comparison; names and any unlisted column compare
    // ignoring case.
    switch (left.column()) {
    case SymbolTableModel::Address:
        return a.address < b.address;
    case SymbolTableModel::Size:
        return a.size < b.size;
    case SymbolTableModel::Type:
        return lessIgnoringCase(a.type, b.type);
    case SymbolTableModel::Memory:
        // Memory sorts by its name, so ascending order is CODE, EEPROM, RAM.
        return memoryName(a.memory) < memoryName(b.memory);
    default:
        return lessIgnoringCase(a.name, b.name);
    }
}
