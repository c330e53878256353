#pragma once

#include <QString>

class Dialogs;
struct FileFailure;
struct HexImageResult;
struct HexWriteResult;

// Messages of the Intel HEX image reader and writer, shared by the pages that
// load and save whole images.

// The system's reason of a file failure as the user reads it.
QString fileFailureReason(const FileFailure& failure);

// A file that could not be opened, read or written: the path, what failed in
// the page's words, and the system's reason.
void showFileFailure(Dialogs& dialogs, const QString& path, const QString& what,
                     const FileFailure& failure);

// Shows the messages of a ReadHexImage result, if any: the failure, then a
// warning when data lay beyond the image.
void showReadHexImageMessages(Dialogs& dialogs, const HexImageResult& result);

// Shows the message of a WriteHexImage result; true when the file was written.
bool showWriteHexImageMessage(Dialogs& dialogs, const HexWriteResult& result, const QString& path);
