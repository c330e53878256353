#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>

#include <vector>

// Checks that `buttons` form one exclusive choice of their own: each is in
// the same exclusive button group and nothing else is; clicking a button
// checks it alone, and clicking it again keeps it checked.
inline void expectOneExclusiveChoice(const std::vector<QAbstractButton*>& buttons) {
    ASSERT_FALSE(buttons.empty());
    QButtonGroup* group = buttons.front()->group();
    ASSERT_NE(group, nullptr) << buttons.front()->objectName().toStdString();
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons().size(), static_cast<qsizetype>(buttons.size()));
    for (QAbstractButton* button : buttons) {
        const std::string name = button->objectName().toStdString();
        EXPECT_EQ(button->group(), group) << name;
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(button->isChecked()) << name << " after click " << click + 1;
            for (QAbstractButton* other : buttons) {
                if (other != button) {
                    EXPECT_FALSE(other->isChecked())
                        << other->objectName().toStdString() << " while " << name << " is chosen";
                }
            }
        }
    }
}
