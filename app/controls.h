#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

// Building a page's controls at fixed places, named as the pages name them.
namespace controls {

template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// With its caption: a group box's title, any other control's text.
template <class W>
W* make(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* w = make<W>(parent, name, geometry);
    if constexpr (std::is_same_v<W, QGroupBox>)
        w->setTitle(caption);
    else
        w->setText(caption);
    return w;
}

// An unnamed caption label.
inline QLabel* label(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

} // namespace controls
