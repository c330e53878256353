/*
 * Runs symbol imports for a page. of() reuses the page's existing direct-child importer.
 * chooseFile asks for a path, importFile reads the file on a FileWorkRunner, and showPicker
 * reports a failed read or runs the picker and hands the checked symbols to the callback. Each
 * path through this file ends by emitting finished: file dialog cancelled, start refused, read
 * cancelled, error reported, runner failure and picker closed.
 */
#include "symbols/symbol_importer.h"

#include "app/dialogs.h"
#include "app/file_work.h"
#include "symbols/symbol_picker.h"

#include <QFileInfo>
#include <QWidget>

SymbolImporter* SymbolImporter::of(QWidget* page, Dialogs& dialogs) {
    // Only direct children are searched, so an importer that belongs to a nested widget is not
    // taken for this page's.
    if (auto* existing = page->findChild<SymbolImporter*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SymbolImporter(page, dialogs);
}

SymbolImporter::SymbolImporter(QWidget* page, Dialogs& dialogs)
    : QObject(page), m_page(page), m_dialogs(dialogs), m_work(new FileWorkRunner(page)) {
    // By default the picker runs modally through exec(); replacing runPicker lets a caller answer
    // the dialog instead.
    runPicker = [](SymbolPickerDialog& dialog) { return dialog.exec(); };
    // The runner's failed signal gets a generic error message, then finished, so callers waiting
    // on the import are not left hanging.
    connect(m_work, &FileWorkRunner::failed, this, [this] {
        m_dialogs.message(tr("读取文件时出错!"), tr("错误"), MsgIcon::Error);
        emit finished();
    });
}

SymbolImporter::~SymbolImporter() {
    delete m_work;
}

bool SymbolImporter::busy() const {
    return m_work->busy();
}

void SymbolImporter::chooseFile(std::optional<SymbolMemory> memory, Picked picked) {
    FileRequest request;
    request.filter = QStringLiteral("ELF/Map files (*.elf *.axf *.out *.map);;All files (*)");
    const std::optional<QString> path = m_dialogs.openFile(request);
    if (!path) {
        emit finished();
        return;
    }
    importFile(*path, memory, std::move(picked));
}

void SymbolImporter::importFile(const QString& path, std::optional<SymbolMemory> memory,
                                Picked picked) {
    const std::string file = path.toStdString();
    // A cancelled read gives nothing to say.
    using Read = std::optional<SymbolRead>;
    const bool started = m_work->start<Read>(
        tr("正在读取 ") + path,
        [file](const WorkHooks& hooks) -> Read {
            SymbolRead read = readSymbolFile(file, hooks);
            // Checked after the read returns, so the result of a cancelled read is dropped instead
            // of being shown as an error.
            if (hooks.cancelled())
                return std::nullopt;
            return read;
        },
        [this, memory, picked = std::move(picked)](Read read) {
            if (read)
                showPicker(std::move(*read), memory, picked);
            else
                emit finished();
        });
    // When start reports false, finished is emitted here so the import still ends.
    if (!started)
        emit finished();
}

void SymbolImporter::showPicker(SymbolRead read, std::optional<SymbolMemory> memory,
                                const Picked& picked) {
    if (!read.ok()) {
        m_dialogs.message(QString::fromStdString(read.message()), tr("错误"), MsgIcon::Error);
        emit finished();
        return;
    }
    SymbolTable about; // the table without its symbols, which the picker takes
    about.detail = read.table.detail;
    about.bigEndian = read.table.bigEndian;
    about.notes = read.table.notes;
    // The table is moved into the dialog; that is why detail, byte order and notes were copied
    // into about first, for the callback.
    SymbolPickerDialog dialog(std::move(read.table),
                              QFileInfo(QString::fromStdString(read.path)).fileName(), memory,
                              m_page);
    if (runPicker(dialog) == QDialog::Accepted) {
        const std::vector<ProgramSymbol> symbols = dialog.pickedSymbols();
        // An OK with nothing checked runs no callback but still emits finished.
        if (!symbols.empty())
            picked(symbols, about);
    }
    emit finished();
}
