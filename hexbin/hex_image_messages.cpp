/*
 * Turns the outcomes of reading and writing Intel HEX images, and of file access, into dialogs for
 * the user. fileFailureReason picks the text of a failure, and showFileFailure places it under the
 * page's own words together with the path. The two result functions map each status of a read or
 * write result onto either one of those file messages or a plain message box.
 */
#include "hexbin/hex_image_messages.h"

#include "app/dialogs.h"
#include "app/page_support.h"
#include "hexbin/file_io.h"
#include "hexbin/intel_hex.h"

#include <QCoreApplication>

QString fileFailureReason(const FileFailure& failure) {
    // A non-regular path gets a fixed translated sentence instead of the reason stored in the
    // failure.
    if (failure.problem == FileProblem::NotRegular)
        return QCoreApplication::translate("HexImageMessages",
                                           "不是普通文件（设备、管道或文件夹），不能读取");
    return QString::fromStdString(failure.reason);
}

void showFileFailure(Dialogs& dialogs, const QString& path, const QString& what,
                     const FileFailure& failure) {
    showFileError(dialogs, path, what + QLatin1Char('\n') + fileFailureReason(failure));
}

void showReadHexImageMessages(Dialogs& dialogs, const HexImageResult& result) {
    const QString title = QStringLiteral("error");
    const QString path = QString::fromStdString(result.failedPath);
    switch (result.error) {
    // No error and a cancel by the user both pass without a dialog; a cancelled read still reaches
    // the dropped-bytes check below.
    case HexImageError::None:
    case HexImageError::Cancelled:
        break;
    case HexImageError::OpenHex:
        showFileFailure(dialogs, path, QStringLiteral("Open Hex file failure!"), result.failure);
        break;
    case HexImageError::OpenBin:
        showFileFailure(dialogs, path, QStringLiteral("Open Bin file failure!"), result.failure);
        break;
    case HexImageError::UnknownType:
        dialogs.message(QStringLiteral("Unknown HEX format!"), title, MsgIcon::Error);
        break;
    case HexImageError::ChecksumError:
        dialogs.message(QStringLiteral("HEX Check sum error!"), title, MsgIcon::Error);
        break;
    }
    // This is checked apart from the error, so one read can show an error box and then this
    // warning.
    if (result.droppedBytes > 0)
        dialogs.message(QStringLiteral("HEX data beyond the buffer size ignored!"),
                        QStringLiteral("warning"), MsgIcon::Warning);
}

bool showWriteHexImageMessage(Dialogs& dialogs, const HexWriteResult& result, const QString& path) {
    switch (result.status) {
    // Only a written file returns true, after the completion box; every other status shows its
    // message and falls through to false.
    case HexWriteStatus::Written:
        dialogs.message(QStringLiteral("Complete!"), QStringLiteral("End"), MsgIcon::Information);
        return true;
    case HexWriteStatus::OpenFailed:
        showFileError(dialogs, path,
                      QStringLiteral("Open Hex file failure!\n") +
                          QString::fromStdString(result.reason));
        break;
    case HexWriteStatus::WriteFailed:
        showFileError(dialogs, path,
                      QStringLiteral("Write Hex file failure!\n") +
                          QString::fromStdString(result.reason));
        break;
    case HexWriteStatus::TooLarge:
        dialogs.message(QStringLiteral("Image exceeds the 64K HEX address space!"),
                        QStringLiteral("error"), MsgIcon::Error);
        break;
    }
    return false;
}
