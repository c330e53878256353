/*
 * Sets up a placeholder tab; name becomes its Latin-1 object name.
 */
#include "app/pending_page.h"

PendingPage::PendingPage(const char* name, QString caption, Panels panels, QWidget* parent)
    : QWidget(parent), m_caption(std::move(caption)), m_panels(std::move(panels)) {
    setObjectName(QString::fromLatin1(name));
}
