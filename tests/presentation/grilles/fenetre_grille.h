#pragma once
// A grid on a shown, active window, offscreen, for the grid tests: rows of four text fields
// ("id", "nom", "ref", "prix") unless the test gives its own.
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tests {

inline QList<LigneGrille> lignesExemple(int nombre)
{
    QList<LigneGrille> lignes;
    for (int i = 0; i < nombre; ++i)
        lignes.append({{"id", i + 1}, {"nom", QStringLiteral("Produit %1").arg(i + 1)},
                       {"ref", QStringLiteral("R-%1").arg(i + 1)}, {"prix", 10.0 + i}});
    return lignes;
}

inline QList<ColonneGrille> colonnesExemple()
{
    return {HelperScreen::construireColonne("id", "Id", {.width = 70}), HelperScreen::construireColonne("nom", "Nom"),
            HelperScreen::construireColonne("ref", "Référence"), HelperScreen::construireColonne("prix", "Prix")};
}

class FenetreGrille {
public:
    FenetreGrille()
    {
        fenetre.resize(900, 500);
        page = new QWidget;
        new QVBoxLayout(page);
        fenetre.setCentralWidget(page);
    }

    // Builds the grid into the page and shows the window, active.
    GrilleDonnees* montrer(GrilleDonnees* g)
    {
        grille = g;
        page->layout()->addWidget(g);
        fenetre.show();
        QApplication::setActiveWindow(&fenetre);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&fenetre));
        g->vuePrincipale()->setFocus();
        QApplication::processEvents();
        return g;
    }

    // The widget that receives keys now (the cell editor while editing).
    QWidget* cibleClavier() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : grille->vuePrincipale();
    }
    void touche(Qt::Key touche, Qt::KeyboardModifiers modificateurs = Qt::NoModifier)
    {
        QTest::keyClick(cibleClavier(), touche, modificateurs);
        QApplication::processEvents();
    }

    QMainWindow fenetre;
    QWidget* page = nullptr;
    GrilleDonnees* grille = nullptr;
};

// The values of the entries of the open popup menu, in order; empty when none is open.
inline QStringList entreesMenuOuvert()
{
    QStringList valeurs;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions())
            valeurs.append(action->data().toString());
    }
    return valeurs;
}

// Clicks the entry of the open popup menu that carries this value.
inline bool choisirDansMenuOuvert(const QString& valeur)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == valeur) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}

} // namespace tests
