/*
 * Builds the symbol picker. The table's symbols go into a SymbolTableModel, which is viewed
 * through a SymbolFilterModel that filters by name and memory and sorts by column. The filter
 * edit, the memory combo and the two check buttons drive the proxy. Filter changes and the model's
 * checkedCountChanged signal refresh the count label. A notes label holds the table's detail
 * sentence and its first notes. After accept, pickedSymbols reads the checked rows from the model.
 */
#include "symbols/symbol_picker.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Notes beyond these lines are only counted: a file with many bit fields
// would otherwise push the list off the screen.
constexpr size_t kShownNotes = 4;

// The order matches the combo entries that follow "all memory": combo index i maps to kMemories[i
// - 1].
const SymbolMemory kMemories[] = {SymbolMemory::Ram, SymbolMemory::Code, SymbolMemory::Eeprom};

// Joins the detail sentence, when there is one, with at most kShownNotes notes and one line
// counting the rest; for example, six notes show four plus a line counting 2.
QString notesText(const SymbolTable& table) {
    QStringList lines;
    if (const std::string detail = detailNote(table.detail); !detail.empty())
        lines << QString::fromStdString(detail);
    for (size_t i = 0; i < table.notes.size() && i < kShownNotes; ++i)
        lines << QString::fromStdString(table.notes[i]);
    if (table.notes.size() > kShownNotes)
        lines << QCoreApplication::translate("SymbolPicker", "……还有%1条说明")
                     .arg(table.notes.size() - kShownNotes);
    return lines.join(QLatin1Char('\n'));
}

// Sets the object name so the widget can be found by name, and returns the widget so creation and
// naming fit in one expression.
template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

SymbolPickerDialog::SymbolPickerDialog(SymbolTable table, const QString& fileName,
                                       std::optional<SymbolMemory> memory, QWidget* parent)
    : QDialog(parent), m_model(new SymbolTableModel(this)),
      m_proxy(new SymbolFilterModel(m_model, this)) {
    setObjectName(QStringLiteral("frmSymbols"));
    setWindowTitle(tr("选择变量 - ") + fileName);
    resize(720, 520);

    // The notes text is built before the symbols are moved out of the table.
    const QString notes = notesText(table);
    m_model->setSymbols(std::move(table.symbols));

    lSymbolNotes = named(new QLabel(notes, this), "lSymbolNotes");
    lSymbolNotes->setWordWrap(true);
    // A typed table with no notes hides the label, so the label takes no space.
    lSymbolNotes->setVisible(!notes.isEmpty());

    edSymbolFilter = named(new QLineEdit(this), "edSymbolFilter");
    edSymbolFilter->setPlaceholderText(tr("按名称筛选"));
    edSymbolFilter->setClearButtonEnabled(true);
    cbSymbolMemory = named(new QComboBox(this), "cbSymbolMemory");
    cbSymbolMemory->addItem(tr("全部内存"));
    for (SymbolMemory m : kMemories)
        cbSymbolMemory->addItem(QString::fromStdString(memoryName(m)));

    tvSymbols = named(new QTableView(this), "tvSymbols");
    tvSymbols->setModel(m_proxy);
    tvSymbols->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSymbols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSymbols->setWordWrap(false);
    tvSymbols->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured row by row.
    tvSymbols->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvSymbols->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    tvSymbols->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvSymbols->horizontalHeader()->setStretchLastSection(true);
    // Widths for name, address, size and type; the fifth column, memory, is last and stretches.
    const int widths[] = {260, 90, 60, 180};
    for (int c = 0; c < 4; ++c)
        tvSymbols->setColumnWidth(c, widths[c]);
    // The file's order first (members below their symbol); a click on a
    // header sorts by that column.
    tvSymbols->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Sorting is enabled only after the indicator is set to -1; enabling it with a column
    // indicator would sort at once and lose the file's order.
    tvSymbols->setSortingEnabled(true);

    lSymbolCount = named(new QLabel(this), "lSymbolCount");
    btnSymbolCheckShown = named(new QPushButton(tr("全选显示的"), this), "btnSymbolCheckShown");
    btnSymbolClearShown = named(new QPushButton(tr("不选显示的"), this), "btnSymbolClearShown");
    btnSymbolOk = named(new QPushButton(tr("确   定"), this), "btnSymbolOk");
    btnSymbolCancel = named(new QPushButton(tr("取   消"), this), "btnSymbolCancel");
    btnSymbolOk->setDefault(true);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(edSymbolFilter, 1);
    filterRow->addWidget(cbSymbolMemory);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btnSymbolCheckShown);
    buttonRow->addWidget(btnSymbolClearShown);
    buttonRow->addWidget(lSymbolCount, 1);
    buttonRow->addWidget(btnSymbolOk);
    buttonRow->addWidget(btnSymbolCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lSymbolNotes);
    layout->addLayout(filterRow);
    layout->addWidget(tvSymbols, 1);
    layout->addLayout(buttonRow);

    // Two slots hang on textChanged, and Qt calls them in connection order: the proxy refilters
    // first, so showCount then reads the new number of shown rows.
    connect(edSymbolFilter, &QLineEdit::textChanged, m_proxy, &SymbolFilterModel::setNameFilter);
    connect(cbSymbolMemory, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is all memory, which clears the filter; indices 1 to 3 pick the matching
        // kMemories entry.
        m_proxy->setMemoryFilter(index <= 0 ? std::nullopt : std::optional(kMemories[index - 1]));
        showCount();
    });
    connect(edSymbolFilter, &QLineEdit::textChanged, this, [this] { showCount(); });
    connect(btnSymbolCheckShown, &QPushButton::clicked, this,
            [this] { m_proxy->setShownChecked(true); });
    connect(btnSymbolClearShown, &QPushButton::clicked, this,
            [this] { m_proxy->setShownChecked(false); });
    connect(m_model, &SymbolTableModel::checkedCountChanged, this, [this] { showCount(); });
    connect(btnSymbolOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSymbolCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Choosing the initial memory fires currentIndexChanged, which sets the proxy filter; the
    // index is the memory's position in kMemories plus one, so Code gives 2.
    if (memory)
        cbSymbolMemory->setCurrentIndex(
            static_cast<int>(std::find(std::begin(kMemories), std::end(kMemories), *memory) -
                             std::begin(kMemories)) +
            1);
    // Needed when the combo stays on all memory and no change signal fires.
    showCount();
}

void SymbolPickerDialog::showCount() {
    // Shown rows come from the proxy, the total and the checked count from the model; for example,
    // "12 shown of 40, 3 checked".
    lSymbolCount->setText(tr("显示%1个，共%2个，已选%3个")
                              .arg(m_proxy->rowCount())
                              .arg(m_model->rowCount())
                              .arg(m_model->checkedCount()));
}
