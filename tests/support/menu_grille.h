#pragma once
// The shared grid's row menu as a user meets it: a top-level popup named "menuGrille", each
// entry carrying its action's value as its data.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace tests {

// The row menu once it shows, null when it did not within `ms`.
inline QMenu* menuGrilleAffiche(int ms = 5000)
{
    QMenu* menu = nullptr;
    const bool affiche = QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* m = qobject_cast<QMenu*>(w);
                if (m && m->objectName() == QLatin1String("menuGrille") && m->isVisible())
                    menu = m;
            }
            return menu != nullptr;
        },
        ms);
    return affiche ? menu : nullptr;
}

// The entry carrying that value, null when none does.
inline QAction* entreeMenu(QMenu* menu, const QString& valeur)
{
    for (QAction* a : menu->actions()) {
        if (a->data().toString() == valeur)
            return a;
    }
    return nullptr;
}

// The entries' values, in their order.
inline QStringList valeursMenu(const QMenu* menu)
{
    QStringList v;
    for (const QAction* a : menu->actions())
        v.append(a->data().toString());
    return v;
}

// A click on the entry carrying that value.
inline void choisirDansMenu(QMenu* menu, const QString& valeur)
{
    QAction* action = entreeMenu(menu, valeur);
    ASSERT_NE(action, nullptr) << valeur.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
}

} // namespace tests
