# Precompiled headers for the Qt-heavy targets: most of the compile time of a
# page or a test file goes into parsing Qt's and GoogleTest's headers, the
# same ones in every file. Each list is compiled once per build tree; the
# test programs reuse the one of their support library.
#
# Configure with -DZANTREL_PCH=OFF to build without them (for instance to
# check that every file includes what it uses).
option(ZANTREL_PCH "Precompile the Qt and GoogleTest headers" ON)

set(ZANTREL_PCH_CORE
    <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <optional> <string>
    <string_view> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QSaveFile>
    <QString> <QStringList> <QTimer>)
set(ZANTREL_PCH_WIDGETS
    <QApplication> <QButtonGroup> <QCheckBox> <QComboBox> <QFileDialog> <QGroupBox>
    <QHeaderView> <QLabel> <QLineEdit> <QMessageBox> <QPainter> <QPlainTextEdit>
    <QPushButton> <QRadioButton> <QTableWidget> <QWidget>)
set(ZANTREL_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# zantrel_precompile(target CORE|WIDGETS [GTEST])
# Qt Test's headers stay out: they read QT_TESTCASE_BUILDDIR, which Qt defines
# per folder, so a precompiled copy would not fit the tests of other folders.
function(zantrel_precompile target)
    if(NOT ZANTREL_PCH)
        return()
    endif()
    set(headers ${ZANTREL_PCH_CORE})
    if("WIDGETS" IN_LIST ARGN)
        list(APPEND headers ${ZANTREL_PCH_WIDGETS})
    endif()
    if("GTEST" IN_LIST ARGN)
        list(APPEND headers ${ZANTREL_PCH_GTEST})
    endif()
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# zantrel_reuse_precompiled(target from): the test programs share the headers
# their support library compiled.
function(zantrel_reuse_precompiled target from)
    if(ZANTREL_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
        # GCC 12 loses the system-header exemption for code inlined from a
        # precompiled libstdc++ and then reports its known false out-of-bounds
        # warnings in std::string's operator+ and appends at -O2.
        target_compile_options(${target} PRIVATE
            "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-restrict>")
    endif()
endfunction()
