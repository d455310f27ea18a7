#pragma once
// The brand and supplier pages with their helpers to act as a user: three entities shown, the
// header menu, the confirmation dialog, the edit dialog of a row from its row menu.
#include "fixture_pages_catalogue.h"

#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_marque.h"
#include "presentation/widgets/dialog_confirmation.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace tests {

class ActionsCatalogueTest : public PagesCatalogueTest {
protected:
    // Two countries at the double, named in both languages.
    void paysDouble()
    {
        boutique.ajouterElement(QStringLiteral("countries"),
                                Ligne{{"id", 6}, {"id_zone", 1}, {"iso_code", "ES"}, {"active", "1"},
                                      {"name", languesDouble({{1, "Espagne"}, {2, "Spain"}})}});
        boutique.ajouterElement(QStringLiteral("countries"),
                                Ligne{{"id", 7}, {"id_zone", 1}, {"iso_code", "IT"}, {"active", "1"},
                                      {"name", languesDouble({{1, "Italie"}, {2, "Italy"}})}});
    }

    // Three entities of the kind, the second one inactive, and the page shown.
    void ouvrirAvecTrois(Sorte sorte)
    {
        connecter(MethodeOperation::api);
        boutiquesEnCache({1});
        if (sorte == Sorte::marques) {
            for (const qint64 id : {1, 2, 3}) {
                Marque m = marquePartout(id, QStringLiteral("M%1").arg(id));
                m.active = id != 2;
                attendre(marquesLocales->sauvegarderMarques({m}));
            }
            ouvrirMarques();
        } else {
            for (const qint64 id : {1, 2, 3}) {
                Fournisseur f = fournisseurLocal(id, QStringLiteral("F%1").arg(id));
                f.active = id != 2;
                attendre(fournisseursLocaux->sauvegarderFournisseurs({f}));
            }
            ouvrirFournisseurs();
        }
    }

    QString valeurOuvrir(Sorte sorte) const
    {
        return sorte == Sorte::marques ? QStringLiteral("ouvrir_marque") : QStringLiteral("ouvrir_fournisseur");
    }

    // A click on the entry of the page's header menu.
    void choisirDansMenuPage(const QString& valeur)
    {
        auto* bouton = page->findChild<QToolButton*>(QStringLiteral("boutonMenu"));
        QMenu* menu = bouton->menu();
        QTimer::singleShot(0, menu, [menu, valeur] {
            for (QAction* a : menu->actions())
                if (a->data().toString() == valeur)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        QTest::mouseClick(bouton, Qt::LeftButton);
        QApplication::processEvents();
    }

    // A key press on the confirmation dialog's yes or no button.
    void repondreConfirmation(bool oui)
    {
        QPushButton* bouton = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::allWidgets()) {
                auto* b = qobject_cast<QPushButton*>(w);
                if (b && b->isVisible()
                    && b->objectName() == QLatin1String(oui ? DialogConfirmation::nomBoutonConfirmer : DialogConfirmation::nomBoutonRefuser))
                    bouton = b;
            }
            return bouton != nullptr;
        }, 5000));
        bouton->setFocus();
        QTest::keyClick(bouton, Qt::Key_Space);
        QApplication::processEvents();
    }

    QString cheminApi(Sorte sorte) const
    {
        return sorte == Sorte::marques ? QStringLiteral("/api/manufacturers") : QStringLiteral("/api/suppliers");
    }

    QString ressource(Sorte sorte) const { return sorte == Sorte::marques ? QStringLiteral("manufacturers") : QStringLiteral("suppliers"); }

    // The edit dialog of the entity, from its row menu, its countries read for a supplier.
    QDialog* ouvrirEdition(Sorte sorte, qint64 id)
    {
        const QString valeur = sorte == Sorte::marques ? QStringLiteral("modifier_marque") : QStringLiteral("modifier_fournisseur");
        avecMenuLigne(id, [&](QMenu* menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(menu, valeur)).center());
        });
        const QString nom = sorte == Sorte::marques ? QStringLiteral("dialogAjoutMarque") : QStringLiteral("dialogAjoutFournisseur");
        QDialog* dialogue = nullptr;
        const bool pret = QTest::qWaitFor([&] {
            dialogue = page->findChild<QDialog*>(nom);
            if (!dialogue || !dialogue->isVisible())
                return false;
            auto* f = qobject_cast<DialogAjoutFournisseur*>(dialogue);
            return !f || !f->chargementPays();
        }, 8000);
        return pret ? dialogue : nullptr;
    }

    void ctrl(Qt::Key touche)
    {
        QWidget* cible = QApplication::focusWidget() ? QApplication::focusWidget() : vue();
        QTest::keyClick(cible, touche, Qt::ControlModifier);
        QApplication::processEvents();
    }
};

} // namespace tests
